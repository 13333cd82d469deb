#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/WeakTarget.h"

namespace brontalzel::platform {

enum ControlEvents : unsigned {
    kControlEventTouchDown = 1u << 0,
    kControlEventTouchUpInside = 1u << 6,  // 64
    kControlEventTouchUpOutside = 1u << 7,
    kControlEventTouchCancel = 1u << 8,
    kControlEventValueChanged = 1u << 12,
    kControlEventAllEvents = 0xFFFFFFFFu,
};
enum ControlState : unsigned {
    kControlStateNormal = 0,
    kControlStateHighlighted = 1u << 0,
    kControlStateDisabled = 1u << 1,
    kControlStateSelected = 1u << 2,
};
enum ControlContentHorizontalAlignment : int {
    kControlContentHorizontalAlignmentCenter = 0,
    kControlContentHorizontalAlignmentLeft = 1,
    kControlContentHorizontalAlignmentRight = 2,
    kControlContentHorizontalAlignmentFill = 3,
};
enum ControlContentVerticalAlignment : int {
    kControlContentVerticalAlignmentCenter = 0,
    kControlContentVerticalAlignmentTop = 1,
    kControlContentVerticalAlignmentBottom = 2,
    kControlContentVerticalAlignmentFill = 3,
};

// A view that sends actions for touch events. A tap that lands on an enabled control is
// touch-up-inside.
class Control : public View {
public:
    using Action = std::function<void(Control&)>;
    static std::shared_ptr<Control> create(const Rect& frame = {});

    // The action runs for any of the events while the target lives (an empty target: always).
    void addTarget(std::weak_ptr<void> target, Action action, unsigned events);
    // Drops the actions of a target for the events (all of them with kControlEventAllEvents).
    void removeTarget(const void* target, unsigned events = kControlEventAllEvents);
    // Number of actions registered for any of the events.
    size_t actionCount(unsigned events) const;
    void sendActionsForControlEvents(unsigned events);

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    unsigned state() const;
    int contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(int alignment) { horizontalAlignment_ = alignment; }
    int contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(int alignment) { verticalAlignment_ = alignment; }

protected:
    explicit Control(const Rect& frame);
    bool handleTouchUpInside() override;

private:
    struct Entry {
        WeakTarget target;
        const void* targetKey;
        Action action;
        unsigned events;
    };
    std::vector<Entry> actions_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    int horizontalAlignment_ = kControlContentHorizontalAlignmentCenter;
    int verticalAlignment_ = kControlContentVerticalAlignmentCenter;
};

}  // namespace brontalzel::platform
