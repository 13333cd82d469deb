// The walk of the reader on small documents written in place: which
// occurrence wins, what a failure leaves behind, and the tracking flag over a
// chain of documents.

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Xml.h"
#include "vast/VastRecordDump.h"
#include "vast/VastTest.h"

namespace brontalzel::test {
namespace {

// Checks the parser's walk on small documents put together with nesting helpers: which of several
// repeated elements wins, how absent differs from empty, and what a failed read leaves behind.
// Most tests feed text to the one parser the fixture keeps, then inspect the shared root or the
// parser's flags. Parser and root last through a test, so a second read adds to or replaces what
// the first one left, and several tests depend on that. Text reads and byte reads are told apart,
// because they report the same failure differently.
std::string vast(const std::string& ads) { return "<VAST version=\"2.0\">" + ads + "</VAST>"; }
std::string inLine(const std::string& body) { return "<Ad><InLine>" + body + "</InLine></Ad>"; }
std::string creatives(const std::string& body) { return "<Creatives>" + body + "</Creatives>"; }
// Makes a whole Creative, so joining two results gives two Creatives with one Linear each. A test
// that needs two Linear elements in the same Creative has to write the markup out.
std::string linear(const std::string& body) { return "<Creative><Linear>" + body + "</Linear></Creative>"; }

const std::string kTracked =
    "<TrackingEvents><Tracking event=\"start\">http://t/start</Tracking></TrackingEvents>";

class VastReader : public VastTest {
protected:
    std::shared_ptr<XVASTAd> readText(const std::string& text) { return parser_.loadXMLContentFromString(text); }

    std::optional<XVASTException> failureOfText(const std::string& text) {
        return failureOf([&] { parser_.loadXMLContentFromString(text); });
    }

    // Gives null when there is no in-line record or its creative list is absent or empty, so
    // callers assert on the result before using it. The order of the checks matters, since each
    // one guards the next dereference.
    std::shared_ptr<XLinear> firstLinear() {
        std::shared_ptr<XInlineAd> ad = XVASTAd::sharedInstance()->inlineAd;
        if (!ad || !ad->creativesArray || ad->creativesArray->empty()) return nullptr;
        return ad->creativesArray->front()->linearAds;
    }

    XVASTXMLParser parser_;
};

// None of these is a complete document: besides the nil, blank and plain texts there are an
// unclosed element, two roots and a lone declaration. A text read passes over them silently,
// leaving only isXMLValid to tell.
TEST_F(VastReader, ATextWithoutElementsReadsNothingAndRaisesNothing) {
    const XVASTText texts[] = {std::nullopt, "", "   \n", "no markup at all", "<VAST><Ad>", "<a/><b/>",
                               "<?xml version=\"1.0\"?>"};
    for (const XVASTText& text : texts) {
        SCOPED_TRACE(text.value_or("(nil)"));
        // Set to true beforehand so that a read which clears the flag would show up; a new
        // parser's flag is false.
        parser_.setIsTrackingEventValid(true);
        std::optional<XVASTException> failure = failureOf([&] { parser_.loadXMLContentFromString(text); });
        EXPECT_FALSE(failure);
        EXPECT_FALSE(parser_.isXMLValid());
        EXPECT_TRUE(parser_.isTrackingEventValid()) << "the flag stays as it was";
        EXPECT_FALSE(XVASTAd::sharedInstance()->inlineAd);
        EXPECT_TRUE(XVASTAd::sharedInstance()->wrapperAd->empty());
    }
    // The counterpart: a root element with nothing in it is enough to make the text valid.
    readText(vast(""));
    EXPECT_TRUE(parser_.isXMLValid());
}

// The same kinds of input that a text read ignores raise a failure here, so a caller that passes
// bytes needs no look at isXMLValid to notice them.
TEST_F(VastReader, AByteReadWithoutElementsIsAnInvalidURL) {
    for (const XVASTText& bytes : {XVASTText(), XVASTText(""), XVASTText("plain text")}) {
        std::optional<XVASTException> failure = failureOf([&] { parser_.parseXMLData(bytes); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->name(), "INVALIDURL");
        EXPECT_EQ(failure->reason(), "INVALIDURL");
    }
}

TEST_F(VastReader, OnlyExactlyNamedElementsAreRead) {
    // The outer element is not called VAST, and the read still works, so the root's name is not
    // checked. The first two ads fail on the case of ad and Inline; in the third, adtitle is
    // passed over and AdTitle is taken.
    readText("<Other>" + std::string("<ad><InLine><AdTitle>lower-case ad</AdTitle></InLine></ad>") +
             "<Ad><Inline><AdTitle>other case</AdTitle></Inline></Ad>" +
             "<Ad><InLine><adtitle>x</adtitle><AdTitle>read</AdTitle></InLine></Ad></Other>");
    ASSERT_TRUE(XVASTAd::sharedInstance()->inlineAd);
    EXPECT_EQ(XVASTAd::sharedInstance()->inlineAd->adTitle, "read");
}

TEST_F(VastReader, TheLastAdWithAnInLineGivesTheInLineRecord) {
    // The second in-line ad replaces the first, while the Wrapper between them stays in the list,
    // even though it is empty.
    readText(vast(inLine("<AdTitle>first</AdTitle>") + "<Ad><Wrapper/></Ad>" + inLine("<AdTitle>second</AdTitle>")));
    std::shared_ptr<XVASTAd> root = XVASTAd::sharedInstance();
    EXPECT_EQ(root->inlineAd->adTitle, "second");
    EXPECT_EQ(root->wrapperAd->size(), 1u);
}

TEST_F(VastReader, AFailedInLineLeavesAnEmptyInLineRecordInPlaceOfTheOldOne) {
    // Fills the root first, so that the nil title below proves the old record is gone. The new
    // title was in the document as well, but a record that fails part of the way, here at Survey,
    // does not reach the root.
    readText(fixture("inline.xml"));
    std::optional<XVASTException> failure =
        failureOfText(vast(inLine("<AdTitle>new</AdTitle><Survey><b>bold</b></Survey>")));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->name(), "INVALIDXMLFOUND");
    std::shared_ptr<XInlineAd> ad = XVASTAd::sharedInstance()->inlineAd;
    ASSERT_TRUE(ad);
    EXPECT_EQ(ad->adTitle, std::nullopt);
    // The list is present and empty here, which differs from the absent list that a successful
    // read gives when there are no creatives.
    ASSERT_TRUE(ad->creativesArray);
    EXPECT_TRUE(ad->creativesArray->empty());
}

// The tag URI is stored on the root before the Wrapper is complete, whereas the record joins the
// list only once it has been read in full. The self-closing Impression fails in between.
TEST_F(VastReader, AFailedWrapperIsNotKeptButItsTagURIIs) {
    std::optional<XVASTException> failure = failureOfText(
        vast("<Ad><Wrapper><VASTAdTagURI>http://next/doc.xml</VASTAdTagURI><Impression/></Wrapper></Ad>"));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason(), "INVALIDXMLFORMAT");
    EXPECT_TRUE(XVASTAd::sharedInstance()->wrapperAd->empty());
    EXPECT_EQ(XVASTAd::sharedInstance()->vastTagURI, "http://next/doc.xml");
}

TEST_F(VastReader, AWrapperWithoutTagURIHasTheEmptyOneAndLeavesTheRootsAlone) {
    readText(vast("<Ad><Wrapper><VASTAdTagURI>http://first/doc.xml</VASTAdTagURI></Wrapper></Ad>"));
    readText(vast("<Ad><Wrapper><AdSystem>second</AdSystem></Wrapper></Ad>"));
    std::shared_ptr<XVASTAd> root = XVASTAd::sharedInstance();
    // Two wrappers, because a second read adds to the list. The new record's own tag URI is an
    // empty text and not nil, and the root keeps the one from the first read.
    ASSERT_EQ(root->wrapperAd->size(), 2u);
    EXPECT_EQ(root->wrapperAd->at(1)->vastTagURI, "");
    EXPECT_EQ(root->wrapperAd->at(1)->adSystem, "second");
    EXPECT_EQ(root->vastTagURI, "http://first/doc.xml");
}

// Each Wrapper record of an Ad is read from that Wrapper and every Wrapper
// after it, the later ones winning.
TEST_F(VastReader, SeveralWrappersInOneAdEachGiveTheRecordOfThemAndTheirFollowers) {
    // Record 0 is built from all three Wrappers. AdSystem goes from A1 to A3, and the tag URI ends
    // as t/2 because the third Wrapper has none to replace it. The lists do not carry over that
    // way: the third Wrapper has no Error and no Creatives, so the error list is empty and the
    // creatives are absent although the second had both.
    const std::string document = vast(
        "<Ad>"
        "<Wrapper><AdSystem>A1</AdSystem><VASTAdTagURI>http://t/1</VASTAdTagURI>"
        "<Impression>http://i/1</Impression></Wrapper>"
        "<Wrapper><VASTAdTagURI>http://t/2</VASTAdTagURI><Error>http://e/2</Error>"
        "<Creatives><Creative id=\"c2\"/></Creatives></Wrapper>"
        "<Wrapper><AdSystem>A3</AdSystem><Impression id=\"i3\">http://i/3</Impression></Wrapper>"
        "</Ad>");
    readText(document);
    std::shared_ptr<XVASTAd> root = XVASTAd::sharedInstance();
    ASSERT_EQ(root->wrapperAd->size(), 3u);
    const VastDump dump = dumpVastRoot(*root);
    const std::pair<const char*, const char*> expected[] = {
        {"wrapperAd[0].adSystem", "A3"},           {"wrapperAd[0].vastTagURI", "http://t/2"},
        {"wrapperAd[0].errorArray", "[0]"},        {"wrapperAd[0].impresssionArray", "[1]"},
        {"wrapperAd[0].impresssionArray[0].url", "http://i/3"}, {"wrapperAd[0].creativesArray", kAbsent},
        {"wrapperAd[1].adSystem", "A3"},           {"wrapperAd[1].vastTagURI", "http://t/2"},
        {"wrapperAd[2].adSystem", "A3"},           {"wrapperAd[2].vastTagURI", ""},
        {"wrapperAd[2].impresssionArray[0].identifier", "i3"}, {"vastTagURI", "http://t/2"},
    };
    for (const auto& [path, value] : expected) EXPECT_EQ(dump.at(path), value) << path;

    // The same records as the wrapper step gives for each element on its own.
    std::shared_ptr<platform::XmlDocument> tree = platform::XmlDocument::parse(document);
    // A root of its own, apart from the shared one, filled by calling the wrapper step on each
    // element in turn. Equal dumps show that the full read gives exactly the records of these
    // single steps.
    XVASTAd literal;
    XVASTXMLParser stepReader;
    for (XVASTElement wrapper = tree->root()->firstChild("Ad")->firstChild("Wrapper"); wrapper;
         wrapper = wrapper->nextSibling("Wrapper")) {
        literal.wrapperAd->push_back(stepReader.parseWrapperXMLData(wrapper));
    }
    // The loop only fills the wrapper list, so the root's tag URI is copied over to keep it from
    // making the dumps differ.
    literal.vastTagURI = root->vastTagURI;
    EXPECT_EQ(dumpVastRoot(literal), dump);
}

TEST_F(VastReader, TheTrackingFlagFollowsTheLastLinearOfTheLastDocumentThatHasOne) {
    const std::string tracked = vast(inLine(creatives(linear(kTracked))));
    const std::string untracked = vast(inLine(creatives(linear("<Duration>1</Duration>"))));
    const std::string withoutLinear = vast(inLine("<AdTitle>no linear</AdTitle>"));

    readText(tracked);
    EXPECT_TRUE(parser_.isTrackingEventValid());
    parser_.parseXMLData(withoutLinear);
    EXPECT_TRUE(parser_.isTrackingEventValid()) << "a document without Linear leaves it";
    parser_.parseXMLData(untracked);
    EXPECT_FALSE(parser_.isTrackingEventValid());
    parser_.parseXMLData(tracked);
    EXPECT_TRUE(parser_.isTrackingEventValid());

    // Within one document the last Linear decides, whatever the earlier ones had.
    readText(vast(inLine(creatives(linear(kTracked) + linear("")))));
    EXPECT_FALSE(parser_.isTrackingEventValid());
    // The flag is false from the read before, so true can only come from this document's second
    // Linear.
    readText(vast(inLine(creatives(linear("") + linear(kTracked)))));
    EXPECT_TRUE(parser_.isTrackingEventValid());
}

// Both Linear elements write into one record, by different rules: the attributes and the media
// files are those of the second, even where it has none, while the tracking list of the first
// survives. The flag looks at the last Linear alone, so it is false although the list still holds
// one event.
TEST_F(VastReader, LinearSiblingsFillOneRecordAndAMissingTrackingListKeepsTheEarlierOne) {
    readText(vast(inLine(creatives("<Creative>"
                                   "<Linear skipOffset=\"00:00:05\"><Duration>1</Duration><Duration>2</Duration>" +
                                   kTracked +
                                   "<MediaFiles><MediaFile>http://m/1</MediaFile></MediaFiles></Linear>"
                                   "<Linear><Duration>3</Duration></Linear>"
                                   "</Creative>"))));
    std::shared_ptr<XLinear> record = firstLinear();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->skipOffset, std::nullopt) << "the second Linear's attributes replace the first's";
    EXPECT_EQ(record->duration, "3");
    ASSERT_TRUE(record->trackingEventsArray);
    EXPECT_EQ(record->trackingEventsArray->size(), 1u);
    EXPECT_FALSE(record->mediaFilesArray) << "the second Linear has no MediaFiles";
    EXPECT_FALSE(parser_.isTrackingEventValid());
}

TEST_F(VastReader, TrackingNamesComeFromTheFirstAttributeWhateverItsName) {
    readText(vast(inLine(creatives(linear("<TrackingEvents>"
                                          "<Tracking>http://t/none</Tracking>"
                                          "<Tracking offset=\"5\" event=\"start\">http://t/offset</Tracking>"
                                          "<Tracking kind=\"complete\">http://t/kind</Tracking>"
                                          "</TrackingEvents>"
                                          "<TrackingEvents><Tracking event=\"skip\">http://t/skip</Tracking>"
                                          "</TrackingEvents>")))));
    std::shared_ptr<XLinear> record = firstLinear();
    ASSERT_TRUE(record && record->trackingEventsArray);
    std::vector<int32_t> codes;
    for (const auto& event : *record->trackingEventsArray) codes.push_back(event->eventType);
    // No attribute gives 0. In the second event the offset comes first, and its value 5 is not an
    // event name, so it gives 0 too. The third is looked up by complete, whatever the attribute is
    // called, and gives 5. The 17 comes from the second TrackingEvents, whose events join the same
    // list.
    EXPECT_EQ(codes, (std::vector<int32_t>{0, 0, 5, 17}));
}

TEST_F(VastReader, AnElementHoldingAnElementWithTagsHasNoTextAndFailsTheRead) {
    // The flag says whether the read fails. A child written with start and end tags costs the
    // element its text, even beside a CDATA section, while a self-closing child does not. An
    // element that is itself self-closing, like the MediaFile here, has no text either.
    const std::pair<const char*, bool> cases[] = {
        {"<CreativeExtensions><CreativeExtension><x>child</x></CreativeExtension></CreativeExtensions>", true},
        {"<CreativeExtensions><CreativeExtension>text<x/></CreativeExtension></CreativeExtensions>", false},
        {"<Linear><Duration><![CDATA[00:00:10]]><x></x></Duration></Linear>", true},
        {"<Linear><MediaFiles><MediaFile/></MediaFiles></Linear>", true},
        {"<Linear><AdParameters><x>ignored</x></AdParameters></Linear>", false},  // visited, never read
    };
    for (const auto& [creativeBody, fails] : cases) {
        SCOPED_TRACE(creativeBody);
        std::optional<XVASTException> failure =
            failureOfText(vast(inLine(creatives(std::string("<Creative>") + creativeBody + "</Creative>"))));
        EXPECT_EQ(failure.has_value(), fails);
        if (failure) {
            EXPECT_EQ(failure->name(), "INVALIDXMLFOUND");
        }
    }
}

TEST_F(VastReader, AbsentAndEmptyListsStayApart) {
    readText(vast(inLine(creatives("<Creative><Linear><MediaFiles/><Icons/><VideoClicks/></Linear>"
                                   "<CreativeExtensions/><CompanionAds/><NonLinearAds/></Creative>"))));
    std::shared_ptr<XCreative> creative = XVASTAd::sharedInstance()->inlineAd->creativesArray->front();
    // Each value asks for a list that is present and empty; testing presence first keeps empty()
    // from being called on an absent one.
    for (bool empty : {creative->linearAds->mediaFilesArray && creative->linearAds->mediaFilesArray->empty(),
                       creative->linearAds->iconsArray && creative->linearAds->iconsArray->empty(),
                       creative->creativeExtensionsArray && creative->creativeExtensionsArray->empty(),
                       creative->companionads && creative->companionads->empty()}) {
        EXPECT_TRUE(empty);
    }
    ASSERT_TRUE(creative->linearAds->videoClicksArray);
    // VideoClicks and NonLinearAds behave differently from the lists above: each element gives one
    // record even when it has no content, so the size is 1 and not 0.
    ASSERT_EQ(creative->linearAds->videoClicksArray->size(), 1u);
    EXPECT_FALSE(creative->linearAds->videoClicksArray->front()->clickTrackingArray);
    ASSERT_TRUE(creative->nonLinearAdsArray);
    EXPECT_EQ(creative->nonLinearAdsArray->size(), 1u);

    readText(vast(inLine(creatives(""))));
    EXPECT_FALSE(XVASTAd::sharedInstance()->inlineAd->creativesArray) << "Creatives without a Creative";
}

// Each VideoClicks gives its own record, and within one the first ClickThrough wins. In a
// Companion it is the other way round: the last StaticResource and the last HTMLResource win, and
// the type a is lost because the last StaticResource has no attribute.
TEST_F(VastReader, RepeatedElementsFollowTheirRule) {
    readText(vast(inLine(creatives(
        "<Creative><Linear>"
        "<VideoClicks><ClickThrough id=\"a\">http://c/a</ClickThrough></VideoClicks>"
        "<VideoClicks><ClickThrough>http://c/b</ClickThrough><ClickThrough>http://c/ignored</ClickThrough>"
        "</VideoClicks>"
        "</Linear>"
        "<CompanionAds><Companion><StaticResource creativeType=\"a\">http://s/a</StaticResource>"
        "<StaticResource>http://s/b</StaticResource><HTMLResource>1</HTMLResource><HTMLResource>2</HTMLResource>"
        "</Companion></CompanionAds></Creative>"))));
    std::shared_ptr<XCreative> creative = XVASTAd::sharedInstance()->inlineAd->creativesArray->front();
    ASSERT_EQ(creative->linearAds->videoClicksArray->size(), 2u);
    EXPECT_EQ(creative->linearAds->videoClicksArray->at(0)->clickThroughIdentifier, "a");
    EXPECT_EQ(creative->linearAds->videoClicksArray->at(1)->clickThroughgURL, "http://c/b");
    std::shared_ptr<XResource> resource = creative->companionads->front()->resource;
    EXPECT_EQ(resource->staticResourceURL, "http://s/b");
    EXPECT_EQ(resource->staticResourceCreativeType, std::nullopt) << "the last StaticResource's attributes";
    EXPECT_EQ(resource->HTMLResourceURL, "2");
}

// An element without attributes gives nil, not an empty dictionary, and so does a missing element.
// References in values are resolved, and of two attributes with the same name the later value
// stays.
TEST_F(VastReader, AttributesBecomeADictionaryOrNone) {
    std::shared_ptr<platform::XmlDocument> tree =
        platform::XmlDocument::parse("<R><A x=\"1\" y=\"&lt;2&gt;\"/><B/><C k=\"first\" k=\"second\"/></R>");
    XVASTElement a = tree->root()->firstChild("A");
    EXPECT_EQ(parser_.parseAttributesData(a), (XVASTAttributes{{"x", "1"}, {"y", "<2>"}}));
    EXPECT_EQ(parser_.parseAttributesData(tree->root()->firstChild("B")), std::nullopt);
    EXPECT_EQ(parser_.parseAttributesData(std::nullopt), std::nullopt);
    std::optional<XVASTAttributes> repeated = parser_.parseAttributesData(tree->root()->firstChild("C"));
    ASSERT_TRUE(repeated);
    EXPECT_EQ(*repeated, (XVASTAttributes{{"k", "second"}}));
}

// The self-closing Survey makes the walk fail. A text read would turn this into INVALIDXMLFOUND,
// but the byte read keeps the name it was raised with, so callers of the two have to expect
// different names.
TEST_F(VastReader, AByteReadPassesAWalkFailureThroughAsRaised) {
    const std::string document = vast(inLine("<AdTitle>kept</AdTitle><Survey/>"));
    std::optional<XVASTException> failure = failureOf([&] { parser_.parseXMLData(document); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->name(), "NSInvalidArgumentException");
    EXPECT_NE(failure->reason(), "INVALIDXMLFORMAT");
    EXPECT_NE(failure->reason(), "INVALIDURL");
    EXPECT_TRUE(XVASTAd::sharedInstance()->inlineAd) << "the empty in-line record stays";
}

// An empty piece between two separators is kept, so ",," gives an empty text and the later
// positions do not shift. The separator may be longer than one character, and a text without it
// comes back as a single piece.
TEST_F(VastReader, SplitsTextAtASeparatorTrimmingBlanks) {
    EXPECT_EQ(parser_.getArraySeparatedByCommasFromString(" a, b ,\tc\t,,d "),
              (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(parser_.getArraySeparatedBy("::", "x :: y"), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(parser_.getArraySeparatedBy(";", "one"), (std::vector<std::string>{"one"}));
}

}  // namespace
}  // namespace brontalzel::test
