// Reading a wrapper's document from its URL: a bounded GET over http or https,
// whose body, whatever the status, is the document.

#include <string>

#include "support/LoopbackServer.h"
#include "vast/VastTest.h"

namespace brontalzel::test {
namespace {

class VastUrlRead : public VastTest {
protected:
    std::optional<XVASTException> failureOfUrl(const XVASTText& url) {
        return failureOf([&] { parser_.loadXMLContentFromURL(url); });
    }

    // False when no failure was raised, so a read that wrongly succeeds fails the expectation too.
    static bool isInvalidURL(const std::optional<XVASTException>& failure) {
        return failure && failure->name() == "INVALIDURL" && failure->reason() == "INVALIDURL";
    }

    // The framework builds a new fixture object per test, so the scripted answers and the request
    // count start afresh.
    LoopbackServer server_;
    XVASTXMLParser parser_;
};

TEST_F(VastUrlRead, TextsThatAreNoHttpURLGiveNoDocument) {
    // Points at a fixture that exists, so a refusal comes from the scheme and not from a missing
    // file.
    const std::string file = platform::Url::fileUrl(fixturePath("inline.xml").string()).absoluteString();
    const XVASTText urls[] = {
        std::nullopt,
        "",
        "vast/inline.xml",                              // relative
        server_.url("/vast/in line.xml"),               // a space forms no URL
        file,                                           // a local file is not fetched
        "ftp://127.0.0.1/vast/inline.xml",
        "data:text/xml,<VAST><Ad><InLine/></Ad></VAST>",
    };
    for (const XVASTText& url : urls) {
        SCOPED_TRACE(url.value_or("(nil)"));
        EXPECT_TRUE(isInvalidURL(failureOfUrl(url)));
        EXPECT_FALSE(XVASTAd::sharedInstance()->inlineAd);
    }
    // The URL with a space names this server, so a count of zero shows it was turned down before
    // any request went out.
    EXPECT_EQ(server_.requestCount(), 0u);
}

TEST_F(VastUrlRead, FetchesWithAGetAndFollowsRedirects) {
    server_.answer("/vast/inline.xml", ScriptedAnswer::text(fixture("inline.xml")));
    server_.answer("/moved", ScriptedAnswer::redirect("/vast/inline.xml"));
    parser_.loadXMLContentFromURL(server_.url("/moved"));
    ASSERT_TRUE(XVASTAd::sharedInstance()->inlineAd);
    EXPECT_EQ(XVASTAd::sharedInstance()->inlineAd->adTitle, "Summer sale");
    // One request at the target shows that the redirect was followed once, and makes front() below
    // valid.
    ASSERT_EQ(server_.requestsTo("/vast/inline.xml").size(), 1u);
    EXPECT_EQ(server_.requestsTo("/vast/inline.xml").front().method, "GET");
}

TEST_F(VastUrlRead, TheBodyIsTheDocumentWhateverTheStatus) {
    server_.answer("/gone", ScriptedAnswer::text(fixture("impression-empty.xml"), 404));
    parser_.loadXMLContentFromURL(server_.url("/gone"));
    EXPECT_TRUE(XVASTAd::sharedInstance()->inlineAd);
    // The status alone isn't what fails here: the same 404 with a body was read above, but an
    // empty body holds no document.
    EXPECT_TRUE(isInvalidURL(failureOfUrl(server_.url("/unscripted"))));  // 404 with an empty body
}

TEST_F(VastUrlRead, ABodyOverOneMebibyteIsRefused) {
    const std::string document = fixture("inline.xml");
    const size_t cap = XVASTXMLParser::kURLReadMaxBodyBytes;
    // Pins the limit at 1048576 bytes, so that a change to the constant shows up here.
    ASSERT_EQ(cap, 1024u * 1024u);
    // White space after the root element pads the document to the size wanted.
    server_.answer("/at-cap", ScriptedAnswer::text(document + std::string(cap - document.size(), ' ')));
    // One byte more than the answer above. A document of 1000 bytes would get 1047576 spaces to
    // reach the limit and 1047577 to pass it. The fixture must be smaller than the limit, or the
    // unsigned subtraction would wrap.
    server_.answer("/over-cap", ScriptedAnswer::text(document + std::string(cap - document.size() + 1, ' ')));

    parser_.loadXMLContentFromURL(server_.url("/at-cap"));
    EXPECT_TRUE(XVASTAd::sharedInstance()->inlineAd);

    // The read at the limit left an inline ad in the root; without this reset the last check would
    // find it.
    XVASTAd::resetInstance();
    EXPECT_TRUE(isInvalidURL(failureOfUrl(server_.url("/over-cap"))));
    EXPECT_FALSE(XVASTAd::sharedInstance()->inlineAd);
}

TEST_F(VastUrlRead, AFileIsReadWhole) {
    parser_.loadXMLContentFromFile(fixturePath("inline.xml").string());
    EXPECT_TRUE(XVASTAd::sharedInstance()->inlineAd);
    // A null path, a folder and a file that doesn't exist raise the same failure as an unusable
    // URL.
    for (const XVASTText& path : {XVASTText(), XVASTText(temporaryFolder().string()),
                                  XVASTText((temporaryFolder() / "absent.xml").string())}) {
        EXPECT_TRUE(isInvalidURL(failureOf([&] { parser_.loadXMLContentFromFile(path); })));
    }
}

}  // namespace
}  // namespace brontalzel::test
