/*
 * Resolves a toolbar's look from two layers, its own settings and a copy of the shared appearance.
 * The copy is taken on entering a window, so a later change to the appearance reaches the bar only
 * when it enters one again.
 */
#include "platform/ui/Toolbar.h"

#include "platform/ui/Window.h"

namespace brontalzel::platform {

std::shared_ptr<Toolbar> Toolbar::create(const Rect& frame) { return std::shared_ptr<Toolbar>(new Toolbar(frame)); }

Toolbar::Toolbar(const Rect& frame) : View(frame) {}

void Toolbar::setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool) {
    // Null items are dropped, so items() holds none.
    std::erase(items, nullptr);
    items_ = std::move(items);
}

int Toolbar::barStyle() const { return ownBarStyle_.value_or(givenBarStyle_.value_or(kBarStyleDefault)); }

std::optional<Color> Toolbar::barTintColor() const { return ownBarTintColor_ ? ownBarTintColor_ : givenBarTintColor_; }

std::optional<Color> Toolbar::tintColor() const { return ownTintColor_ ? ownTintColor_ : givenTintColor_; }

void Toolbar::setBackgroundImage(std::shared_ptr<Image> image, int position, int metrics) {
    if (image)
        ownImages_[{position, metrics}] = std::move(image);
    else
        ownImages_.erase({position, metrics});
}

std::shared_ptr<Image> Toolbar::backgroundImage(int position, int metrics) const {
    // The own table is searched in full first: an own image for any position wins over a given
    // image for the exact one.
    if (auto own = ToolbarAppearance::findBackgroundImage(ownImages_, position, metrics)) return own;
    return ToolbarAppearance::findBackgroundImage(givenImages_, position, metrics);
}

void Toolbar::didMoveToWindow() {
    View::didMoveToWindow();
    // On leaving a window the given values stay as they were.
    if (window()) applyAppearance();
}

void Toolbar::applyAppearance() {
    const ToolbarAppearance& look = appearance();
    // Unset values are copied too, which clears what an earlier entry gave.
    givenBarStyle_ = look.barStyle();
    givenBarTintColor_ = look.barTintColor();
    givenTintColor_ = look.tintColor();
    givenImages_ = look.backgroundImages();
    if (!backgroundColor() && look.backgroundColor()) setBackgroundColor(look.backgroundColor());
}

}  // namespace brontalzel::platform
