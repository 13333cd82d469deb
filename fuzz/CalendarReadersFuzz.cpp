// Feeds arbitrary text to the readers of the calendar command: the lenient
// JavaScript-object reader, then the W3C date reader on the text itself and
// on every member of the object read.

#include <cstddef>
#include <cstdint>
#include <string>

#include "views/NSDateXAdView.h"
#include "views/NSDictionaryXAdView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brontalzel;
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)NSDateXAdView::dateFromW3CCalendarDate(text);
    const auto object = NSDictionaryXAdView::dictionaryWithJavaScriptObject(text);
    if (!object) return 0;
    if (!object->is_object()) __builtin_trap();
    for (const auto& member : object->items()) (void)NSDateXAdView::dateFromW3CCalendarDate(&member.value());
    // Whatever was read must describe itself: texts are kept as written, so a
    // dump that would throw on bad UTF-8 uses the replacing handler.
    (void)object->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return 0;
}
