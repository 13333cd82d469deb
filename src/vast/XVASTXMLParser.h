#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Xml.h"
#include "vast/XCreative.h"
#include "vast/XIcon.h"
#include "vast/XIconClick.h"
#include "vast/XInlineAd.h"
#include "vast/XLinear.h"
#include "vast/XMediaFile.h"
#include "vast/XResource.h"
#include "vast/XTrackingEvent.h"
#include "vast/XVASTAd.h"
#include "vast/XVASTRecordTypes.h"
#include "vast/XVideoClick.h"
#include "vast/XWrapperAd.h"

namespace brontalzel {

// An element of the document being read, or none.
using XVASTElement = std::optional<platform::XmlElement>;

// Reads VAST documents into the process-wide root (XVASTAd::sharedInstance):
// an InLine replaces the root's in-line ad, every Wrapper is appended to its
// wrapper list. One reader serves one video ad load, wrapper chain included.
//
// Element names are compared exactly. A text is read where the walk needs
// one: an element with no text of its own (written "<E/>", or holding a child
// written with start and end tags) fails the read; a text that is not UTF-8
// reads as none. What was stored before a failure stays stored.
//
// Failures are XVASTException; they never leave the library (the ad manager
// catches them).
class XVASTXMLParser {
public:
    // Wrapper documents are read with this bound on the whole load and on the
    // body, over http and https only.
    static constexpr double kURLReadTimeoutSeconds = 10.0;
    static constexpr size_t kURLReadMaxBodyBytes = 1024 * 1024;

    static std::shared_ptr<XVASTXMLParser> create();

    // Each returns the shared root after reading.
    // The text read: throws "INVALIDXMLFOUND" for any failure while walking;
    // a text without elements (none, empty, not XML) reads nothing.
    std::shared_ptr<XVASTAd> loadXMLContentFromString(const XVASTText& text);
    // The byte read of a synchronous fetch (blocks the caller): throws
    // "INVALIDURL" when no document came (no URL, a failed or refused load, a
    // body without elements); a failure while walking passes through as it
    // was raised.
    std::shared_ptr<XVASTAd> loadXMLContentFromURL(const XVASTText& urlText);
    // The same, bounded by `timeoutSeconds` (at most kURLReadTimeoutSeconds):
    // what is left of a budget shared by several documents.
    std::shared_ptr<XVASTAd> loadXMLContentFromURL(const XVASTText& urlText, double timeoutSeconds);
    // The byte read of a file's contents; a file that cannot be read gives
    // "INVALIDURL".
    std::shared_ptr<XVASTAd> loadXMLContentFromFile(const XVASTText& path);

    std::shared_ptr<XVASTAd> parseXMLString(const XVASTText& text);
    std::shared_ptr<XVASTAd> parseXMLData(const XVASTText& bytes);

    // The steps of the walk, each reading one element (and, where the element
    // may repeat, the same-named siblings after it).
    std::shared_ptr<XVASTAd> parseXMLRootElement(const XVASTElement& root);
    std::shared_ptr<XInlineAd> parseInlineXMLData(const XVASTElement& inLine);
    std::shared_ptr<XWrapperAd> parseWrapperXMLData(const XVASTElement& wrapper);
    XVASTList<std::shared_ptr<XCreative>> parseCreativeXMLData(const XVASTElement& creatives);
    std::shared_ptr<XLinear> parseLinearXMLData(const XVASTElement& linear);
    XVASTList<std::shared_ptr<XTrackingEvent>> parseTrackingEventsXMLData(const XVASTElement& trackingEvents);
    XVASTList<std::shared_ptr<XVideoClick>> parseVideoClicksElement(const XVASTElement& videoClicks);
    XVASTList<std::shared_ptr<XMediaFile>> parseMediaFileXMLData(const XVASTElement& mediaFiles);
    XVASTList<std::shared_ptr<XIcon>> parseIconsXMLData(const XVASTElement& icons);
    XVASTList<std::shared_ptr<XIconClick>> parseIconClicksXMLElement(const XVASTElement& iconClicks);
    XVASTList<std::shared_ptr<XCompanion>> parseCompanionAdXMLElement(const XVASTElement& companionAds);
    XVASTList<std::shared_ptr<XNonLinearAds>> parseNonLinearAdXMLElement(const XVASTElement& nonLinearAds);
    std::shared_ptr<XResource> parseResourceElement(const XVASTElement& element);
    // None for no element or one without attributes; a later attribute of
    // the same name replaces an earlier one.
    std::optional<XVASTAttributes> parseAttributesData(const XVASTElement& element);

    // Set by every Linear read: whether it had TrackingEvents. Never reset
    // between the documents of a chain.
    bool isTrackingEventValid() const { return isTrackingEventValid_; }
    void setIsTrackingEventValid(bool valid) { isTrackingEventValid_ = valid; }
    // Whether the last text read made an element tree.
    bool isXMLValid() const { return isXMLValid_; }
    void setIsXMLValid(bool valid) { isXMLValid_ = valid; }

    // The text split at every separator, each piece trimmed of spaces and tabs.
    std::vector<std::string> getArraySeparatedBy(std::string_view separator, std::string_view text) const;
    std::vector<std::string> getArraySeparatedByCommasFromString(std::string_view text) const;

private:
    void readWrapperElement(const platform::XmlElement& element, XWrapperAd& into);
    void appendWrapperRecords(const platform::XmlElement& ad);

    std::shared_ptr<platform::XmlDocument> document_;
    XVASTText documentBytes_;
    std::shared_ptr<XVASTAd> root_;
    std::shared_ptr<XWrapperAd> lastWrapper_;
    bool isTrackingEventValid_ = false;
    bool isXMLValid_ = false;
};

}  // namespace brontalzel
