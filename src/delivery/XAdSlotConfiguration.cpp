/*
 * Makes one slot's settings, holding the header's defaults until the host changes them.
 */
#include "delivery/XAdSlotConfiguration.h"

namespace brontalzel {

std::shared_ptr<XAdSlotConfiguration> XAdSlotConfiguration::create() {
    return std::make_shared<XAdSlotConfiguration>();
}

}  // namespace brontalzel
