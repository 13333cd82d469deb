#include "delivery/XAdInfo.h"

#include "delivery/ExtendNSLog.h"
#include "platform/foundation/Json.h"

#include <utility>

namespace brontalzel {
namespace {

// The answer's "Ad" member, or none when the answer has another shape.
const nlohmann::json* adMember(const nlohmann::json& answer) {
    if (!answer.is_object()) return nullptr;
    auto ads = answer.find("Ad");
    return ads == answer.end() ? nullptr : &*ads;
}

// The first ad object of the "Ad" member, or none.
const nlohmann::json* firstAd(const nlohmann::json& ads) {
    if (!ads.is_array() || ads.empty()) return nullptr;
    const nlohmann::json& first = ads.front();
    return first.is_object() ? &first : nullptr;
}

void readFields(XAdInfo& info, const nlohmann::json& ad) {
    // The order in which the fields are read; each is the member's description.
    const std::pair<const char*, std::optional<std::string> XAdInfo::*> fields[] = {
        {impUrlKey, &XAdInfo::impressionTrackingURL},
        {clkUrlKey, &XAdInfo::clickTrackingURL},
        {heightKey, &XAdInfo::adHeight},
        {widthKey, &XAdInfo::adWidth},
        {adTypeKey, &XAdInfo::adType},
        {fileUrlKey, &XAdInfo::fileURL},
        {textKey, &XAdInfo::text},
        {extraHTKey, &XAdInfo::extraHT},
        {extraTXKey, &XAdInfo::extraTx},
        {targWKey, &XAdInfo::targW},
        {accCampIdKey, &XAdInfo::accCampId},
        {creIdKey, &XAdInfo::creId},
        {advIdKey, &XAdInfo::advId},
        {cpmKey, &XAdInfo::cpm},
        {cpcKey, &XAdInfo::cpc},
        {cpaKey, &XAdInfo::cpa},
        {eCpmKey, &XAdInfo::eCpm},
        {btSegKey, &XAdInfo::btSeg},
        {refKey, &XAdInfo::ref},
        {brontalzel::campKey, &XAdInfo::campKey},
        {exclCampKey, &XAdInfo::exclCamp},
        {ioKey, &XAdInfo::io},
        {posKey, &XAdInfo::adPosition},
    };
    for (const auto& [key, field] : fields) {
        info.*field = platform::jsonMemberDescription(ad, key);
    }
}

}  // namespace

std::shared_ptr<XAdInfo> XAdInfo::create(const std::optional<nlohmann::json>& headers) {
    auto info = std::make_shared<XAdInfo>();
    if (!headers) return info;
    // A value built by a caller may hold text that is not UTF-8: the
    // description never throws on it, where a plain dump would.
    BZ_DEBUG_LOG("\n\nJSON response: %s", platform::jsonDescription(&*headers).c_str());
    const nlohmann::json* ads = adMember(*headers);
    if (!ads) return info;
    BZ_DEBUG_LOG("\n\nAd array: %s", platform::jsonDescription(ads).c_str());
    if (const nlohmann::json* ad = firstAd(*ads)) readFields(*info, *ad);
    return info;
}

}  // namespace brontalzel
