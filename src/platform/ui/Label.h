/*
 * Keeps a text together with the font, colour and layout settings for showing it. The setters only
 * store their value and neither measure nor resize, so a caller who wants the frame to follow a
 * new text or font calls sizeToFit afterwards, which asks sizeThatFits.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace brontalzel::platform {

enum TextAlignment : int { kTextAlignmentLeft = 0, kTextAlignmentCenter = 1, kTextAlignmentRight = 2 };

// A text shown in a view.
class Label : public View {
public:
    static std::shared_ptr<Label> create(const Rect& frame = {});

    const std::optional<std::string>& text() const { return text_; }
    void setText(std::optional<std::string> text) { text_ = std::move(text); }
    const Font& font() const { return font_; }
    void setFont(const Font& font) { font_ = font; }
    const std::optional<Color>& textColor() const { return textColor_; }
    void setTextColor(std::optional<Color> color) { textColor_ = std::move(color); }
    int textAlignment() const { return alignment_; }
    void setTextAlignment(int alignment) { alignment_ = alignment; }
    int numberOfLines() const { return lines_; }
    // The count does not enter sizeThatFits, which measures one line whatever is set here.
    void setNumberOfLines(int lines) { lines_ = lines; }
    bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
    void setAdjustsFontSizeToFitWidth(bool value) { adjustsFontSize_ = value; }

    // The estimated one-line size of the text.
    Size sizeThatFits(Size size) const override;

protected:
    // Not public, so that labels come from create, which also turns user interaction off.
    explicit Label(const Rect& frame);

private:
    // None and an empty string both measure 0 by 0.
    std::optional<std::string> text_;
    Font font_ = Font::systemFontOfSize(17);
    std::optional<Color> textColor_ = Color::blackColor();
    int alignment_ = kTextAlignmentLeft;
    int lines_ = 1;
    bool adjustsFontSize_ = false;
};

}  // namespace brontalzel::platform
