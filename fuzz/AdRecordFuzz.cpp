// Feeds arbitrary bytes to the ad server's answer reader and builds the ad
// record from what it gives, as the communicator does with every answer.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "delivery/XAdInfo.h"
#include "delivery/XJSONResponseParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brontalzel;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto document = XJSONResponseParser().parseJSONResponseWithData(body);
    const auto record = XAdInfo::create(document);
    if (!record) __builtin_trap();
    return 0;
}
