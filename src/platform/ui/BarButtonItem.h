/*
 * Describes one toolbar entry as plain data plus an optional action bound to a weakly held target.
 * Items come only from the three factories, which return shared pointers, and tap relies on that
 * to take a reference to itself. The setters just store values; nothing here redraws or notifies a
 * toolbar.
 */
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/WeakTarget.h"

namespace brontalzel::platform {

enum BarButtonItemStyle : int { kBarButtonItemStylePlain = 0, kBarButtonItemStyleBordered = 1, kBarButtonItemStyleDone = 2 };
enum BarButtonSystemItem : int {
    kBarButtonSystemItemDone = 0,
    kBarButtonSystemItemCancel = 1,
    kBarButtonSystemItemFlexibleSpace = 5,
    kBarButtonSystemItemFixedSpace = 6,
    kBarButtonSystemItemRefresh = 13,
    kBarButtonSystemItemStop = 14,
};

// An item of a toolbar: an image or title with a target/action, or a system item such as
// the flexible space.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
public:
    using Action = std::function<void(BarButtonItem&)>;
    static std::shared_ptr<BarButtonItem> createWithImage(std::shared_ptr<Image> image, int style,
                                                          std::weak_ptr<void> target, Action action);
    static std::shared_ptr<BarButtonItem> createWithTitle(std::string title, int style, std::weak_ptr<void> target,
                                                          Action action);
    // With the default arguments the item has no action, which suits spaces: tap then returns
    // false.
    static std::shared_ptr<BarButtonItem> createWithSystemItem(int systemItem, std::weak_ptr<void> target = {},
                                                               Action action = {});

    const std::shared_ptr<Image>& image() const { return image_; }
    void setImage(std::shared_ptr<Image> image) { image_ = std::move(image); }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    int style() const { return style_; }
    void setStyle(int style) { style_ = style; }
    // The system item this was made from, or none.
    std::optional<int> systemItem() const { return systemItem_; }
    // An item not made from a system item has an empty optional, which never equals a number, so
    // this is false for it.
    bool isFlexibleSpace() const { return systemItem_ == kBarButtonSystemItemFlexibleSpace; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    int64_t tag() const { return tag_; }
    void setTag(int64_t tag) { tag_ = tag; }
    double width() const { return width_; }
    void setWidth(double width) { width_ = width; }
    // Tells only whether a callable is set; tap can still refuse when the item is disabled or its
    // target is gone.
    bool hasAction() const { return static_cast<bool>(action_); }

    // ---- Environment face ----
    // The user taps the item: an enabled item with an action whose target lives runs it.
    bool tap();

private:
    // Private so that an item cannot be created outside a shared pointer, which shared_from_this
    // in tap requires.
    BarButtonItem() = default;
    std::shared_ptr<Image> image_;
    std::optional<std::string> title_;
    int style_ = kBarButtonItemStylePlain;
    // Set only by createWithSystemItem and without a setter, so it stays fixed for the item's
    // life.
    std::optional<int> systemItem_;
    bool enabled_ = true;
    int64_t tag_ = 0;
    double width_ = 0;
    WeakTarget target_;
    Action action_;
};

}  // namespace brontalzel::platform
