#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace brontalzel::platform {

enum ButtonType : int {
    kButtonTypeCustom = 0,
    kButtonTypeSystem = 1,
    kButtonTypeDetailDisclosure = 2,
    kButtonTypeInfoLight = 3,
    kButtonTypeInfoDark = 4,
    kButtonTypeContactAdd = 5,
};

// A button: title, title colour, image and background image per control state (a state
// without its own value shows the normal one), a title font.
class Button : public Control {
public:
    static std::shared_ptr<Button> create(const Rect& frame = {});
    static std::shared_ptr<Button> buttonWithType(int type);

    int buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, unsigned state);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(std::optional<Color> color, unsigned state);
    std::optional<Color> titleColorForState(unsigned state) const;
    void setImage(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> imageForState(unsigned state) const;
    void setBackgroundImage(std::shared_ptr<Image> image, unsigned state);
    std::shared_ptr<Image> backgroundImageForState(unsigned state) const;
    // What the button shows in its current state.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    std::shared_ptr<Image> currentImage() const { return imageForState(state()); }
    std::shared_ptr<Image> currentBackgroundImage() const { return backgroundImageForState(state()); }

    const Font& titleFont() const { return font_; }
    void setTitleFont(const Font& font) { font_ = font; }

    // The image's size, else the title's estimated size, else the background image's;
    // an empty button fits in 30 by 34 points.
    Size sizeThatFits(Size size) const override;

protected:
    Button(const Rect& frame, int type);

private:
    template <class T>
    static T lookup(const std::map<unsigned, T>& values, unsigned state);

    int type_;
    Font font_ = Font::systemFontOfSize(15);
    std::map<unsigned, std::optional<std::string>> titles_;
    std::map<unsigned, std::optional<Color>> titleColors_;
    std::map<unsigned, std::shared_ptr<Image>> images_;
    std::map<unsigned, std::shared_ptr<Image>> backgroundImages_;
};

}  // namespace brontalzel::platform
