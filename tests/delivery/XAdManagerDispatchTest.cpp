/*
 * Feeds finished answer records to the ad manager and checks which renderer call, view changes,
 * delegate report and impression come out. Most of it is a table: each row describes an answer and
 * the state it meets, and run builds a manager for the row, dispatches the record and compares all
 * the recordings. The remaining tests cover what a single row cannot show, such as memory between
 * answers, the log lines, and answers that come without a record, a view or the right
 * communicator.
 */
#include "delivery/XAdManagerTest.h"

#include <optional>
#include <string>
#include <vector>

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

// The blank after "<VAST" matters: a text starting "<VAST>" is not taken for a video.
constexpr const char* kVast = "<VAST version=\"2.0\"><Ad id=\"1\"></Ad></VAST>";
// Travels as the ad's text; its three attributes come back in the mediation report as "p1 320x50".
constexpr const char* kMarker = "<ClientSideMediation placementId=\"p1\" width=\"320\" height=\"50\"/>";
// The address given to the record of a redirected answer; an image answer is then handed to the
// renderer under this address, as it has no file URL.
constexpr const char* kTargetUrl = "http://ads.example/redirect/target.png";

// One answer and the state it meets, and what the manager must do with it.
// An absent member reads "(null)" in the record, as the reader makes it.
struct DispatchCase {
    // Shown by the trace when a row fails, since all rows share the same check lines. Rows use
    // designated initialisers, which must follow the declaration order, so moving a member breaks
    // the rows that name it.
    const char* name;
    // Input.
    bool rtb = false;
    // A 302 takes the redirect road even when the ad's type is not "redirect"; the type alone, in
    // any letter case, does so as well.
    int status = 200;
    std::optional<std::string> adType = std::nullopt;
    std::optional<std::string> text = std::nullopt;
    std::optional<std::string> fileUrl = std::nullopt;
    // The type of the body, separate from the ad type inside the JSON. It decides redirected
    // answers; nullopt stands for an answer that has none.
    std::optional<std::string> mimeType = "application/json";
    std::optional<std::string> content = std::nullopt;  // the body; the JSON when not given
    // Marks the answer as belonging to the load's redirect request. A further redirect in such an
    // answer ends the load instead of being followed.
    bool redirected = false;
    bool instream = false;
    bool interstitial = false;
    bool impUrl = true;  // the answer carries an "ImpUrl"
    bool hostPlayer = true;  // the host handed its movie player to the view
    // A bit set of the delegate operations that exist. Rows drop bits to reach the fallbacks:
    // without the empty-ad operation a failure is reported, and without the failure operation
    // nothing is.
    unsigned implemented = kImplementsAll;
    // Expected. In reports, "{imp}" stands for the impression URL.
    Strings handOffs = {};
    // Compared in order and with repeats, so setting the same thing twice has to be listed twice.
    Strings viewEvents = {};
    Strings reports = {};
    // When false, the delegate's relay list must be empty, so any relayed call fails the row.
    bool refresh = false;  // the delegate is asked for its refresh decision
    // Says whether the impression goes out during the dispatch itself. The rows that hand over
    // HTML leave it false, while images and videos outside instream slots set it.
    bool impression = false;
};

// One link around one image named empty.gif is how the server says it has no ad. With a second
// link in the text it counts as ordinary HTML and is shown.
constexpr const char* kEmptyMarker =
    "<A HREF=\"http://ads.example/c\"><IMG SRC=\"http://ads.example/default/empty.gif\" border=0></A>";
constexpr const char* kEmptyMarkerFailure = "fail com.BrontalZel.BrontalZelSDK 1002 empty.gif file response received.";
// Appended straight after the ad's own markup, so the leading blank is part of the expected text.
// It appears only when the answer carried an impression URL.
const std::string kPixel = " <img src=\"{imp}\" width=\"1\" height=\"1\" alt=\"\" />";
// What an HTML hand-off asks of the view after the dispatcher's own asks.
const Strings kAfterRedirectSubType = {"orientation", "foreground", "foreground", "orientation"};

// withSubType(7, {"orientation", "foreground"}) gives "subType 7", "orientation", "foreground".
Strings withSubType(int subType, const Strings& after) {
    Strings events = {"subType " + std::to_string(subType)};
    events.insert(events.end(), after.begin(), after.end());
    return events;
}

// The sub-type numbers follow the kind of ad and the slot. In a banner, 1 is an image, 2 HTML, 5 a
// video, 6 a redirected image and 7 redirected HTML; in an interstitial, 3 is HTML, 4 a video and
// 8 redirected content of either kind.
const std::vector<DispatchCase>& dispatchCases() {
    // Built on the first call, from inside a running test, when the namespace-level strings it
    // copies have already been constructed. The order of rows carries no meaning, because each one
    // gets its own manager.
    static const std::vector<DispatchCase> cases = {
        // Real-time bidding.
        {.name = "RtbWithoutAdTypeIsEmpty", .rtb = true, .reports = {"empty"}, .impression = true},
        {.name = "RtbWithoutAdTypeAndNoEmptyOperationFails",
         .rtb = true,
         .implemented = kImplementsFailure,
         .reports = {kNoAdsFromServer}},
        {.name = "RtbXmlGoesToVideo", .rtb = true, .adType = "text/xml", .text = kVast,
         .handOffs = {std::string("vast ") + kVast}, .viewEvents = {"subType 5"}, .impression = true},
        {.name = "RtbXmlCountsAsHandledEvenWhenNothingStarts",
         .rtb = true,
         .adType = "text/xml",
         .text = kMarker,
         .implemented = kImplementsEmptyAd | kImplementsFailure,
         .impression = true},
        {.name = "RtbTextIsHtmlWhateverTheType",
         .rtb = true,
         .adType = "application/x-bid",
         .text = "<b>bid</b>",
         .handOffs = {"html <b>bid</b>"},
         .viewEvents = {"subType 2", "orientation", "foreground", "foreground", "orientation"},
         .refresh = true},
        {.name = "RtbTextInInterstitial",
         .rtb = true,
         .adType = "text/html",
         .text = "<b>bid</b>",
         .interstitial = true,
         .handOffs = {"html <b>bid</b>"},
         .viewEvents = {"subType 3", "foreground", "orientation"},
         .refresh = true},
        {.name = "RtbEmptyMarkerIsNoAd", .rtb = true, .adType = "text/html", .text = kEmptyMarker,
         .viewEvents = {"subType 2", "orientation", "foreground"}, .reports = {kEmptyMarkerFailure}},
        {.name = "RtbWithoutTextHasNoAd", .rtb = true, .adType = "text/html", .reports = {kNoAdsFromServer}},
        {.name = "RtbInstreamGoesToTheHostWithItsPixel",
         .rtb = true,
         .adType = "text/html",
         .text = "<b>bid</b>",
         .instream = true,
         .viewEvents = {"subType 2", "orientation", "foreground"},
         .reports = {"instream <b>bid</b>" + kPixel}},

        // Ordinary answers.
        {.name = "HtmlWaitsForRenderPermission", .adType = "text/html", .text = "<p>ad</p>",
         .handOffs = {"html <p>ad</p>"}, .viewEvents = {"subType 2", "foreground", "orientation"}, .refresh = true},
        {.name = "HtmlInInterstitial", .adType = "text/html", .text = "<p>ad</p>", .interstitial = true,
         .handOffs = {"html <p>ad</p>"}, .viewEvents = {"subType 3", "foreground", "orientation"}, .refresh = true},
        {.name = "EmptyMarkerIsNoAdWithoutImpression", .adType = "text/html", .text = kEmptyMarker,
         .reports = {kEmptyMarkerFailure}},
        {.name = "EmptyMarkerWithoutFailureOperationIsSilent",
         .adType = "text/html",
         .text = kEmptyMarker,
         .implemented = kImplementsEmptyAd | kImplementsRelays},
        {.name = "TwoLinksAreNoEmptyMarker",
         .adType = "text/html",
         .text = std::string(kEmptyMarker) + "<a href=\"x\">x</a>",
         .handOffs = {"html " + std::string(kEmptyMarker) + "<a href=\"x\">x</a>"},
         .viewEvents = {"subType 2", "foreground", "orientation"},
         .refresh = true},
        {.name = "HtmlTypeIsExact", .adType = "text/HTML", .text = "<p>ad</p>", .reports = {kNoAdsFromServer}},
        {.name = "HtmlWithFileUrlGetsItAsBase",
         .adType = "text/html",
         .text = "<p>ad</p>",
         .fileUrl = "http://cdn.example/page dir/",
         .handOffs = {"html <p>ad</p> base http://cdn.example/page%20dir/"},
         .viewEvents = {"subType 2", "foreground", "orientation"},
         .refresh = true},
        {.name = "ImageFiresAtHandOff",
         .adType = "image/png",
         .fileUrl = "http://cdn.example/b.png",
         .handOffs = {"image http://cdn.example/b.png"},
         .viewEvents = {"subType 1", "foreground", "orientation", "foreground", "orientation"},
         .refresh = true,
         .impression = true},
        {.name = "ImageTypeIsCaseSensitive", .adType = "IMAGE/png", .fileUrl = "http://cdn.example/b.png",
         .reports = {kNoAdsFromServer}},
        {.name = "VastTextWithoutType", .text = kVast, .handOffs = {std::string("vast ") + kVast},
         .viewEvents = {"subType 5"}, .impression = true},
        {.name = "VastInInterstitial", .adType = "text/xml", .text = kVast, .interstitial = true,
         .handOffs = {std::string("vast ") + kVast}, .viewEvents = {"subType 4"}, .impression = true},
        {.name = "VastNeedsTheBlank", .text = "<VAST></VAST>", .reports = {kNoAdsFromServer}},
        // A banner plays a video only in the host's player: without one the
        // ad cannot be shown, is not counted, and the slot stays a banner.
        {.name = "VastInBannerWithoutHostPlayerHasNoAd", .adType = "text/xml", .text = kVast, .hostPlayer = false,
         .reports = {kNoAdsFromServer}},
        {.name = "VastInInterstitialNeedsNoHostPlayer", .adType = "text/xml", .text = kVast, .interstitial = true,
         .hostPlayer = false, .handOffs = {std::string("vast ") + kVast}, .viewEvents = {"subType 4"},
         .impression = true},
        {.name = "UnknownTypeHasNoAd", .adType = "application/pdf", .text = "x", .reports = {kNoAdsFromServer}},
        {.name = "NoAdWithoutFailureOperationIsSilent",
         .adType = "application/pdf",
         .implemented = kImplementsEmptyAd},
        {.name = "MarkerStartsMediation", .adType = "text/html", .text = kMarker,
         .reports = {"mediation p1 320x50 mandate"}},
        {.name = "MarkerWithoutMediationOperationShowsNothing",
         .adType = "text/html",
         .text = kMarker,
         .implemented = kImplementsEmptyAd | kImplementsFailure,
         .reports = {kNoAdsFromServer}},
        {.name = "InstreamVastGoesToTheHost", .text = kVast, .instream = true,
         .reports = {std::string("instream ") + kVast + kPixel}},
        {.name = "InstreamHtmlWithoutImpressionIsUnchanged", .adType = "text/html", .text = "<p>i</p>",
         .instream = true, .impUrl = false, .reports = {"instream <p>i</p>"}},
        {.name = "InstreamWithoutInstreamOperationIsSilent",
         .adType = "text/html",
         .text = "<p>i</p>",
         .instream = true,
         .implemented = kImplementsAll & ~kImplementsInstream},
        {.name = "InstreamImageFiresNothing",
         .adType = "image/gif",
         .fileUrl = "http://cdn.example/b.gif",
         .instream = true,
         .handOffs = {"image http://cdn.example/b.gif"},
         .viewEvents = {"subType 1", "foreground", "orientation", "foreground", "orientation"},
         .refresh = true},
        {.name = "InstreamWithoutAdIsSilent", .adType = "application/pdf", .instream = true},

        // A first answer that is a redirect without a file URL.
        {.name = "Status302WithText", .status = 302, .adType = "text/html", .text = "<p>r</p>",
         .handOffs = {"html <p>r</p>"}, .viewEvents = withSubType(7, kAfterRedirectSubType), .refresh = true},
        {.name = "RedirectTypeAnyCaseWithTextInInterstitial",
         .adType = "ReDiReCt",
         .text = "<p>r</p>",
         .interstitial = true,
         .handOffs = {"html <p>r</p>"},
         .viewEvents = {"subType 8", "foreground", "orientation"},
         .refresh = true},
        {.name = "Status302Image",
         .status = 302,
         .mimeType = "image/gif",
         .handOffs = {std::string("image ") + "http://ads.example/sdk/p/@1"},
         .viewEvents = {"subType 6", "orientation", "foreground"},
         .refresh = true,
         .impression = true},
        {.name = "Status302HtmlBody", .status = 302, .mimeType = "text/html", .content = "<p>body</p>",
         .handOffs = {"html <p>body</p>"}, .viewEvents = withSubType(7, kAfterRedirectSubType), .refresh = true},
        // A redirect that shows nothing is reported empty and fires no impression.
        {.name = "Status302EmptyBodyIsEmpty", .status = 302, .mimeType = "text/html", .content = "",
         .reports = {"empty"}},
        {.name = "Status302EmptyBodyWithoutEmptyOperationFails",
         .status = 302,
         .mimeType = "text/html",
         .content = "",
         .implemented = kImplementsFailure,
         .reports = {kNoAdsFromServer}},
        {.name = "Status302OtherMimeHasNoAd", .status = 302, .mimeType = "application/json",
         .reports = {kNoAdsFromServer}},
        {.name = "Status302WithoutMimeHasNoAd", .status = 302, .mimeType = std::nullopt,
         .reports = {kNoAdsFromServer}},

        // The answer to the load's redirect request.
        {.name = "RedirectedImage",
         .mimeType = "image/png",
         .content = "PNG",
         .redirected = true,
         .handOffs = {std::string("image ") + kTargetUrl},
         .viewEvents = {"subType 6", "orientation", "foreground"},
         .refresh = true,
         .impression = true},
        {.name = "RedirectedImageInInterstitial",
         .mimeType = "image/png",
         .content = "PNG",
         .redirected = true,
         .interstitial = true,
         .handOffs = {std::string("image ") + kTargetUrl},
         .viewEvents = {"subType 8"},
         .refresh = true,
         .impression = true},
        {.name = "RedirectedHtml", .mimeType = "text/html", .content = "<p>t</p>", .redirected = true,
         .handOffs = {"html <p>t</p>"}, .viewEvents = withSubType(7, kAfterRedirectSubType), .refresh = true},
        {.name = "RedirectedEmptyHtmlIsEmpty", .mimeType = "text/html", .content = "", .redirected = true,
         .reports = {"empty"}},
        {.name = "RedirectedUnknownMimeIsEmpty", .mimeType = "application/pdf", .content = "%PDF",
         .redirected = true, .reports = {"empty"}},
        {.name = "RedirectedWithoutMimeIsClassified",
         .adType = "text/html",
         .text = "<p>j</p>",
         .mimeType = std::nullopt,
         .redirected = true,
         .handOffs = {"html <p>j</p>"},
         .viewEvents = {"subType 2", "foreground", "orientation"},
         .refresh = true},
        {.name = "FurtherRedirectEndsTheLoad",
         .adType = "redirect",
         .fileUrl = "http://ads.example/again",
         .redirected = true,
         .reports = {kNoAdsFromServer}},
        {.name = "FurtherRedirectInInstreamSlotIsSilent",
         .adType = "redirect",
         .fileUrl = "http://ads.example/again",
         .redirected = true,
         .instream = true},
    };
    return cases;
}

class XAdManagerDispatchTest : public XAdManagerTest {
protected:
    // Builds the body from the row. Options without a value are left out altogether rather than
    // written as null, because the two read differently in the record: "(null)" against "<null>".
    // The click URL is present in every row.
    std::string json(const DispatchCase& row) const {
        nlohmann::json ad = {{"ClkUrl", "http://ads.example/click"}};
        if (row.impUrl) ad["ImpUrl"] = impressionUrl();
        if (row.adType) ad["AdType"] = *row.adType;
        if (row.text) ad["Text"] = *row.text;
        if (row.fileUrl) ad["FileUrl"] = *row.fileUrl;
        // The inner braces wrap the ad in a one-element array before the whole is turned into
        // text.
        return nlohmann::json{{"Ad", {ad}}}.dump();
    }

    // Each row starts from a new manager. A reused one would carry over the file URL of an earlier
    // answer as the base of later HTML, and the recordings of several rows would add up.
    void run(const DispatchCase& row) {
        makeManager(row.implemented);
        // The view, its slot and the redirect mark are set after the manager is made and before
        // the dispatch, which is when they take effect.
        view_->type = row.interstitial ? XMobileAdTypeInterstitial : XMobileAdTypeBanner;
        view_->slot->RTBRequired = row.rtb;
        view_->slot->instreamHTMLAd = row.instream;
        manager().setIsRequestRedirected(row.redirected);
        // Takes away the player the manager otherwise has, so that a banner has nowhere to play a
        // video.
        if (!row.hostPlayer) manager().setMoviePlayerInstance(nullptr);
        // Drops requests made during the setup, because the last check counts every request and
        // not just impressions.
        server_.clearLog();

        // The record's fields stand for what the load carries (for the answer
        // to a redirect request, the first answer's click and impression).
        dispatch(record(json(row), row.status, row.mimeType, row.content,
                        row.redirected ? kTargetUrl : "http://ads.example/sdk/p/@1"));

        Strings reports;
        // The impression URL comes from the fixture at run time, so the static table can only hold
        // the mark "{imp}" in its place.
        for (const std::string& report : row.reports) reports.push_back(platform::replaceAll(report, "{imp}", impressionUrl()));
        EXPECT_EQ(renderer_->handOffs, row.handOffs);
        EXPECT_EQ(view_->events, row.viewEvents);
        EXPECT_EQ(delegate_->reports, reports);
        EXPECT_EQ(delegate_->relays, row.refresh ? Strings{"refreshAd"} : Strings{});
        EXPECT_EQ(impressionsFired(), row.impression ? 1u : 0u);
        // Together with the line above it: if one impression was fired and one request arrived, no
        // click, redirect or second load was sent.
        EXPECT_EQ(server_.requestCount(), row.impression ? 1u : 0u) << "nothing but the impression is sent";
    }
};

// The checks in run do not stop at a failure, so one broken row does not hide the rows after it.
TEST_F(XAdManagerDispatchTest, EachAnswerMeetsItsRendererReportAndImpression) {
    for (const DispatchCase& row : dispatchCases()) {
        SCOPED_TRACE(row.name);
        run(row);
    }
}

TEST_F(XAdManagerDispatchTest, BaseUrlStaysFromTheLastAnswerThatCarriedOne) {
    // All three answers go to the same manager. The second has no file URL and the third carries
    // the null text in capitals; neither replaces the address kept from the first.
    dispatch(record(R"({"Ad":[{"AdType":"text/html","Text":"a","FileUrl":"http://cdn.example/one/"}]})"));
    dispatch(record(R"({"Ad":[{"AdType":"text/html","Text":"b"}]})"));
    // The raw string needs its own delimiter, because the value "(NULL)" contains a closing
    // bracket followed by a quotation mark, which would end a plain one.
    dispatch(record(R"json({"Ad":[{"AdType":"text/html","Text":"c","FileUrl":"(NULL)"}]})json"));
    EXPECT_EQ(renderer_->handOffs, (Strings{"html a base http://cdn.example/one/", "html b base http://cdn.example/one/",
                                            "html c base http://cdn.example/one/"}));
}

TEST_F(XAdManagerDispatchTest, ImpressionNeedsAUrlAndNeverSendsTheNullText) {
    struct Case {
        const char* name;
        const char* impUrlMember;  // JSON text of the member, or nullptr for none
        bool sent;
    };
    // The last row's "IMP" is a mark that the loop swaps for the test server's impression URL,
    // which is not a constant.
    const Case cases[] = {
        {"Missing", nullptr, false},
        {"JsonNull", "null", false},
        {"NotAUrl", "\"not a url\"", false},
        // An empty text forms no URL: no request is even tried.
        {"Empty", "\"\"", false},
        {"Url", "\"IMP\"", true},
    };
    // The tracker's refusal is a debug entry and would not be written with the switch off.
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the requests and the log start empty for each case, so a finding cannot stem from
        // the case before.
        server_.clearLog();
        platform::LogSink::clear();
        std::string member;
        if (c.impUrlMember) {
            const std::string value = std::string(c.impUrlMember) == "\"IMP\"" ? "\"" + impressionUrl() + "\"" : c.impUrlMember;
            member = ",\"ImpUrl\":" + value;
        }
        // An image is used because its impression goes out at the hand-off, within the dispatch;
        // HTML would not fire one here.
        dispatch(record("{\"Ad\":[{\"AdType\":\"image/png\",\"FileUrl\":\"http://cdn.example/b.png\"" + member + "}]}"));
        EXPECT_EQ(impressionsFired(), c.sent ? 1u : 0u);
        // A missing member reads "(null)", which reaches the tracker and is
        // declined there.
        EXPECT_EQ(hasDebugText("Unable to track as URL is not found"), c.impUrlMember == nullptr);
        // A URL that cannot be formed must be dropped before sending, not sent and then logged as
        // failed.
        for (const std::string& line : systemLines()) EXPECT_EQ(line.find("could not be sent"), std::string::npos);
    }
}

// The log is cleared after each answer, so each list holds the complete lines of one road in their
// order. The first two lines tell of the arrival and of whether it is a redirect; the rest name
// the outcome.
TEST_F(XAdManagerDispatchTest, SystemLogTellsTheRoadOfEachAnswer) {
    dispatch(record(R"({"Ad":[{"AdType":"image/png","FileUrl":"http://cdn.example/b.png"}]})"));
    EXPECT_EQ(systemLines(), (Strings{"Received async response from server", "\n\nRequest is Normal",
                                      "\n\nImage Ad", "\n\nAd is displayed successfully"}));
    platform::LogSink::clear();

    dispatch(record(R"({"Ad":[{"AdType":"application/pdf"}]})"));
    EXPECT_EQ(systemLines(), (Strings{"Received async response from server", "\n\nRequest is Normal",
                                      "\n\nZel: No ads available from Server"}));
    platform::LogSink::clear();

    // No JSON, status 302 and an empty text body: a redirect that shows nothing, logged as an
    // empty ad rather than as a missing one.
    dispatch(record(std::nullopt, 302, "text/plain", ""));
    EXPECT_EQ(systemLines(), (Strings{"Received async response from server", "\n\nRequest is redirected",
                                      "\n\nRedirect: Empty Ad"}));
    platform::LogSink::clear();

    // The same video text is sent twice, first with the instream flag and then without. With it
    // the manager stops after passing the text to the host, so no line tells of a displayed ad.
    view_->slot->instreamHTMLAd = true;
    // The tripled backslash leaves an escaped quotation mark in the JSON, which the parser turns
    // into a plain one inside the video text.
    dispatch(record(std::string("{\"Ad\":[{\"Text\":\"") + "<VAST version=\\\"3.0\\\"></VAST>" + "\"}]}"));
    EXPECT_EQ(systemLines(), (Strings{"Received async response from server", "\n\nRequest is Normal",
                                      "ZelSDK: Instream HTML Ad Request detected. Terminating SDK Flow."}));
    platform::LogSink::clear();

    view_->slot->instreamHTMLAd = false;
    dispatch(record(std::string("{\"Ad\":[{\"Text\":\"") + "<VAST version=\\\"3.0\\\"></VAST>" + "\"}]}"));
    EXPECT_EQ(systemLines(), (Strings{"Received async response from server", "\n\nRequest is Normal", "\n\nVAST Ad",
                                      "\n\nAd is displayed successfully"}));
    platform::LogSink::clear();

    // The kind is written, and told, only once.
    view_->subType = XMobileAdSubTypeNone;
    view_->type = XMobileAdTypeInterstitial;
    dispatch(record(R"({"Ad":[{"AdType":"text/html","Text":"<p>a</p>"}]})"));
    // Meets a view whose sub-type the first answer has already set, so the "Rich Media Ad" line
    // does not appear again.
    dispatch(record(R"({"Ad":[{"AdType":"text/html","Text":"<p>b</p>"}]})"));
    EXPECT_EQ(systemLines(), (Strings{"Received async response from server", "\n\nRequest is Normal",
                                      "Rich Media Ad - Interstitial", "Received async response from server",
                                      "\n\nRequest is Normal"}));
    platform::LogSink::clear();
    // Back to no sub-type, so that the kind is told once more, this time for a banner.
    view_->subType = XMobileAdSubTypeNone;
    view_->type = XMobileAdTypeBanner;
    dispatch(record(R"({"Ad":[{"AdType":"text/html","Text":"<p>c</p>"}]})"));
    EXPECT_TRUE(hasSystemLine("Rich Media Ad - Banner"));
}

TEST_F(XAdManagerDispatchTest, WithoutARecordThereIsNoAd) {
    // A null record takes the ordinary way out: one failure report to the delegate and nothing for
    // the renderer.
    dispatch(nullptr);
    EXPECT_EQ(delegate_->reports, Strings{kNoAdsFromServer});
    EXPECT_TRUE(renderer_->handOffs.empty());
}

TEST_F(XAdManagerDispatchTest, AnswerOfAnotherCommunicatorIsNotClassified) {
    std::shared_ptr<XServerCommunicator> stranger = XServerCommunicator::create({});
    // The HTML would be shown had it come from the manager's own communicator. The sender alone
    // makes the difference, and the delegate still gets a report.
    manager().serverCommunicatorDidReceiveAdInfo(stranger.get(),
                                                 record(R"({"Ad":[{"AdType":"text/html","Text":"x"}]})"));
    EXPECT_TRUE(renderer_->handOffs.empty());
    EXPECT_EQ(delegate_->reports, Strings{kNoAdsFromServer});
}

TEST_F(XAdManagerDispatchTest, LaterEmptyAnswerOnTheSameManagerStillHasNoAd) {
    dispatch(record(R"({"Ad":[{"AdType":"text/html","Text":"<p>ad</p>"}]})"));
    // The empty ad object is a usable ad whose members all read "(null)". The success before it
    // must not make this answer count as one.
    dispatch(record(R"({"Ad":[{}]})"));
    EXPECT_EQ(delegate_->reports, Strings{kNoAdsFromServer});
}

TEST_F(XAdManagerDispatchTest, RealTimeBiddingIsReadFromTheViewsCurrentSlot) {
    // The manager keeps the slot it was given; the host then gives the view
    // another one that asks for bidding.
    view_->slot = XAdSlotConfiguration::create();
    view_->slot->RTBRequired = true;
    // Without an ad type, the bidding road reports an empty ad while the ordinary road reports a
    // failure, so the report shows which slot was read.
    dispatch(record(R"({"Ad":[{"Text":"<p>bid</p>"}]})"));
    EXPECT_EQ(delegate_->reports, Strings{"empty"});
}

TEST_F(XAdManagerDispatchTest, WithoutAViewTheAnswerIsStillHandled) {
    view_.reset();  // the manager goes with its view; make one that has none
    // Replaced once the view and its manager are gone, so the reports checked below can come only
    // from the manager made next.
    delegate_ = std::make_unique<RecordingManagerDelegate>();
    std::shared_ptr<XAdManager> orphan = XAdManager::create(delegate_->protocol);
    orphan->setRenderer(renderer_);
    // The manager's own communicator is passed as the sender, since an answer from any other is
    // not classified.
    orphan->serverCommunicatorDidReceiveAdInfo(
        orphan->serverCommunicator().get(), record(R"({"Ad":[{"AdType":"image/png","FileUrl":"http://cdn.example/b.png"}]})"));
    EXPECT_EQ(renderer_->handOffs, Strings{"image http://cdn.example/b.png"});
    // Having no view is not treated as a failure: the image still reaches the renderer and the
    // delegate hears nothing.
    EXPECT_TRUE(delegate_->reports.empty());
}

}  // namespace
}  // namespace brontalzel::test
