#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Url.h"

namespace brontalzel {

struct XAdSlotConfiguration;

// Pieces of an ad request URL template; nothing builds a URL from them.
inline constexpr const char* XHTTP = "http[s]://";
inline constexpr const char* XHostName = "[host_name]";
inline constexpr const char* XAliasURL = "[alias_url]";
inline constexpr const char* XDataFormat = "[data_format]";
inline constexpr const char* XSitePage = "[site_page]";
inline constexpr const char* XPositionList = "@[position_list]";

// The orientation letters of the "o" request parameter.
inline constexpr const char* XInterfaceOrientationPortrait = "p";
inline constexpr const char* XInterfaceOrientationLandscape = "l";

// A complete ad request URL of a local test ad server.
inline constexpr const char* DefaultURLForTesting = "http://127.0.0.1:8080/sdk/testpage/@top";

// The query item marker of a location override, which a child-privacy slot
// must not send.
inline constexpr const char* XGeoOverrideMarker = "_ZEL_GEO_OVERRIDE_";

// Builds the URL of an ad request from what the host gave its ad view. Class
// operations only; nothing is kept between calls.
class XURLBuilder {
public:
    // "http://" domain "/" format "/" page "/@" position, then "?" and the
    // merged, de-duplicated query when there is one; none when the escaped
    // text forms no URL.
    static std::optional<platform::Url> URLWithDomainName(
        const std::string& domainName, const std::string& dataFormat, const std::string& pageName,
        const std::string& adPosition, const std::string& keywords, const std::string& queryString,
        const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration);

    // Removes every geo-override item (from the marker up to the next "&")
    // from the text in place and answers the result; the "&" around a removed
    // item stay. None stays none.
    static std::optional<std::string> removeGeoOverrideFromQueryString(std::optional<std::string>& queryString);

    // Operations no ad request uses; kept for hosts.
    static std::string getPlaceholderURLString();
    // Replaces every occurrence, ignoring ASCII case; answers the text.
    static std::string& replaceOccurenceOfString(std::string_view target, std::string_view replacement,
                                                 std::string& text);
    static std::string orientationFromDeviceInfo();
    static std::string timeZoneFromDeviceInfo();
    static std::optional<std::string> networkTypeFromDeviceInfo();
    static std::optional<std::string> carrierNameFromDeviceInfo();
    static std::optional<std::string> ISOCountryCodeFromDeviceInfo();
    static std::optional<std::string> genderFromUserInfo();
    static std::optional<std::string> ageFromUserInfo();

    static XURLBuilder& sharedInstance();
    // Keeps nothing.
    static void setSlotConfiguration(const std::shared_ptr<XAdSlotConfiguration>&) {}

    const std::shared_ptr<XAdSlotConfiguration>& adSlotConfiguration() const { return adSlotConfiguration_; }
    void setAdSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration) {
        adSlotConfiguration_ = std::move(configuration);
    }

private:
    std::shared_ptr<XAdSlotConfiguration> adSlotConfiguration_;
};

}  // namespace brontalzel
