/*
 * Carries cookies between the shared cookie storage and HTTP messages. For a request, the stored
 * cookies of its URL are fetched, filtered under child privacy, joined by a device cookie built
 * from the screen's scale and size, and written as one header. For an answer, its cookie lines go
 * into the storage unless the client has put them there already. The manager's only state is the
 * slot settings, so separate managers see the same stored cookies.
 */
#include "delivery/XCookieManager.h"

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdSlotConfiguration.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Url.h"
#include "platform/net/CookieStorage.h"
#include "platform/ui/Screen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace brontalzel {
namespace {

// Truncation towards zero that stays defined for any float: NaN gives 0,
// values beyond the int range give its ends.
int64_t truncatedToInt(double value) {
    // std::clamp hands a NaN back unchanged, and casting that to an integer is undefined, so it is
    // caught first.
    if (std::isnan(value)) return 0;
    // A double holds both ends of the 32-bit range exactly, so clamping adds no rounding.
    constexpr double lowest = std::numeric_limits<int32_t>::min();
    constexpr double highest = std::numeric_limits<int32_t>::max();
    return static_cast<int64_t>(std::clamp(value, lowest, highest));
}

bool isAdServerCookie(const platform::Cookie& cookie) {
    // Upper-casing the name makes the test ignore case: "ktq_id" passes just as "KTQ_ID" does.
    return platform::startsWith(platform::toUpper(cookie.name), XCookieManager::kAdServerCookiePrefix);
}

bool isHttpUrl(const platform::Url& url) {
    const std::string scheme = url.scheme();
    return scheme == "http" || scheme == "https";
}

std::string describe(const platform::HttpResponse* response) {
    if (!response) return "(null)";
    return platform::formatC("%d %s", response->statusCode, response->url.c_str());
}

}  // namespace

std::shared_ptr<XCookieManager> XCookieManager::create() {
    return create(nullptr);
}

std::shared_ptr<XCookieManager> XCookieManager::create(std::shared_ptr<XAdSlotConfiguration> slotConfiguration) {
    return std::shared_ptr<XCookieManager>(new XCookieManager(std::move(slotConfiguration)));
}

XCookieManager::XCookieManager(std::shared_ptr<XAdSlotConfiguration> slotConfiguration)
    : slotConfiguration_(std::move(slotConfiguration)) {}

bool XCookieManager::childPrivacy() const {
    return slotConfiguration_ && slotConfiguration_->COPPAPermissions;
}

void XCookieManager::persistCookies(const platform::HttpResponse* response) const {
    BZ_DEBUG_LOG("\n\nResponse: %s", describe(response).c_str());
    if (!response) return;
    std::optional<platform::Url> url = platform::Url::parse(response->url);
    if (!url || !isHttpUrl(*url)) return;
    platform::systemLog("\n\nPersisting Cookies");
    // The client stores an answer's cookies as it arrives, on its own worker;
    // those lines are in the store already.
    if (response->cookiesStored) return;
    // A cookie line may leave out its domain and path, which then follow from the answer's URL.
    platform::CookieStorage::shared().setCookiesFromHeaders(response->setCookieLines(), *url);
}

void XCookieManager::attachCookiesToHeaderWithRequest(platform::HttpRequest* request,
                                                      const std::optional<std::string>& domainName) const {
    BZ_DEBUG_LOG("\n\nRequest URL: %s", request ? request->url.c_str() : "(null)");
    if (!request) return;
    std::optional<platform::Url> url = platform::Url::parseReference(request->url);
    if (!url) return;

    std::vector<platform::Cookie> cookies = platform::CookieStorage::shared().cookiesForURL(*url);
    BZ_DEBUG_LOG("\n\nCoppa: %d", childPrivacy() ? 1 : 0);
    // The filter has to run before DAPROPS is added: that name lacks the ad server's prefix and
    // would be erased too.
    if (childPrivacy()) std::erase_if(cookies, [](const platform::Cookie& c) { return !isAdServerCookie(c); });

    BZ_DEBUG_LOG("\n\nPreparing white cookies");
    std::optional<platform::Cookie> daprops = DAPROPSCookieWithDomainName(domainName);
    // Leaving here keeps the request's headers as they were, so the stored cookies gathered above
    // are not attached either.
    if (!daprops) return;
    cookies.push_back(std::move(*daprops));
    platform::systemLog("\n\nDaprops cookies attached");
    request->headers.set("Cookie", platform::CookieStorage::headerFor(cookies));
    BZ_DEBUG_LOG("\n\nattached all cookies to request headers");
}

std::optional<platform::Cookie> XCookieManager::DAPROPSCookieWithDomainName(
    const std::optional<std::string>& domainName) const {
    const platform::Rect bounds = platform::Screen::mainScreen().bounds();
    // A 390 by 844 screen at scale 3 gives
    // "sdevicePixelRatio:3|sdeviceAspectRatio:195/422|sjs.deviceOrientation:1". The orientation is
    // a fixed text and does not follow the device.
    const std::string value = platform::concat(
        {"sdevicePixelRatio:", getDevicePixelRatio(), "|sdeviceAspectRatio:",
         getFractionsWithWidth(static_cast<float>(bounds.width()), static_cast<float>(bounds.height())),
         "|sjs.deviceOrientation:1"});
    BZ_DEBUG_LOG("Daprops: %s", value.c_str());
    // The domain is tested after the value is logged, so the debug line appears even when no
    // cookie is made.
    if (!domainName || domainName->empty()) return std::nullopt;
    return platform::Cookie::make(kDAPROPSCookieName, value, *domainName, "/");
}

std::string XCookieManager::getFractionsWithWidth(float width, float height) {
    const int64_t wholeWidth = truncatedToInt(width);
    const int64_t wholeHeight = truncatedToInt(height);
    // The smaller side itself is usually out of reach as a divisor. For 320 by 480 the search
    // starts at 161, stops at 160 and gives 2/3; 320 by 640 also stops at 160 and gives 2/4, not
    // 1/2.
    int64_t divisor = std::min(truncatedToInt(width / 2) + 1, truncatedToInt(height / 2) + 1);
    while (divisor > 1) {
        if (wholeWidth % divisor == 0 && wholeHeight % divisor == 0) break;
        --divisor;
    }
    // Degenerate (negative) sides could leave no divisor; never divide by less than one.
    divisor = std::max<int64_t>(divisor, 1);
    // The sides are divided as given, fractions included, and only the quotients are truncated;
    // the whole sides serve just to find the divisor.
    const float divisorValue = static_cast<float>(divisor);
    return std::to_string(static_cast<int>(truncatedToInt(width / divisorValue))) + "/" +
           std::to_string(static_cast<int>(truncatedToInt(height / divisorValue)));
}

std::string XCookieManager::getDevicePixelRatio() {
    return devicePixelRatioForScale(platform::Screen::mainScreen().scale());
}

std::string XCookieManager::devicePixelRatioForScale(std::optional<double> scale) {
    if (!scale) return "2";
    // Printed with "%f" and read back as an integer: the integer part.
    return std::to_string(platform::intValue(platform::fixedText(*scale, 6)));
}

}  // namespace brontalzel
