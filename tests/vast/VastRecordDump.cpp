/*
 * Flattens a tree of VAST records into a map from path to text, so that a test can compare a
 * parsed document with a plain table. dumpVastRoot makes a fresh Dumper and hands it the root's
 * vastTagURI, inline ad and wrapper list; from there the methods call one another down the tree,
 * extending the path on the way. They share one map, result, and write to it without reading it
 * back. Three helpers settle how a value looks: text for optional texts, present for records that
 * may be missing, and list for arrays and the paths of their elements.
 */
#include "vast/VastRecordDump.h"

#include <memory>
#include <string>

namespace brontalzel::test {

namespace {

// A method gets the full path of its record and appends a dot and a field name, so a field shows
// in the dump if a line here names it. Record methods that take `path` accept a null record; those
// that take `at` are given list elements and dereference them at once, so a list of records must
// hold non-null pointers.
class Dumper {
public:
    // A second write to a path replaces the first. The map iterates in text order, not in list
    // order: "wrapperAd[10]" comes before "wrapperAd[2]".
    VastDump result;

    // An empty text stays empty, which keeps it apart from an absent one.
    void text(const std::string& path, const XVASTText& value) { result[path] = value.value_or(kAbsent); }

    // Absent: the path reads kAbsent and false comes back.
    template <typename T>
    bool present(const std::string& path, const T& pointer) {
        // Nothing is written for a present value, so the caller decides what its own path reads:
        // list puts the size there, inlineAd puts "present", and linear and resource leave it
        // without an entry.
        if (pointer) return true;
        result[path] = kAbsent;
        return false;
    }

    // Calls each with the path and value of the elements in list order. A list at
    // "inlineAd.errorArray" with two elements reads "[2]", and its elements get
    // "inlineAd.errorArray[0]" and "inlineAd.errorArray[1]". An empty list reads "[0]" and makes
    // no calls, so it differs from an absent one.
    template <typename T, typename Each>
    void list(const std::string& path, const XVASTList<T>& values, Each each) {
        if (!present(path, values)) return;
        result[path] = "[" + std::to_string(values->size()) + "]";
        for (size_t i = 0; i < values->size(); ++i) each(path + "[" + std::to_string(i) + "]", (*values)[i]);
    }

    // The elements are plain strings without an absent state, so the value goes straight under the
    // element's path, with no field name after the index.
    void texts(const std::string& path, const XVASTList<std::string>& values) {
        list(path, values, [&](const std::string& at, const std::string& value) { result[at] = value; });
    }

    void impressions(const std::string& path, const XVASTList<std::shared_ptr<XImpression>>& values) {
        list(path, values, [&](const std::string& at, const std::shared_ptr<XImpression>& impression) {
            text(at + ".url", impression->url);
            text(at + ".identifier", impression->identifier);
        });
    }

    void trackingEvents(const std::string& path, const XVASTList<std::shared_ptr<XTrackingEvent>>& values) {
        list(path, values, [&](const std::string& at, const std::shared_ptr<XTrackingEvent>& event) {
            // The type is a number in the record, so a table expects its decimal text: an event
            // made from "progress" reads "18".
            result[at + ".eventType"] = std::to_string(event->eventType);
            text(at + ".eventURL", event->eventURL);
        });
    }

    // Click is deduced from the list. It can be any record with optional texts named identifier
    // and url, which lets separate click types share this method.
    template <typename Click>
    void clicks(const std::string& path, const XVASTList<std::shared_ptr<Click>>& values) {
        list(path, values, [&](const std::string& at, const std::shared_ptr<Click>& click) {
            text(at + ".identifier", click->identifier);
            text(at + ".url", click->url);
        });
    }

    // An absent resource gives a single entry, "(nil)" under its own path. The four fields below
    // it then have no entries at all, so a table must not expect them to read "(nil)".
    void resource(const std::string& path, const std::shared_ptr<XResource>& value) {
        if (!present(path, value)) return;
        text(path + ".staticResourceURL", value->staticResourceURL);
        text(path + ".staticResourceCreativeType", value->staticResourceCreativeType);
        text(path + ".iFrameResourceURL", value->iFrameResourceURL);
        text(path + ".HTMLResourceURL", value->HTMLResourceURL);
    }

    // Sizes, bitrates and flags are texts in the record too, so they are dumped as they stand,
    // with no number parsing or normalising.
    void mediaFile(const std::string& at, const std::shared_ptr<XMediaFile>& file) {
        text(at + ".identifier", file->identifier);
        text(at + ".delivery", file->delivery);
        text(at + ".type", file->type);
        text(at + ".bitrate", file->bitrate);
        text(at + ".minBitrate", file->minBitrate);
        text(at + ".maxBitrate", file->maxBitrate);
        text(at + ".width", file->width);
        text(at + ".height", file->height);
        text(at + ".scalable", file->scalable);
        text(at + ".maintainAspectRatio", file->maintainAspectRatio);
        text(at + ".codec", file->codec);
        text(at + ".apiFramework", file->apiFramework);
        text(at + ".mediaFileURL", file->mediaFileURL);
    }

    void videoClick(const std::string& at, const std::shared_ptr<XVideoClick>& click) {
        text(at + ".clickThroughIdentifier", click->clickThroughIdentifier);
        // The key follows the spelling of the field, and tables have to use the same one.
        text(at + ".clickThroughgURL", click->clickThroughgURL);
        clicks(at + ".clickTrackingArray", click->clickTrackingArray);
        clicks(at + ".customClickArray", click->customClickArray);
    }

    void icon(const std::string& at, const std::shared_ptr<XIcon>& icon) {
        text(at + ".program", icon->program);
        text(at + ".width", icon->width);
        text(at + ".height", icon->height);
        text(at + ".xPosition", icon->xPosition);
        text(at + ".yPosition", icon->yPosition);
        text(at + ".duration", icon->duration);
        text(at + ".offset", icon->offset);
        text(at + ".apiFramework", icon->apiFramework);
        resource(at + ".resource", icon->resource);
        text(at + ".iconViewTracking", icon->iconViewTracking);
        // The inner list starts from clickAt, so the indexes of both levels stay in the path, as
        // in "iconsArray[0].iconClicksArray[1].iconClickTrackingArray[0].url".
        list(at + ".iconClicksArray", icon->iconClicksArray,
             [&](const std::string& clickAt, const std::shared_ptr<XIconClick>& click) {
                 text(clickAt + ".iconClickThroughURI", click->iconClickThroughURI);
                 clicks(clickAt + ".iconClickTrackingArray", click->iconClickTrackingArray);
             });
    }

    void linear(const std::string& path, const std::shared_ptr<XLinear>& value) {
        if (!present(path, value)) return;
        text(path + ".skipOffset", value->skipOffset);
        text(path + ".ADParameters", value->ADParameters);
        text(path + ".duration", value->duration);
        list(path + ".mediaFilesArray", value->mediaFilesArray,
             [&](const std::string& at, const std::shared_ptr<XMediaFile>& file) { mediaFile(at, file); });
        trackingEvents(path + ".trackingEventsArray", value->trackingEventsArray);
        list(path + ".videoClicksArray", value->videoClicksArray,
             [&](const std::string& at, const std::shared_ptr<XVideoClick>& click) { videoClick(at, click); });
        // The lambda's parameter is not called icon, because that name would hide the method it
        // has to call.
        list(path + ".iconsArray", value->iconsArray,
             [&](const std::string& at, const std::shared_ptr<XIcon>& value) { icon(at, value); });
    }

    void companion(const std::string& at, const std::shared_ptr<XCompanion>& companion) {
        text(at + ".identifier", companion->identifier);
        text(at + ".width", companion->width);
        text(at + ".height", companion->height);
        resource(at + ".resource", companion->resource);
        text(at + ".ADParameters", companion->ADParameters);
        text(at + ".AltText", companion->AltText);
        text(at + ".companionClickThrough", companion->companionClickThrough);
        // This field and trackingEvents are lists although their names lack the Array ending, so
        // their own paths read a size or "(nil)".
        clicks(at + ".companionClickTracking", companion->companionClickTracking);
        trackingEvents(at + ".trackingEvents", companion->trackingEvents);
    }

    void nonLinear(const std::string& at, const std::shared_ptr<XNonLinear>& value) {
        text(at + ".identifier", value->identifier);
        text(at + ".width", value->width);
        text(at + ".height", value->height);
        text(at + ".expandedWidth", value->expandedWidth);
        text(at + ".expandedHeight", value->expandedHeight);
        text(at + ".scalable", value->scalable);
        text(at + ".maintainAspectRatio", value->maintainAspectRatio);
        text(at + ".minSuggestedDuration", value->minSuggestedDuration);
        text(at + ".apiFramework", value->apiFramework);
        resource(at + ".resource", value->resource);
        text(at + ".nonLinearClickThrough", value->nonLinearClickThrough);
        clicks(at + ".nonLinearClickTrackingArray", value->nonLinearClickTrackingArray);
        text(at + ".ADParameters", value->ADParameters);
    }

    // Linear, companion and non-linear parts are all walked whatever the creative holds; a part it
    // lacks reads "(nil)" under its own path.
    void creative(const std::string& at, const std::shared_ptr<XCreative>& creative) {
        text(at + ".identifier", creative->identifier);
        text(at + ".sequence", creative->sequence);
        text(at + ".adIdentifier", creative->adIdentifier);
        text(at + ".apiFramework", creative->apiFramework);
        texts(at + ".creativeExtensionsArray", creative->creativeExtensionsArray);
        linear(at + ".linearAds", creative->linearAds);
        list(at + ".companionads", creative->companionads,
             [&](const std::string& companionAt, const std::shared_ptr<XCompanion>& value) {
                 companion(companionAt, value);
             });
        // Two levels of lists: a non-linear ad's width is found under
        // "nonLinearAdsArray[0].nonLinearArray[1].width". The tracking events belong to the group,
        // so their path has the first index only.
        list(at + ".nonLinearAdsArray", creative->nonLinearAdsArray,
             [&](const std::string& adsAt, const std::shared_ptr<XNonLinearAds>& ads) {
                 list(adsAt + ".nonLinearArray", ads->nonLinearArray,
                      [&](const std::string& nonLinearAt, const std::shared_ptr<XNonLinear>& value) {
                          nonLinear(nonLinearAt, value);
                      });
                 trackingEvents(adsAt + ".trackingEventsArray", ads->trackingEventsArray);
             });
    }

    void creatives(const std::string& path, const XVASTList<std::shared_ptr<XCreative>>& values) {
        list(path, values, [&](const std::string& at, const std::shared_ptr<XCreative>& value) { creative(at, value); });
    }

    void inlineAd(const std::string& path, const std::shared_ptr<XInlineAd>& ad) {
        if (!present(path, ad)) return;
        // present leaves the path empty for a record that exists, so this line is what lets a
        // table state that there is an inline ad without naming one of its fields.
        result[path] = "present";
        text(path + ".adSystem", ad->adSystem);
        text(path + ".adTitle", ad->adTitle);
        text(path + ".adDescription", ad->adDescription);
        text(path + ".advertiser", ad->advertiser);
        // The check guards the three dereferences below. Without pricing there is one "(nil)"
        // entry and nothing beneath it.
        if (present(path + ".pricing", ad->pricing)) {
            text(path + ".pricing.url", ad->pricing->url);
            text(path + ".pricing.model", ad->pricing->model);
            text(path + ".pricing.currency", ad->pricing->currency);
        }
        text(path + ".survey", ad->survey);
        texts(path + ".errorArray", ad->errorArray);
        impressions(path + ".impresssionArray", ad->impresssionArray);
        creatives(path + ".creativesArray", ad->creativesArray);
    }

    // There is no entry for the wrapper itself; the size under the list's path tells how many
    // there are.
    void wrapperAd(const std::string& at, const std::shared_ptr<XWrapperAd>& ad) {
        text(at + ".adSystem", ad->adSystem);
        text(at + ".vastTagURI", ad->vastTagURI);
        texts(at + ".errorArray", ad->errorArray);
        impressions(at + ".impresssionArray", ad->impresssionArray);
        creatives(at + ".creativesArray", ad->creativesArray);
    }
};

}  // namespace

// A root can hold an inline ad and wrappers at the same time, so both are dumped. A root fresh
// from a reset gives three entries: "vastTagURI" and "inlineAd" read "(nil)", and "wrapperAd"
// reads "[0]".
VastDump dumpVastRoot(const XVASTAd& root) {
    Dumper dumper;
    dumper.text("vastTagURI", root.vastTagURI);
    dumper.inlineAd("inlineAd", root.inlineAd);
    dumper.list("wrapperAd", root.wrapperAd, [&](const std::string& at, const std::shared_ptr<XWrapperAd>& ad) {
        dumper.wrapperAd(at, ad);
    });
    return dumper.result;
}

}  // namespace brontalzel::test
