/*
 * Stores titles, title colours and images in one map per kind, keyed by the whole control state
 * value, and resolves them all through one lookup. The setters only store. The current title and
 * images are looked up from the control's flags on each request, so the fitted size can change
 * with the state.
 */
#include "platform/ui/Button.h"

#include <algorithm>

namespace brontalzel::platform {

std::shared_ptr<Button> Button::create(const Rect& frame) {
    return std::shared_ptr<Button>(new Button(frame, kButtonTypeCustom));
}

std::shared_ptr<Button> Button::buttonWithType(int type) { return std::shared_ptr<Button>(new Button({}, type)); }

Button::Button(const Rect& frame, int type) : Control(frame), type_(type) {}

// A null or nullopt entry counts as missing and falls back to normal. Highlighted plus selected is
// 1 | 4 = 5; without an entry for 5 the normal value is used, not the one for 1.
template <class T>
T Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
    if (auto it = values.find(state); it != values.end() && it->second) return it->second;
    if (auto it = values.find(kControlStateNormal); it != values.end()) return it->second;
    return T{};
}

void Button::setTitle(std::optional<std::string> title, unsigned state) { titles_[state] = std::move(title); }

std::optional<std::string> Button::titleForState(unsigned state) const { return lookup(titles_, state); }

void Button::setTitleColor(std::optional<Color> color, unsigned state) { titleColors_[state] = std::move(color); }

std::optional<Color> Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

void Button::setImage(std::shared_ptr<Image> image, unsigned state) { images_[state] = std::move(image); }

std::shared_ptr<Image> Button::imageForState(unsigned state) const { return lookup(images_, state); }

void Button::setBackgroundImage(std::shared_ptr<Image> image, unsigned state) {
    backgroundImages_[state] = std::move(image);
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const {
    return lookup(backgroundImages_, state);
}

Size Button::sizeThatFits(Size) const {
    const auto image = currentImage();
    const auto title = currentTitle();
    Size content;
    if (image) content = image->size();
    // Widths add up and the taller height wins: a 20 by 20 image with "Save" at 15 points gives 20
    // + 4 * 15 * 0.55 = 53 by 20.
    if (title && !title->empty()) {
        content.width += font_.widthOfText(*title);
        content.height = std::max(content.height, font_.lineHeight());
    }
    if (content.width == 0 && content.height == 0) {
        if (const auto background = currentBackgroundImage()) return background->size();
        return {30, 34};
    }
    return content;
}

}  // namespace brontalzel::platform
