/*
 * Assembles ad request URLs from host-supplied parts and offers a few helpers for device values
 * and text replacement. For a request, keywords are merged into the query, repeated items are
 * collapsed, location overrides are dropped for child-privacy slots, and only then are the "?" and
 * the path added and the whole text escaped. The query steps work on plain text split at "&", so
 * they compare whole items and know nothing of names and values.
 */
#include "delivery/XURLBuilder.h"

#include <map>
#include <vector>

#include "delivery/ExtendNSLog.h"
#include "delivery/XAdSlotConfiguration.h"
#include "delivery/XDeviceInformation.h"
#include "delivery/XViewFunctions.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UrlEscape.h"

namespace brontalzel {
namespace {

using Items = std::vector<std::string>;

std::string join(const Items& items, std::string_view separator) {
    std::string joined;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) joined += separator;
        joined += items[i];
    }
    return joined;
}

// Matches the exact item, including case: "a=1" and "a=2" are different items.
bool contains(const Items& items, const std::string& item) {
    for (const auto& candidate : items) {
        if (candidate == item) return true;
    }
    return false;
}

// Appends the keyword items the query does not already hold. The "&" is added
// whenever the query is not empty, so a query that holds every keyword ends
// with "&".
std::string mergeKeywords(std::string query, const std::string& keywords) {
    // With query "a=1&b=2" and keywords "b=2&c=3", only "c=3" remains and the result is
    // "a=1&b=2&c=3". Repeats within the keywords themselves are not caught here but by
    // removeDuplicateItems().
    if (keywords.empty()) return query;
    const Items queryItems = platform::split(query, "&");
    Items remaining;
    for (auto& keyword : platform::split(keywords, "&")) {
        if (!contains(queryItems, keyword)) remaining.push_back(std::move(keyword));
    }
    if (!query.empty()) query += "&";
    return query + join(remaining, "&");
}

// Items that occur once keep their order; then one copy of each repeated
// item, ordered by the position of its last occurrence.
std::string removeDuplicateItems(const std::string& query) {
    if (query.empty()) return query;
    const Items items = platform::split(query, "&");
    std::map<std::string, size_t> count;
    std::map<std::string, size_t> lastPosition;
    for (size_t i = 0; i < items.size(); ++i) {
        ++count[items[i]];
        lastPosition[items[i]] = i;
    }
    // For "a&b&a&c&b" only c occurs once, so it comes first. The last positions of a and b are 2
    // and 4, so they follow in that order: "c&a&b".
    Items result;
    for (const auto& item : items) {
        if (count[item] == 1) result.push_back(item);
    }
    for (size_t i = 0; i < items.size(); ++i) {
        if (count[items[i]] > 1 && lastPosition[items[i]] == i) result.push_back(items[i]);
    }
    return join(result, "&");
}

std::optional<std::string> carrierValue(const std::string& key) {
    // Held in a local because `carrier` is a reference obtained from it and is still used below.
    const auto information = XDeviceInformation::create();
    const auto& carrier = information->sharedCarrierInfo();
    const auto found = carrier.find(key);
    if (found == carrier.end()) return std::nullopt;
    return found->second;
}

// Strips only the ends: "&&a&&b&" becomes "a&&b", and text made up of "&" alone becomes empty.
std::string trimAmpersands(const std::string& text) {
    const size_t first = text.find_first_not_of('&');
    if (first == std::string::npos) return {};
    const size_t last = text.find_last_not_of('&');
    return text.substr(first, last - first + 1);
}

// A child-privacy slot sends no location override.
std::string withoutChildPrivateItems(const std::string& query) {
    // The removal edits its argument in place, so it works on a copy. It can leave a stray "&" at
    // either end, which the trim then takes off.
    std::optional<std::string> text = query;
    XURLBuilder::removeGeoOverrideFromQueryString(text);
    return trimAmpersands(text.value_or(""));
}

}  // namespace

std::optional<platform::Url> XURLBuilder::URLWithDomainName(
    const std::string& domainName, const std::string& dataFormat, const std::string& pageName,
    const std::string& adPosition, const std::string& keywords, const std::string& queryString,
    const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration) {
    BZ_LOG_SCOPE();
    std::string query = removeDuplicateItems(mergeKeywords(queryString, keywords));
    // Without a slot configuration the request is treated as not child-private.
    const bool childPrivacy = slotConfiguration && slotConfiguration->COPPAPermissions;
    BZ_DEBUG_LOG("\n\nCoppa: %d", childPrivacy ? 1 : 0);
    if (childPrivacy) query = withoutChildPrivateItems(query);
    // Comes after the removal, so a query that held nothing but overrides is empty by now and gets
    // no "?". One that already starts with "?" is not given a second.
    if (!query.empty() && !platform::startsWith(query, "?")) query = "?" + query;
    // Accepts the position with or without its "@": "top" and "@top" both give "@top".
    const std::string position = platform::startsWith(adPosition, "@") ? adPosition : "@" + adPosition;
    const std::string text = "http://" + domainName + "/" + dataFormat + "/" + pageName + "/" + position + query;
    return platform::Url::parse(platform::percentEscape(text));
}

std::optional<std::string> XURLBuilder::removeGeoOverrideFromQueryString(std::optional<std::string>& queryString) {
    BZ_LOG_SCOPE();
    if (!queryString) return std::nullopt;
    std::string& text = *queryString;
    // Each pass removes the marker it found, so the passes end.
    for (size_t found = text.find(XGeoOverrideMarker); found != std::string::npos;
         found = text.find(XGeoOverrideMarker)) {
        // In "a=1&_ZEL_GEO_OVERRIDE_=x&b=2" the piece runs from the marker to just before the next
        // "&", which leaves "a=1&&b=2". With no "&" after the marker, the piece runs to the end of
        // the text. Characters of the item before the marker stay.
        const size_t end = text.find('&', found);
        const std::string piece = text.substr(found, end == std::string::npos ? std::string::npos : end - found);
        text = platform::replaceAll(text, piece, "");
    }
    // The caller gets a copy; its own argument already holds the same edited text.
    return queryString;
}

std::string XURLBuilder::getPlaceholderURLString() {
    BZ_LOG_SCOPE();
    return std::string(XHTTP) + join({XHostName, XAliasURL, XDataFormat, XSitePage, XPositionList}, "/");
}

std::string& XURLBuilder::replaceOccurenceOfString(std::string_view target, std::string_view replacement,
                                                   std::string& text) {
    BZ_LOG_SCOPE();
    // An empty target has no length to advance by, so the loop below could not be relied on to
    // end.
    if (target.empty()) return text;
    std::string result;
    size_t start = 0;
    // Each match position is relative to `start`. Replacing "foo" by "x" in "Foo foo" finds 0,
    // moves start to 3, then finds 1 and moves it to 7, giving "x x". Inserted text is not
    // searched again, so a replacement may contain the target. `text` stays unchanged until the
    // end, so the arguments may be views into it.
    while (auto found = platform::findIgnoreCase(std::string_view(text).substr(start), target)) {
        result.append(text, start, *found);
        result += replacement;
        start += *found + target.size();
    }
    result.append(text, start, std::string::npos);
    text = std::move(result);
    return text;
}

std::string XURLBuilder::orientationFromDeviceInfo() {
    BZ_LOG_SCOPE();
    const int orientation = XDeviceInterfaceOrientation();
    // Every value other than 1 and 2 counts as landscape. The result begins with "&", ready to be
    // appended to a query that already has items.
    const bool portrait = orientation == 1 || orientation == 2;
    return std::string("&o=") + (portrait ? XInterfaceOrientationPortrait : XInterfaceOrientationLandscape);
}

std::string XURLBuilder::timeZoneFromDeviceInfo() {
    BZ_LOG_SCOPE();
    return XDeviceInformation::deviceCurrentForTimeZone();
}

// Answers the carrier's mobile network code, not a kind of connection; none when the carrier
// information lacks that key.
std::optional<std::string> XURLBuilder::networkTypeFromDeviceInfo() {
    BZ_LOG_SCOPE();
    return carrierValue("mobileNetworkCode");
}

std::optional<std::string> XURLBuilder::carrierNameFromDeviceInfo() {
    BZ_LOG_SCOPE();
    return carrierValue("carrierName");
}

std::optional<std::string> XURLBuilder::ISOCountryCodeFromDeviceInfo() {
    BZ_LOG_SCOPE();
    return carrierValue("isoCountryCode");
}

// No user data is consulted here, so callers must expect no value; the same holds for the age
// below.
std::optional<std::string> XURLBuilder::genderFromUserInfo() {
    BZ_LOG_SCOPE();
    return std::nullopt;
}

std::optional<std::string> XURLBuilder::ageFromUserInfo() {
    BZ_LOG_SCOPE();
    return std::nullopt;
}

// Created on first use and shared by all callers, so a slot configuration set on it is seen by
// each of them. URLWithDomainName() does not read it and uses only the configuration passed to it.
XURLBuilder& XURLBuilder::sharedInstance() {
    static XURLBuilder instance;
    return instance;
}

}  // namespace brontalzel
