/*
 * Records toolbar changes as entries in one list, so image and visibility changes keep the order
 * of the calls and nothing is merged or replaced.
 */
#include "delivery/XBrowserConfiguration.h"

namespace brontalzel {

std::shared_ptr<XBrowserConfiguration> XBrowserConfiguration::create() {
    return std::make_shared<XBrowserConfiguration>();
}

void XBrowserConfiguration::setToolbarButton(uint64_t button, const std::string& imageName) {
    toolbarDetails.push_back({"Image", imageName, button});
}

void XBrowserConfiguration::hideToolbarButton(uint64_t button, bool hide) {
    toolbarDetails.push_back({"Visibility", hide ? "YES" : "NO", button});
}

}  // namespace brontalzel
