// Feeds arbitrary text as the URL an ad page navigates to: the command URL
// reader takes its query apart and the three property readers read the
// parameters, as the web view agent does for "mraid://" navigations.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/foundation/Url.h"
#include "richmedia/XMRAIDExpandProperties.h"
#include "richmedia/XMRAIDOrientationProperties.h"
#include "richmedia/XMRAIDResizeProperties.h"
#include "richmedia/XWebViewAgent.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace brontalzel;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto url = platform::Url::parse(text);
    // The query of a URL that does not parse still reaches the reader: a
    // page can hand the agent any text after the "?".
    const auto query = url ? url->query() : std::optional<std::string>(text);
    const auto parameters = XWebViewAgent::dictionaryFromQueryString(query);
    (void)XMRAIDExpandProperties::propertiesFromArgs(parameters).description();
    (void)XMRAIDResizeProperties::propertiesFromArgs(parameters).description();
    (void)XMRAIDOrientationProperties::propertiesFromArgs(parameters).description();
    return 0;
}
