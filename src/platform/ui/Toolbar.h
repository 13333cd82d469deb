/*
 * Declares a bar that stores most of its look twice: the setters write the own member,
 * applyAppearance writes the given one, and the getters choose between them on each read. Neither
 * layer overwrites the other, so taking an own value away brings the given one back at once.
 */
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ToolbarAppearance.h"
#include "platform/ui/View.h"

namespace brontalzel::platform {

// A bar of items. Its look is its own values, else what the app-wide appearance gave it
// when it last entered a window, else the default.
class Toolbar : public View {
public:
    static std::shared_ptr<Toolbar> create(const Rect& frame = {});
    static ToolbarAppearance& appearance() { return ToolbarAppearance::shared(); }

    const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);

    int barStyle() const;
    // Takes a plain int, so an own style can be replaced but not withdrawn, unlike the colours.
    void setBarStyle(int style) { ownBarStyle_ = style; }
    std::optional<Color> barTintColor() const;
    // None withdraws the own colour.
    void setBarTintColor(std::optional<Color> color) { ownBarTintColor_ = std::move(color); }
    std::optional<Color> tintColor() const;
    void setTintColor(std::optional<Color> color) { ownTintColor_ = std::move(color); }
    bool isTranslucent() const { return translucent_; }
    void setTranslucent(bool value) { translucent_ = value; }
    // A null image removes the bar's own entry only; a given image then shows through.
    void setBackgroundImage(std::shared_ptr<Image> image, int position, int metrics);
    std::shared_ptr<Image> backgroundImage(int position, int metrics) const;

    void didMoveToWindow() override;

private:
    explicit Toolbar(const Rect& frame);
    void applyAppearance();

    std::vector<std::shared_ptr<BarButtonItem>> items_;
    // Empty means not set, which differs from kBarStyleDefault: an own 0 still overrides a given
    // black style.
    std::optional<int> ownBarStyle_;
    std::optional<int> givenBarStyle_;
    std::optional<Color> ownBarTintColor_;
    std::optional<Color> givenBarTintColor_;
    std::optional<Color> ownTintColor_;
    std::optional<Color> givenTintColor_;
    bool translucent_ = true;
    ToolbarAppearance::BackgroundImages ownImages_;
    ToolbarAppearance::BackgroundImages givenImages_;
};

}  // namespace brontalzel::platform
