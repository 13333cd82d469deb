/*
 * Supplies device, locale, app and carrier facts as text, mostly read afresh at each call, with an
 * empty text or a fixed default when a source gives nothing. Carrier values take a longer path:
 * creation fills the map from the user defaults, a background task asks the telephony service, and
 * the main loop then updates the map and stores it. Until that last step runs, readers see the
 * values of an earlier run, or none.
 */
#include "delivery/XDeviceInformation.h"

#include <sys/utsname.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <mutex>
#include <sstream>

#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/TelephonyNetworkInfo.h"
#include "platform/ui/Device.h"

namespace brontalzel {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    // Building a string from a null pointer is undefined, so an unset variable becomes an empty
    // text.
    return value ? std::string(value) : std::string();
}

// "de_DE.UTF-8@euro" -> "de_DE"; empty for the C and POSIX locales.
std::string localeName(std::string text) {
    // With neither a dot nor an at sign the search gives npos, and substr() then keeps the whole
    // text.
    text = text.substr(0, text.find_first_of(".@"));
    if (text == "C" || text == "POSIX") return {};
    return text;
}

std::string localeSetting() {
    // This is the POSIX order of precedence, in which LC_ALL overrides the category and LANG comes
    // last. An empty variable counts as unset.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = environment(name);
        if (!value.empty()) return value;
    }
    return {};
}

std::string describeNumber(double value) {
    const nlohmann::json number = value;
    return platform::jsonDescription(&number);
}

void setOrRemove(XDeviceInformation::CarrierInfo& info, const std::string& key,
                 const std::optional<std::string>& value) {
    if (value) {
        info[key] = *value;
    } else {
        // The map starts out with cached values, so without the erase a code from an earlier
        // carrier would stay and be stored again.
        info.erase(key);
    }
}

XDeviceInformation::CarrierInfo cachedCarrierInfo() {
    XDeviceInformation::CarrierInfo info;
    const auto stored = platform::UserDefaults::standard().object(XDeviceCarrierInfoDefaultsKey);
    if (!stored || !stored->is_object()) return info;
    for (const auto& [key, value] : stored->items()) {
        // Other kinds of value are skipped, because get<std::string>() throws on them.
        if (value.is_string()) info[key] = value.get<std::string>();
    }
    return info;
}

}  // namespace

std::shared_ptr<XDeviceInformation> XDeviceInformation::create() {
    // The set-up calls shared_from_this(), which works only once a shared_ptr owns the object, so
    // it cannot run in the constructor.
    return withCarrierInfo(std::shared_ptr<XDeviceInformation>(new XDeviceInformation()));
}

void XDeviceInformation::initializeCarrierInfo() {
    carrierInfo_ = cachedCarrierInfo();
    // The object stays alive until its fresh values are stored.
    auto self = shared_from_this();
    platform::BackgroundExecutor::shared().post([self] {
        const auto carrier = platform::TelephonyNetworkInfo().subscriberCellularProvider();
        // The worker leaves carrierInfo_ alone: it passes a copy of the carrier to the main loop,
        // and the map changes there.
        platform::postToMain([self, carrier] { self->updateCarrierInfoForCTCarrier(carrier); });
    });
}

void XDeviceInformation::updateCarrierInfoForCTCarrier(const std::optional<platform::Carrier>& carrier) {
    const platform::Carrier values = carrier.value_or(platform::Carrier{});
    setOrRemove(carrierInfo_, "carrierName", values.carrierName);
    setOrRemove(carrierInfo_, "isoCountryCode", values.isoCountryCode);
    setOrRemove(carrierInfo_, "mobileCountryCode", values.mobileCountryCode);
    setOrRemove(carrierInfo_, "mobileNetworkCode", values.mobileNetworkCode);
    nlohmann::json stored = nlohmann::json::object();
    // The whole map is written, so keys added through setCarrierInfo() are stored along with the
    // carrier's four.
    for (const auto& [key, value] : carrierInfo_) stored[key] = value;
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObject(XDeviceCarrierInfoDefaultsKey, stored);
    defaults.synchronize();
}

std::string XDeviceInformation::deviceCurrentLanguage() const {
    std::string preferred;
    // LANGUAGE is a list in order of preference, and empty entries are passed over:
    // ":de_DE.UTF-8:en" picks "de_DE.UTF-8", which ends as "de-DE".
    for (const auto& language : platform::split(environment("LANGUAGE"), ":")) {
        if (!language.empty()) {
            preferred = language;
            break;
        }
    }
    std::string name = localeName(preferred.empty() ? localeSetting() : preferred);
    // A first entry of "C" ends here too, without a look at the locale settings.
    if (name.empty()) return "en";
    return platform::replaceAll(name, "_", "-");
}

std::string XDeviceInformation::countryCode() const {
    // LANGUAGE plays no part here: with LANGUAGE=fr and LANG=de_DE.UTF-8 the language is "fr" but
    // this gives "de_DE".
    const std::string name = localeName(localeSetting());
    return name.empty() ? "en_US_POSIX" : name;
}

std::string XDeviceInformation::deviceModel() const { return platform::Device::currentDevice().model(); }

std::string XDeviceInformation::systemVersion() const {
    return platform::Device::currentDevice().systemVersion();
}

std::string XDeviceInformation::appVersion() const {
    const auto path = platform::Bundle::hostApp().pathForResource("Info", "json");
    if (!path) return {};
    std::ifstream file(*path);
    std::stringstream text;
    // A file that cannot be opened adds nothing, so the text stays empty.
    text << file.rdbuf();
    const auto info = platform::parseJson(text.str());
    if (!info || !info->is_object()) return {};
    const auto version = info->find("CFBundleVersion");
    // A version written as a JSON number, such as 12, is not a string and gives an empty result.
    if (version == info->end() || !version->is_string()) return {};
    return version->get<std::string>();
}

std::string XDeviceInformation::deviceCurrentForTimeZone() {
    // The time-zone data is process-wide; read it under one lock.
    static std::mutex timeZoneLock;
    std::lock_guard lock(timeZoneLock);
    // localtime_r() is not required to read the TZ setting itself, as localtime() is, so this call
    // brings the zone data up to date first.
    tzset();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    char offset[16] = {};
    // strftime() returns 0 when it wrote no usable text, and the offset then falls back to that of
    // UTC.
    if (!localtime_r(&now, &local) || std::strftime(offset, sizeof offset, "%z", &local) == 0) {
        return "&z=+0000";
    }
    return std::string("&z=") + offset;
}

std::string XDeviceInformation::deviceCurrentLocation(const std::optional<platform::Location>& location) {
    if (!location || !location->isValid()) return {};
    std::string text = "&ll=" + describeNumber(location->latitude) + "," + describeNumber(location->longitude);
    if (location->horizontalAccuracy != 0) text += "&lla=" + describeNumber(location->horizontalAccuracy);
    return text;
}

std::string XDeviceInformation::hardwareDeviceName() {
    utsname names{};
    if (uname(&names) != 0) return {};
    return names.machine;
}

}  // namespace brontalzel
