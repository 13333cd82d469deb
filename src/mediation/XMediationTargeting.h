#pragma once

#include <cstdint>
#include <string>

namespace brontalzel {

class BRAdProtocol;
class XMediationInterface;

// The age as the sibling takes it: the number in decimal ("-1" when not given).
std::string xMediationAgeText(int32_t age);
// The sibling's gender code: 0 when not given (-1), 2 for 0, 1 for any other value.
int64_t xMediationGenderCode(int32_t gender);

// Sends the targeting values of `values` to the sibling's ad, in this order:
// age, gender, a copy of the keywords, and the location (0, 0, none, 0 when
// there is none).
void sendMediationTargeting(BRAdProtocol& ad, const XMediationInterface& values);

}  // namespace brontalzel
