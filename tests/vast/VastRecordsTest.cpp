/*
 * Checks the VAST records without going through a whole document, apart from the last test. The
 * attribute setters are tested from one table: allSetters pairs a setter with its keys and
 * properties, and three tests run the rows with full, incomplete and unusable attributes. Further
 * tests pin the codes of tracking events and the state in which records start. The VastRoot tests
 * work on the root that the process shares, so they rely on the fixture to reset it before and
 * after them, while the setter tests build a fresh record for a run and share nothing.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Text.h"
#include "vast/VastTest.h"
#include "vast/XClickTracking.h"
#include "vast/XCompanion.h"
#include "vast/XCreative.h"
#include "vast/XCustomClick.h"
#include "vast/XExtension.h"
#include "vast/XIcon.h"
#include "vast/XImpression.h"
#include "vast/XLinear.h"
#include "vast/XMediaFile.h"
#include "vast/XNonLinear.h"
#include "vast/XPricing.h"
#include "vast/XResource.h"
#include "vast/XTrackingEvent.h"
#include "vast/XVASTAd.h"
#include "vast/XVideoClick.h"

namespace brontalzel::test {
namespace {

using Values = std::vector<XVASTText>;

// One attribute setter: the keys it reads, and a run of it on a fresh
// record given the values that record held before (one per key).
struct Setter {
    // Names the row in failure traces. The pointer is not copied, so it must outlive the row, as a
    // string literal does.
    const char* name;
    // The order matters: the value at index i of a run belongs to the key at index i.
    std::vector<std::string> keys;
    // std::function hides the record type, so that setters of different classes fit in one vector.
    std::function<Values(const std::optional<XVASTAttributes>&)> applyOnFilledRecord;
};

// A record whose properties are all "old" before the setter runs, so that a
// property the setter clears shows.
template <typename Record>
Values runOnFilled(const std::optional<XVASTAttributes>& attributes, std::vector<XVASTText Record::*> fields,
                   void (Record::*setter)(const std::optional<XVASTAttributes>&)) {
    // A new record for each run keeps one run's values from reaching the next.
    Record record;
    // "old" is neither null nor a value the tests pass in, so a property the setter leaves
    // untouched is told apart from one it cleared or set.
    for (XVASTText Record::*field : fields) record.*field = "old";
    (record.*setter)(attributes);
    // Read back in the order of fields, which is how the values come to line up with the keys.
    Values values;
    for (XVASTText Record::*field : fields) values.push_back(record.*field);
    return values;
}

// Builds one row of the table. keys and fields must have the same length and order, since the
// tests index the values by key: in the creative's row "id" stands first and so does identifier. A
// field missing from the list would shift the later values and make the tests read past the end.
template <typename Record>
Setter setter(const char* name, std::vector<std::string> keys, std::vector<XVASTText Record::*> fields,
              void (Record::*apply)(const std::optional<XVASTAttributes>&)) {
    // fields and apply are captured by copy because the lambda is called long after this function
    // has returned.
    return Setter{name, std::move(keys), [fields, apply](const std::optional<XVASTAttributes>& attributes) {
                      return runOnFilled(attributes, fields, apply);
                  }};
}

// Property names often differ from their keys, as with "id" and clickThroughIdentifier, or
// "creativeType" and staticResourceCreativeType, so the pairs are written out. A setter that
// learns a new key needs both the key and the property added to its row.
std::vector<Setter> allSetters() {
    return {
        setter<XCreative>("setCreativeAttributes", {"id", "sequence", "adIdentifier", "apiFramework"},
                          {&XCreative::identifier, &XCreative::sequence, &XCreative::adIdentifier,
                           &XCreative::apiFramework},
                          &XCreative::setCreativeAttributes),
        setter<XLinear>("setLinearAttributes", {"skipOffset"}, {&XLinear::skipOffset}, &XLinear::setLinearAttributes),
        setter<XMediaFile>("setMediaFileAttributes",
                           {"delivery", "id", "type", "bitrate", "minBitrate", "maxBitrate", "width", "height",
                            "scalable", "maintainAspectRatio", "codec", "apiFramework"},
                           {&XMediaFile::delivery, &XMediaFile::identifier, &XMediaFile::type, &XMediaFile::bitrate,
                            &XMediaFile::minBitrate, &XMediaFile::maxBitrate, &XMediaFile::width,
                            &XMediaFile::height, &XMediaFile::scalable, &XMediaFile::maintainAspectRatio,
                            &XMediaFile::codec, &XMediaFile::apiFramework},
                           &XMediaFile::setMediaFileAttributes),
        setter<XVideoClick>("setVideoClickAttributes", {"id"}, {&XVideoClick::clickThroughIdentifier},
                            &XVideoClick::setVideoClickAttributes),
        setter<XClickTracking>("setClickTrackingAttributes", {"id"}, {&XClickTracking::identifier},
                               &XClickTracking::setClickTrackingAttributes),
        setter<XCustomClick>("setCustomClickAttributes", {"id"}, {&XCustomClick::identifier},
                             &XCustomClick::setCustomClickAttributes),
        setter<XImpression>("setImpressionAttributes", {"id"}, {&XImpression::identifier},
                            &XImpression::setImpressionAttributes),
        setter<XIcon>("setIconAttributes",
                      {"program", "width", "height", "xPosition", "yPosition", "duration", "offset", "apiFramework"},
                      {&XIcon::program, &XIcon::width, &XIcon::height, &XIcon::xPosition, &XIcon::yPosition,
                       &XIcon::duration, &XIcon::offset, &XIcon::apiFramework},
                      &XIcon::setIconAttributes),
        setter<XNonLinear>("setNonLinearAttributes",
                           {"id", "width", "height", "expandedWidth", "expandedHeight", "scalable",
                            "maintainAspectRatio", "minSuggestedDuration", "apiFramework"},
                           {&XNonLinear::identifier, &XNonLinear::width, &XNonLinear::height,
                            &XNonLinear::expandedWidth, &XNonLinear::expandedHeight, &XNonLinear::scalable,
                            &XNonLinear::maintainAspectRatio, &XNonLinear::minSuggestedDuration,
                            &XNonLinear::apiFramework},
                           &XNonLinear::setNonLinearAttributes),
        setter<XResource>("setResourceAttributes", {"creativeType"}, {&XResource::staticResourceCreativeType},
                          &XResource::setResourceAttributes),
        setter<XCompanion>("setCompanionAttributes",
                           {"id", "width", "height", "assetWidth", "assetHeight", "expandedHeight", "expandedWidth",
                            "apiFramework", "adSlotID"},
                           {&XCompanion::identifier, &XCompanion::width, &XCompanion::height,
                            &XCompanion::assetWidth, &XCompanion::assetHeight, &XCompanion::expandedHeight,
                            &XCompanion::expandedWidth, &XCompanion::apiFramework, &XCompanion::adSlotID},
                           &XCompanion::setCompanionAttributes),
        setter<XPricing>("setPricingAttributes", {"model", "currency"}, {&XPricing::model, &XPricing::currency},
                         &XPricing::setPricingAttributes),
        setter<XExtension>("setExtensionAttributes", {"type"}, {&XExtension::type}, &XExtension::setExtensionAttributes),
        setter<XVASTAd>("VASTAdAttributes", {"id", "sequence"}, {&XVASTAd::identifier, &XVASTAd::sequence},
                        &XVASTAd::VASTAdAttributes),
    };
}

// The value contains its key, so a setter that mixes up two keys is caught: a width that was read
// from "height" would hold "value of height" and not "value of width".
XVASTAttributes valuesFor(const std::vector<std::string>& keys) {
    XVASTAttributes attributes;
    for (const std::string& key : keys) attributes[key] = "value of " + key;
    return attributes;
}

TEST(VastAttributeSetters, SetEachPropertyFromItsKey) {
    for (const Setter& setter : allSetters()) {
        SCOPED_TRACE(setter.name);
        XVASTAttributes attributes = valuesFor(setter.keys);
        // A key that no setter in the table reads, to show that it doesn't disturb the others.
        attributes["unrelated"] = "x";
        Values values = setter.applyOnFilledRecord(attributes);
        for (size_t i = 0; i < setter.keys.size(); ++i) EXPECT_EQ(values[i], "value of " + setter.keys[i]);
    }
}

// Runs a setter once per key, leaving that key out. For setCreativeAttributes with missing at 1,
// "sequence" is erased: values[1] must turn from "old" to null, while the other three hold their
// own values. The twelve keys of a media file give twelve runs of twelve checks.
TEST(VastAttributeSetters, AMissingKeyClearsItsPropertyAndOnlyThatOne) {
    for (const Setter& setter : allSetters()) {
        for (size_t missing = 0; missing < setter.keys.size(); ++missing) {
            SCOPED_TRACE(std::string(setter.name) + " without " + setter.keys[missing]);
            XVASTAttributes attributes = valuesFor(setter.keys);
            attributes.erase(setter.keys[missing]);
            Values values = setter.applyOnFilledRecord(attributes);
            for (size_t i = 0; i < setter.keys.size(); ++i) {
                if (i == missing) {
                    // Null here means that the setter assigns even when it finds no key; skipping
                    // the assignment would leave "old".
                    EXPECT_EQ(values[i], std::nullopt);
                } else {
                    EXPECT_EQ(values[i], "value of " + setter.keys[i]);
                }
            }
        }
    }
}

// Three inputs must give the same result: no dictionary, an empty one, and one that has the right
// keys in upper case.
TEST(VastAttributeSetters, NoDictionaryOrKeysInAnotherCaseClearEverything) {
    for (const Setter& setter : allSetters()) {
        SCOPED_TRACE(setter.name);
        for (const Values& values : {setter.applyOnFilledRecord(std::nullopt),
                                     setter.applyOnFilledRecord(XVASTAttributes{}),
                                     setter.applyOnFilledRecord([&] {
                                         // Built in a lambda that is called on the spot, so the
                                         // dictionary can stand in the list as an expression. The
                                         // value "x" would turn up in a property if a setter
                                         // ignored case.
                                         XVASTAttributes upper;
                                         for (const std::string& key : setter.keys) {
                                             upper[platform::toUpper(key)] = "x";
                                         }
                                         return upper;
                                     }())}) {
            for (const XVASTText& value : values) EXPECT_EQ(value, std::nullopt);
        }
    }
}

// The codes don't follow the order of playback: "firstQuartile" is 3 and "midpoint" is 2. Two
// pairs of names share a code, 14 for the accept names and 15 for the close names. The last six
// rows give 0, since the match is exact: another case, a trailing space, an unlisted name, an
// empty text and a null all count as unknown.
TEST(VastTrackingEventFactory, MapsExactNamesToCodes) {
    const std::pair<XVASTText, int32_t> cases[] = {
        {"start", 1},
        {"firstQuartile", 3},
        {"midpoint", 2},
        {"thirdQuartile", 4},
        {"complete", 5},
        {"mute", 6},
        {"unmute", 7},
        {"pause", 8},
        {"rewind", 9},
        {"resume", 10},
        {"fullscreen", 11},
        {"exitFullscreen", 16},
        {"acceptInvitationLinear", 14},
        {"acceptInvitation", 14},
        {"closeLinear", 15},
        {"close", 15},
        {"skip", 17},
        {"progress", 18},
        {"Start", 0},
        {"START", 0},
        {"creativeView", 0},
        {"start ", 0},
        {"", 0},
        {std::nullopt, 0},
    };
    for (const auto& [name, code] : cases) {
        // A null name has no text to print, so the trace needs a substitute.
        SCOPED_TRACE(name.value_or("(nil)"));
        std::shared_ptr<XTrackingEvent> event = XTrackingEvent::getTrackingEventWithEvent(name, "http://t/e?a=1&b=2");
        // An unknown name must still give an event, with code 0, and not a null pointer. ASSERT
        // ends the test here because the next lines dereference it.
        ASSERT_TRUE(event);
        EXPECT_EQ(event->eventType, code);
        EXPECT_EQ(event->eventURL, "http://t/e?a=1&b=2");
    }
    // The URL is stored as given: null stays null, and the surrounding spaces in the next line are
    // kept.
    EXPECT_EQ(XTrackingEvent::getTrackingEventWithEvent("start", std::nullopt)->eventURL, std::nullopt);
    EXPECT_EQ(XTrackingEvent::getTrackingEventWithEvent("start", " x ")->eventURL, " x ");
}

// Pins which members exist right after construction. The records differ: a wrapper's texts start
// empty and an inline ad's adSystem starts null, and their lists exist from the start while a
// creative's are absent.
TEST(VastRecords, StartWithTheListsAndTextsTheReaderReliesOn) {
    XWrapperAd wrapper;
    EXPECT_EQ(wrapper.adSystem, "");
    EXPECT_EQ(wrapper.vastTagURI, "");
    // Each expression is true only for a list that is there and has no elements, so an absent list
    // fails the check instead of being dereferenced.
    for (bool empty : {wrapper.trackingEvent && wrapper.trackingEvent->empty(),
                       wrapper.impresssionArray && wrapper.impresssionArray->empty(),
                       wrapper.errorArray && wrapper.errorArray->empty(),
                       wrapper.creativesArray && wrapper.creativesArray->empty()}) {
        EXPECT_TRUE(empty);
    }

    XInlineAd inlineAd;
    EXPECT_EQ(inlineAd.adSystem, std::nullopt);
    EXPECT_FALSE(inlineAd.pricing);
    for (bool empty : {inlineAd.errorArray && inlineAd.errorArray->empty(),
                       inlineAd.impresssionArray && inlineAd.impresssionArray->empty(),
                       inlineAd.creativesArray && inlineAd.creativesArray->empty(),
                       inlineAd.extensions && inlineAd.extensions->empty()}) {
        EXPECT_TRUE(empty);
    }

    XCreative creative;
    // The linear record exists before anything is read into it, although its own tracking list
    // doesn't. ASSERT guards the dereference in the next line.
    ASSERT_TRUE(creative.linearAds);
    EXPECT_FALSE(creative.linearAds->trackingEventsArray);
    EXPECT_FALSE(creative.companionads);
    EXPECT_FALSE(creative.nonLinearAdsArray);
    EXPECT_FALSE(creative.creativeExtensionsArray);
    // Compares pointers while both records are alive, so equal addresses would mean a shared
    // record.
    EXPECT_NE(XCreative().linearAds, creative.linearAds) << "each creative has its own linear record";
}

class VastRoot : public VastTest {};

// The comparison is by pointer: a second call has to return the same object, not an equal copy.
// The lists exist and are empty, while the inline ad and the tag URI are absent.
TEST_F(VastRoot, IsOneSharedRootUntilReset) {
    std::shared_ptr<XVASTAd> root = XVASTAd::sharedInstance();
    ASSERT_TRUE(root);
    EXPECT_EQ(XVASTAd::sharedInstance(), root);
    EXPECT_FALSE(root->inlineAd);
    // Checked with ASSERT because the lines below dereference all three.
    ASSERT_TRUE(root->wrapperAd && root->creativesArray && root->errorArray);
    EXPECT_TRUE(root->wrapperAd->empty());
    EXPECT_TRUE(root->creativesArray->empty());
    EXPECT_TRUE(root->errorArray->empty());
    EXPECT_EQ(root->vastTagURI, std::nullopt);
}

TEST_F(VastRoot, AResetLeavesThePreviousRootWithWhoeverHoldsIt) {
    XVASTXMLParser parser;
    // This one read leaves an inline ad, one wrapper and a tag URI in the shared root, so the old
    // and new roots differ in everything compared below.
    parser.loadXMLContentFromString(fixture("impression-empty.xml"));
    std::shared_ptr<XVASTAd> held = XVASTAd::sharedInstance();
    // Kept as a pointer so that the later checks can show the held root still has this very
    // object, not a replacement.
    std::shared_ptr<XInlineAd> heldInline = held->inlineAd;
    ASSERT_TRUE(heldInline);
    ASSERT_EQ(held->wrapperAd->size(), 1u);

    XVASTAd::resetInstance();

    std::shared_ptr<XVASTAd> fresh = XVASTAd::sharedInstance();
    // held keeps the first root alive, so the new one can't have been given the same address by
    // chance.
    EXPECT_NE(fresh, held);
    EXPECT_FALSE(fresh->inlineAd);
    EXPECT_TRUE(fresh->wrapperAd->empty());
    EXPECT_EQ(fresh->vastTagURI, std::nullopt);
    EXPECT_EQ(held->inlineAd, heldInline);
    EXPECT_EQ(held->wrapperAd->size(), 1u);
    EXPECT_EQ(held->vastTagURI, "http://wrapper.example/next.xml");

    // The next read fills the new root only.
    parser.loadXMLContentFromString(fixture("inline.xml"));
    // The parser was made, and had already read once, before the reset. That fresh is filled now
    // shows the parser doesn't cling to the root of its earlier read.
    EXPECT_TRUE(fresh->inlineAd);
    EXPECT_EQ(held->inlineAd, heldInline);
}

}  // namespace
}  // namespace brontalzel::test
