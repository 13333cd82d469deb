// Feeds arbitrary text to the VAST text read: it may raise its named failure,
// never anything else, and never crash.

#include <cstddef>
#include <cstdint>
#include <string>

#include "vast/XVASTAd.h"
#include "vast/XVASTException.h"
#include "vast/XVASTXMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brontalzel;
    XVASTAd::resetInstance();
    XVASTXMLParser parser;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        parser.loadXMLContentFromString(text);
    } catch (const XVASTException& failure) {
        if (failure.name() != XVASTInvalidXMLFoundName) __builtin_trap();
    }
    // The byte read of the same input: its own failures are allowed too.
    try {
        parser.parseXMLData(text);
    } catch (const XVASTException&) {
    }
    return 0;
}
