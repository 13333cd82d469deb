#include "platform/ui/Font.h"

namespace brontalzel::platform {

double Font::widthOfText(const std::string& text) const {
    // Counts characters, not bytes: UTF-8 continuation bytes add nothing.
    size_t characters = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++characters;
    return static_cast<double>(characters) * pointSize * 0.55;
}

}  // namespace brontalzel::platform
