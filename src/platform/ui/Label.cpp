/*
 * Builds labels that ignore touches, so a tap lands on what is behind them, and measures their
 * text as one line in the current font.
 */
#include "platform/ui/Label.h"

namespace brontalzel::platform {

std::shared_ptr<Label> Label::create(const Rect& frame) {
    auto label = std::shared_ptr<Label>(new Label(frame));
    label->setUserInteractionEnabled(false);
    return label;
}

Label::Label(const Rect& frame) : View(frame) {}

Size Label::sizeThatFits(Size) const {
    if (!text_ || text_->empty()) return {0, 0};
    return {font_.widthOfText(*text_), font_.lineHeight()};
}

}  // namespace brontalzel::platform
