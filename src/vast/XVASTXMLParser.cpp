/*
 * Turns a VAST document, given as text, an http(s) URL or a file path, into the record tree that
 * XVASTAd::sharedInstance() hands out. The loaders fetch the bytes, parseXMLString or parseXMLData
 * builds the XML tree, and parseXMLRootElement walks each Ad, handing every nested element to the
 * method for its kind. Repeated sibling elements of one name are often folded into one record, so
 * a later sibling can overwrite an earlier one. The current document, root record and last wrapper
 * are kept in members that the next parse overwrites, so one parser serves one parse at a time.
 */
#include "vast/XVASTXMLParser.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "platform/foundation/Text.h"
#include "platform/foundation/Url.h"
#include "platform/net/HttpClient.h"
#include "vast/XVASTException.h"

namespace brontalzel {

using platform::XmlElement;

namespace {

// An absent source is parsed as empty text, so the callers learn of a failed fetch or read from
// the tree having no root, not from a separate error path.
std::shared_ptr<platform::XmlDocument> buildTree(const XVASTText& source) {
    return platform::XmlDocument::parse(source.value_or(std::string()));
}

// An element's own text; none when it is not UTF-8. An element without text
// of its own fails the read.
XVASTText readText(const XmlElement& element) {
    // The two failures differ in reach. Text that is not UTF-8 costs only this value, while an
    // element with no text at all, such as an AdTitle holding nothing, throws and ends the whole
    // parse.
    std::optional<std::string> text = element.textBytes();
    if (!text) throw XVASTException::invalidArgument("element " + element.name() + " has no text of its own");
    if (!platform::isValidUtf8(*text)) return std::nullopt;
    return text;
}

// A list cannot hold an absent value.
std::string requireValue(XVASTText value, const char* what) {
    // A single field may be left absent when its text is not UTF-8, but the same text in a list
    // entry fails the parse.
    if (!value) throw XVASTException::invalidArgument(std::string("no value for ") + what);
    return std::move(*value);
}

// The element and each next sibling of the same name, in document order.
template <typename Visit>
void forEachFrom(const XVASTElement& first, std::string_view name, Visit&& visit) {
    // An absent first element gives no visits, so callers pass the result of firstChild straight
    // in without testing it.
    for (XVASTElement element = first; element; element = element->nextSibling(name)) visit(*element);
}

// Looks at direct children only; an element of that name deeper in the tree is not visited.
template <typename Visit>
void forEachChild(const XmlElement& parent, std::string_view name, Visit&& visit) {
    forEachFrom(parent.firstChild(name), name, visit);
}

// The text of the first child of that name; without one the value stays.
void readChildText(const XmlElement& parent, std::string_view name, XVASTText& into) {
    // Presence of the element decides, not its text: a child whose text is not UTF-8 still
    // overwrites an earlier value with none. When siblings are folded into one record, a sibling
    // lacking the child leaves the earlier value in place.
    if (XVASTElement child = parent.firstChild(name)) into = readText(*child);
}

// The text of each child of that name in turn: the last one wins.
void readLastChildText(const XmlElement& parent, std::string_view name, XVASTText& into) {
    forEachChild(parent, name, [&](const XmlElement& child) { into = readText(child); });
}

// Returns a list even when there is no such child, so an empty list here means nothing was found;
// it is never null.
XVASTList<std::string> readTexts(const XmlElement& parent, std::string_view name) {
    auto texts = makeXVASTList<std::string>();
    forEachChild(parent, name,
                 [&](const XmlElement& child) { texts->push_back(requireValue(readText(child), "a list entry")); });
    return texts;
}

// The value of the first attribute, whatever its name.
XVASTText firstAttributeValue(const XmlElement& element) {
    std::vector<std::pair<std::string, std::string>> attributes = element.attributeBytes();
    // A value that is not UTF-8 gives none here, whereas parseAttributesData throws for it. The
    // attributes are taken in the order attributeBytes returns them.
    if (attributes.empty() || !platform::isValidUtf8(attributes.front().second)) return std::nullopt;
    return std::move(attributes.front().second);
}

// Walks the extensions without reading their text and stores nothing, so an extension with no text
// of its own cannot make the parse fail as it would through readText.
void visitExtensions(const XmlElement& ad) {
    forEachChild(ad, "Extensions", [](const XmlElement& extensions) {
        forEachChild(extensions, "Extension", [](const XmlElement&) {});
    });
}

// Blocks the calling thread until the answer or the timeout. An absent or malformed URL, another
// scheme and a failed request all give none, which parseXMLData then reports as an invalid URL.
XVASTText fetchDocument(const XVASTText& urlText, double timeoutSeconds) {
    if (!urlText) return std::nullopt;
    std::optional<platform::Url> url = platform::Url::parse(*urlText);
    if (!url || (url->scheme() != "http" && url->scheme() != "https")) return std::nullopt;
    platform::HttpRequest request(url->absoluteString());
    // The caller can shorten the wait but not lengthen it: the class limit is also the ceiling, so
    // a request for twice that limit still gets the limit.
    request.timeoutInterval = std::min(timeoutSeconds, XVASTXMLParser::kURLReadTimeoutSeconds);
    request.maxBodyBytes = XVASTXMLParser::kURLReadMaxBodyBytes;
    platform::HttpResult result = platform::HttpClient::shared().sendSync(std::move(request));
    if (!result.succeeded()) return std::nullopt;
    return result.response->body;
}

// Gives none for an absent path and for one that is not a regular file. The error_code overload
// keeps a missing path from throwing a filesystem exception. The file is opened in binary mode so
// that its bytes reach the XML parser unchanged.
XVASTText readFile(const XVASTText& path) {
    std::error_code error;
    if (!path || !std::filesystem::is_regular_file(*path, error)) return std::nullopt;
    std::ifstream file(*path, std::ios::binary);
    if (!file) return std::nullopt;
    // The extra parentheses around the first iterator are needed: without them this line would
    // declare a function named bytes instead of a string.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

std::shared_ptr<XVASTXMLParser> XVASTXMLParser::create() { return std::make_shared<XVASTXMLParser>(); }

std::shared_ptr<XVASTAd> XVASTXMLParser::loadXMLContentFromString(const XVASTText& text) {
    return parseXMLString(text);
}

std::shared_ptr<XVASTAd> XVASTXMLParser::loadXMLContentFromURL(const XVASTText& urlText) {
    return loadXMLContentFromURL(urlText, kURLReadTimeoutSeconds);
}

// A failed download is not told apart from a document without a root; both leave through the
// invalidURL exception in parseXMLData.
std::shared_ptr<XVASTAd> XVASTXMLParser::loadXMLContentFromURL(const XVASTText& urlText, double timeoutSeconds) {
    return parseXMLData(fetchDocument(urlText, timeoutSeconds));
}

std::shared_ptr<XVASTAd> XVASTXMLParser::loadXMLContentFromFile(const XVASTText& path) {
    return parseXMLData(readFile(path));
}

// The text route is lenient about a missing root: it clears isXMLValid_ and returns the root
// record without reading anything into it, so callers must look at that flag. An XVASTException
// raised while reading elements is replaced by invalidXMLFound, which hides the original message.
// The tree is built outside the try block, so an exception from there passes through unchanged.
std::shared_ptr<XVASTAd> XVASTXMLParser::parseXMLString(const XVASTText& text) {
    document_ = buildTree(text);
    XVASTElement root = document_->root();
    isXMLValid_ = root.has_value();
    try {
        return parseXMLRootElement(root);
    } catch (const XVASTException&) {
        throw XVASTException::invalidXMLFound();
    }
}

// The route for URLs and files is strict where parseXMLString is not: a missing root throws
// invalidURL, and exceptions from the element readers reach the caller as they were raised. It
// does not touch isXMLValid_, which keeps the value of the last text parse.
std::shared_ptr<XVASTAd> XVASTXMLParser::parseXMLData(const XVASTText& bytes) {
    documentBytes_ = bytes;
    document_ = buildTree(documentBytes_);
    XVASTElement root = document_->root();
    if (!root) throw XVASTException::invalidURL();
    return parseXMLRootElement(root);
}

// The root's own name is not checked; its Ad children are read whatever it is called. When several
// Ads hold an InLine, the last one wins, while the wrappers of every Ad are appended to wrapperAd
// in document order. root_ has to be set before the walk, because the wrapper code writes through
// it.
std::shared_ptr<XVASTAd> XVASTXMLParser::parseXMLRootElement(const XVASTElement& root) {
    root_ = XVASTAd::sharedInstance();
    if (!root) return root_;
    forEachChild(*root, "Ad", [&](const XmlElement& ad) {
        if (XVASTElement inLine = ad.firstChild("InLine")) {
            // The blank record goes in first so that, if the parse below throws, the root holds an
            // empty in-line ad and not one left from an earlier Ad.
            root_->inlineAd = std::make_shared<XInlineAd>();
            root_->inlineAd = parseInlineXMLData(inLine);
        }
        appendWrapperRecords(ad);
    });
    return root_;
}

// Folds the given InLine and its later InLine siblings into one record. Single texts are replaced
// only when the later element has them, but the lists are rebuilt each time. For example, a first
// InLine with a title and two Errors, followed by one with no title and one Error, gives the first
// title and a single error.
std::shared_ptr<XInlineAd> XVASTXMLParser::parseInlineXMLData(const XVASTElement& inLine) {
    auto ad = std::make_shared<XInlineAd>();
    forEachFrom(inLine, "InLine", [&](const XmlElement& element) {
        readChildText(element, "AdSystem", ad->adSystem);
        readChildText(element, "AdTitle", ad->adTitle);
        readChildText(element, "Description", ad->adDescription);
        readChildText(element, "Advertiser", ad->advertiser);
        if (XVASTElement pricing = element.firstChild("Pricing")) {
            ad->pricing = std::make_shared<XPricing>();
            ad->pricing->url = readText(*pricing);
        }
        readChildText(element, "Survey", ad->survey);
        ad->errorArray = readTexts(element, "Error");
        ad->impresssionArray = makeXVASTList<std::shared_ptr<XImpression>>();
        forEachChild(element, "Impression", [&](const XmlElement& impression) {
            XVASTText url = readText(impression);
            // An impression with an empty or non-UTF-8 URL is dropped here. readWrapperElement
            // keeps such a record, so code that goes through wrapper impressions must allow for an
            // absent URL.
            if (!url || url->empty()) return;
            auto record = std::make_shared<XImpression>();
            record->url = std::move(url);
            record->setImpressionAttributes(parseAttributesData(impression));
            ad->impresssionArray->push_back(std::move(record));
        });
        // Becomes null when this element has no Creative, even if an earlier InLine sibling
        // supplied some.
        ad->creativesArray = parseCreativeXMLData(element.firstChild("Creatives"));
        visitExtensions(element);
    });
    return ad;
}

// Overlays this Wrapper with every Wrapper after it. lastWrapper_ is set before the reading
// starts, so it already points to this record if an element throws.
std::shared_ptr<XWrapperAd> XVASTXMLParser::parseWrapperXMLData(const XVASTElement& wrapper) {
    auto ad = std::make_shared<XWrapperAd>();
    lastWrapper_ = ad;
    forEachFrom(wrapper, "Wrapper", [&](const XmlElement& element) { readWrapperElement(element, *ad); });
    return ad;
}

// Reads one Wrapper over whatever the record already holds: AdSystem and the tag URI survive when
// absent from this element, while the error, impression and creative lists are always replaced.
void XVASTXMLParser::readWrapperElement(const XmlElement& element, XWrapperAd& ad) {
    readChildText(element, "AdSystem", ad.adSystem);
    if (XVASTElement tagURI = element.firstChild("VASTAdTagURI")) {
        ad.vastTagURI = readText(*tagURI);
        // The root takes the tag URI of the last Wrapper read that has one, so the reading order
        // of the wrappers matters. The test allows a wrapper to be parsed before any root record
        // has been set.
        if (root_) root_->vastTagURI = ad.vastTagURI;
    }
    ad.errorArray = readTexts(element, "Error");
    ad.impresssionArray = makeXVASTList<std::shared_ptr<XImpression>>();
    forEachChild(element, "Impression", [&](const XmlElement& impression) {
        auto record = std::make_shared<XImpression>();
        record->url = readText(impression);
        record->setImpressionAttributes(parseAttributesData(impression));
        ad.impresssionArray->push_back(std::move(record));
    });
    ad.creativesArray = parseCreativeXMLData(element.firstChild("Creatives"));
    visitExtensions(element);
}

// The record of each Wrapper is, as parseWrapperXMLData reads it, that
// Wrapper overlaid by every Wrapper after it. Reading each element once and
// overlaying from the back gives the same records (the lists, all taken from
// the last Wrapper, are shared between them) and the same side effects in the
// same order, without reading n Wrappers n times over.
void XVASTXMLParser::appendWrapperRecords(const XmlElement& ad) {
    std::vector<XmlElement> elements;
    // All elements are read before the first record is appended, so an exception in one of them
    // leaves wrapperAd without any wrapper of this Ad. The root's tag URI may already have changed
    // by then.
    std::vector<std::shared_ptr<XWrapperAd>> ownRecords;
    forEachChild(ad, "Wrapper", [&](const XmlElement& element) {
        auto own = std::make_shared<XWrapperAd>();
        readWrapperElement(element, *own);
        elements.push_back(element);
        ownRecords.push_back(std::move(own));
    });
    // Take three Wrappers whose AdSystem is "a", "b" and missing. From the back, the third record
    // has none, the second copies it and takes "b", and the first copies the second and keeps "b"
    // because a later Wrapper has the element. The result in document order is "b", "b", none.
    std::vector<std::shared_ptr<XWrapperAd>> records(ownRecords.size());
    // These flags record that a later Wrapper has the element, not that its text was usable: a
    // later AdSystem that is not UTF-8 still overrides the earlier ones with none.
    bool laterHasAdSystem = false;
    bool laterHasTagURI = false;
    // Testing before the decrement lets the unsigned index reach 0 and stop without wrapping
    // round; with no Wrappers the body does not run.
    for (size_t k = ownRecords.size(); k-- > 0;) {
        if (k + 1 == ownRecords.size()) {
            records[k] = ownRecords[k];
        } else {
            // Copying the record copies its list pointers, not the lists, so a change to one
            // record's errors, impressions or creatives shows in the other wrappers of the same
            // Ad. The tracking list is replaced just below so that each record has its own.
            records[k] = std::make_shared<XWrapperAd>(*records[k + 1]);
            records[k]->trackingEvent = makeXVASTList<std::shared_ptr<XTrackingEvent>>();
            if (!laterHasAdSystem) records[k]->adSystem = ownRecords[k]->adSystem;
            if (!laterHasTagURI) records[k]->vastTagURI = ownRecords[k]->vastTagURI;
        }
        // Updated only after this record is settled, so that at index k the flags speak for the
        // Wrappers after k and not for k itself.
        laterHasAdSystem = laterHasAdSystem || elements[k].firstChild("AdSystem");
        laterHasTagURI = laterHasTagURI || elements[k].firstChild("VASTAdTagURI");
    }
    for (std::shared_ptr<XWrapperAd>& record : records) root_->wrapperAd->push_back(record);
    if (!records.empty()) lastWrapper_ = records.back();
}

// Returns null, not an empty list, when there is no Creative; a list that is returned has at least
// one entry. Only the first Creatives element is read.
XVASTList<std::shared_ptr<XCreative>> XVASTXMLParser::parseCreativeXMLData(const XVASTElement& creatives) {
    if (!creatives || !creatives->firstChild("Creative")) return nullptr;
    auto list = makeXVASTList<std::shared_ptr<XCreative>>();
    forEachChild(*creatives, "Creative", [&](const XmlElement& element) {
        auto creative = std::make_shared<XCreative>();
        creative->setCreativeAttributes(parseAttributesData(element));
        if (XVASTElement extensions = element.firstChild("CreativeExtensions")) {
            creative->creativeExtensionsArray = readTexts(*extensions, "CreativeExtension");
        }
        // Never null, even for a creative with no Linear: parseLinearXMLData then returns a blank
        // record. The companion and non-linear lists, in contrast, are null when their element is
        // absent.
        creative->linearAds = parseLinearXMLData(element.firstChild("Linear"));
        creative->companionads = parseCompanionAdXMLElement(element.firstChild("CompanionAds"));
        creative->nonLinearAdsArray = parseNonLinearAdXMLElement(element.firstChild("NonLinearAds"));
        list->push_back(std::move(creative));
    });
    return list;
}

// Folds repeated Linear siblings into one record. A later Linear without TrackingEvents leaves the
// earlier tracking list in place, but the clicks, media files and icons are assigned each time and
// become null when their element is missing.
std::shared_ptr<XLinear> XVASTXMLParser::parseLinearXMLData(const XVASTElement& linear) {
    auto record = std::make_shared<XLinear>();
    forEachFrom(linear, "Linear", [&](const XmlElement& element) {
        record->setLinearAttributes(parseAttributesData(element));
        forEachChild(element, "AdParameters", [](const XmlElement&) {});
        readLastChildText(element, "Duration", record->duration);
        if (XVASTElement trackingEvents = element.firstChild("TrackingEvents")) {
            // The flag describes the last Linear read by this parser, not the document as a whole;
            // a creative without a Linear leaves it unchanged.
            isTrackingEventValid_ = true;
            record->trackingEventsArray = parseTrackingEventsXMLData(trackingEvents);
        } else {
            isTrackingEventValid_ = false;
        }
        record->videoClicksArray = parseVideoClicksElement(element.firstChild("VideoClicks"));
        record->mediaFilesArray = parseMediaFileXMLData(element.firstChild("MediaFiles"));
        record->iconsArray = parseIconsXMLData(element.firstChild("Icons"));
    });
    return record;
}

// Joins the Tracking entries of all TrackingEvents siblings into one list in document order. The
// result is empty, not null, when the element is absent. The event name is the value of the first
// attribute, so event="start" standing first gives "start"; name and URL may each be none when
// they are not UTF-8.
XVASTList<std::shared_ptr<XTrackingEvent>> XVASTXMLParser::parseTrackingEventsXMLData(
    const XVASTElement& trackingEvents) {
    auto events = makeXVASTList<std::shared_ptr<XTrackingEvent>>();
    forEachFrom(trackingEvents, "TrackingEvents", [&](const XmlElement& element) {
        forEachChild(element, "Tracking", [&](const XmlElement& tracking) {
            XVASTText name = firstAttributeValue(tracking);
            XVASTText url = readText(tracking);
            events->push_back(XTrackingEvent::getTrackingEventWithEvent(name, url));
        });
    });
    return events;
}

namespace {

// A click-tracking record for each child of that name.
template <typename Record, typename SetAttributes>
XVASTList<std::shared_ptr<Record>> readClickRecords(XVASTXMLParser& parser, const XmlElement& parent,
                                                    std::string_view name, SetAttributes setAttributes) {
    // The setter is passed as a member pointer because the record types share no setter name,
    // which lets one loop serve both click tracking and custom clicks. The list returned is never
    // null.
    auto records = makeXVASTList<std::shared_ptr<Record>>();
    forEachChild(parent, name, [&](const XmlElement& element) {
        auto record = std::make_shared<Record>();
        ((*record).*setAttributes)(parser.parseAttributesData(element));
        record->url = readText(element);
        records->push_back(std::move(record));
    });
    return records;
}

// Turns an empty list into null, so users of the video click lists need only a null test. The list
// passed in must not itself be null, since it is dereferenced.
template <typename Record>
XVASTList<Record> noneWhenEmpty(XVASTList<Record> list) {
    return list->empty() ? nullptr : list;
}

}  // namespace

// Makes one record for each VideoClicks sibling, even one without a ClickThrough, whose URL then
// stays unset. The attributes stored on the record come from the ClickThrough element, not from
// VideoClicks.
XVASTList<std::shared_ptr<XVideoClick>> XVASTXMLParser::parseVideoClicksElement(const XVASTElement& videoClicks) {
    if (!videoClicks) return nullptr;
    auto list = makeXVASTList<std::shared_ptr<XVideoClick>>();
    forEachFrom(videoClicks, "VideoClicks", [&](const XmlElement& element) {
        auto click = std::make_shared<XVideoClick>();
        if (XVASTElement clickThrough = element.firstChild("ClickThrough")) {
            click->clickThroughgURL = readText(*clickThrough);
            click->setVideoClickAttributes(parseAttributesData(clickThrough));
        }
        click->clickTrackingArray = noneWhenEmpty(readClickRecords<XClickTracking>(
            *this, element, "ClickTracking", &XClickTracking::setClickTrackingAttributes));
        click->customClickArray = noneWhenEmpty(
            readClickRecords<XCustomClick>(*this, element, "CustomClick", &XCustomClick::setCustomClickAttributes));
        list->push_back(std::move(click));
    });
    return list;
}

// Null means there was no MediaFiles element; an empty list means it held no MediaFile. Files keep
// document order. A MediaFile without text throws from readText and so ends the whole parse, while
// one that is not UTF-8 stays in the list with no URL.
XVASTList<std::shared_ptr<XMediaFile>> XVASTXMLParser::parseMediaFileXMLData(const XVASTElement& mediaFiles) {
    if (!mediaFiles) return nullptr;
    auto list = makeXVASTList<std::shared_ptr<XMediaFile>>();
    forEachChild(*mediaFiles, "MediaFile", [&](const XmlElement& element) {
        auto file = std::make_shared<XMediaFile>();
        file->mediaFileURL = readText(element);
        file->setMediaFileAttributes(parseAttributesData(element));
        list->push_back(std::move(file));
    });
    return list;
}

XVASTList<std::shared_ptr<XIcon>> XVASTXMLParser::parseIconsXMLData(const XVASTElement& icons) {
    if (!icons) return nullptr;
    auto list = makeXVASTList<std::shared_ptr<XIcon>>();
    forEachChild(*icons, "Icon", [&](const XmlElement& element) {
        auto icon = std::make_shared<XIcon>();
        icon->setIconAttributes(parseAttributesData(element));
        // The resource elements are direct children of Icon, so the icon element itself is passed
        // on.
        icon->resource = parseResourceElement(element);
        icon->iconClicksArray = parseIconClicksXMLElement(element.firstChild("IconClicks"));
        readChildText(element, "IconViewTracking", icon->iconViewTracking);
        list->push_back(std::move(icon));
    });
    return list;
}

// Unlike the video clicks, an absent IconClicks gives an empty list, and a record without any
// tracking element keeps an empty tracking list instead of null.
XVASTList<std::shared_ptr<XIconClick>> XVASTXMLParser::parseIconClicksXMLElement(const XVASTElement& iconClicks) {
    auto list = makeXVASTList<std::shared_ptr<XIconClick>>();
    forEachFrom(iconClicks, "IconClicks", [&](const XmlElement& element) {
        auto click = std::make_shared<XIconClick>();
        readChildText(element, "IconClickThrough", click->iconClickThroughURI);
        click->iconClickTrackingArray = readClickRecords<XClickTracking>(*this, element, "IconClickTracking",
                                                                         &XClickTracking::setClickTrackingAttributes);
        list->push_back(std::move(click));
    });
    return list;
}

XVASTList<std::shared_ptr<XCompanion>> XVASTXMLParser::parseCompanionAdXMLElement(const XVASTElement& companionAds) {
    XVASTList<std::shared_ptr<XCompanion>> list;
    forEachFrom(companionAds, "CompanionAds", [&](const XmlElement& element) {
        // A fresh list for each CompanionAds sibling means that only the companions of the last
        // one are returned; with no CompanionAds at all the result stays null.
        list = makeXVASTList<std::shared_ptr<XCompanion>>();
        forEachChild(element, "Companion", [&](const XmlElement& companionElement) {
            auto companion = std::make_shared<XCompanion>();
            companion->resource = parseResourceElement(companionElement);
            readChildText(companionElement, "AdParameters", companion->ADParameters);
            readChildText(companionElement, "AltText", companion->AltText);
            readChildText(companionElement, "CompanionClickThrough", companion->companionClickThrough);
            forEachChild(companionElement, "CompanionClickTracking", [](const XmlElement&) {});
            companion->trackingEvents = parseTrackingEventsXMLData(companionElement.firstChild("TrackingEvents"));
            list->push_back(std::move(companion));
        });
    });
    return list;
}

// Keeps one record for each NonLinearAds sibling, unlike the companions. Within a record, both the
// NonLinear list and the tracking list are set even when they are empty. The tracking events
// belong to the group, not to a single NonLinear.
XVASTList<std::shared_ptr<XNonLinearAds>> XVASTXMLParser::parseNonLinearAdXMLElement(
    const XVASTElement& nonLinearAds) {
    if (!nonLinearAds) return nullptr;
    auto list = makeXVASTList<std::shared_ptr<XNonLinearAds>>();
    forEachFrom(nonLinearAds, "NonLinearAds", [&](const XmlElement& element) {
        auto ads = std::make_shared<XNonLinearAds>();
        ads->nonLinearArray = makeXVASTList<std::shared_ptr<XNonLinear>>();
        forEachChild(element, "NonLinear", [&](const XmlElement& nonLinearElement) {
            auto nonLinear = std::make_shared<XNonLinear>();
            nonLinear->setNonLinearAttributes(parseAttributesData(nonLinearElement));
            nonLinear->resource = parseResourceElement(nonLinearElement);
            readChildText(nonLinearElement, "NonLinearClickThrough", nonLinear->nonLinearClickThrough);
            nonLinear->nonLinearClickTrackingArray = readClickRecords<XClickTracking>(
                *this, nonLinearElement, "NonLinearClickTracking", &XClickTracking::setClickTrackingAttributes);
            readChildText(nonLinearElement, "AdParameters", nonLinear->ADParameters);
            ads->nonLinearArray->push_back(std::move(nonLinear));
        });
        ads->trackingEventsArray = parseTrackingEventsXMLData(element.firstChild("TrackingEvents"));
        list->push_back(std::move(ads));
    });
    return list;
}

// Returns a blank record, never null, for an absent element. If a kind of resource is repeated,
// the last one wins, but different kinds are kept side by side, so one record can hold a static,
// an iframe and an HTML resource at once.
std::shared_ptr<XResource> XVASTXMLParser::parseResourceElement(const XVASTElement& element) {
    auto resource = std::make_shared<XResource>();
    if (!element) return resource;
    forEachChild(*element, "StaticResource", [&](const XmlElement& staticResource) {
        resource->setResourceAttributes(parseAttributesData(staticResource));
        resource->staticResourceURL = readText(staticResource);
    });
    readLastChildText(*element, "IFrameResource", resource->iFrameResourceURL);
    readLastChildText(*element, "HTMLResource", resource->HTMLResourceURL);
    return resource;
}

// Gives none both for an absent element and for one without attributes, so the record setters
// never receive an empty dictionary. One attribute that is not UTF-8 throws, and the others are
// not kept.
std::optional<XVASTAttributes> XVASTXMLParser::parseAttributesData(const XVASTElement& element) {
    if (!element) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> attributes = element->attributeBytes();
    if (attributes.empty()) return std::nullopt;
    XVASTAttributes dictionary;
    for (auto& [name, value] : attributes) {
        if (!platform::isValidUtf8(name) || !platform::isValidUtf8(value)) {
            throw XVASTException::invalidArgument("an attribute is not UTF-8");
        }
        // The pairs are moved out of the local vector, which is why the loop takes them by
        // non-const reference. If a name comes twice, the later value replaces the earlier one.
        dictionary.insert_or_assign(std::move(name), std::move(value));
    }
    return dictionary;
}

// Blanks are trimmed after the split, so "640 , 480" split at a comma gives "640" and "480". A
// piece that is blank after trimming stays in the result, which keeps the later pieces at their
// positions.
std::vector<std::string> XVASTXMLParser::getArraySeparatedBy(std::string_view separator, std::string_view text) const {
    std::vector<std::string> pieces = platform::split(text, separator);
    for (std::string& piece : pieces) piece = platform::trimBlanks(piece);
    return pieces;
}

std::vector<std::string> XVASTXMLParser::getArraySeparatedByCommasFromString(std::string_view text) const {
    return getArraySeparatedBy(",", text);
}

}  // namespace brontalzel
