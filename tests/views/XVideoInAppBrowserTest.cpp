/*
 * Checks that XVideoInAppBrowser passes what its inner browser reports on to the video view's
 * delegate. The fixture's delegate appends a short word to a list for each callback, so one
 * comparison covers which reports arrived, their order and the error code. The tests call the
 * inner browser's delegate directly, standing in for the browser itself.
 */
#include "views/XVideoInAppBrowser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "delivery/XAdError.h"
#include "vast/XVASTInAppBrowserDelegate.h"
#include "views/ViewsTest.h"
#include "views/XInAppBrowser.h"
#include "views/XInAppBrowserDelegate.h"

namespace brontalzel::test {
namespace {

using Strings = std::vector<std::string>;

class XVideoInAppBrowserTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        reportsTo->XInAppBrowserDidFailLoadWithError = [this](const platform::Error& error) {
            heard.push_back("fail " + std::to_string(error.code));
        };
        reportsTo->XInAppBrowserClose = [this] { heard.push_back("close"); };
        reportsTo->XInAppBrowserWillLeaveApplication = [this] { heard.push_back("leave"); };
    }
    std::shared_ptr<XVASTInAppBrowserDelegate> reportsTo = std::make_shared<XVASTInAppBrowserDelegate>();
    Strings heard;
};

TEST_F(XVideoInAppBrowserTest, TheLibrarysBrowserReportsToTheVideoView) {
    // opener() gives a callable that takes the video view's delegate and returns the browser under
    // a more general type, hence the cast before browser() can be reached.
    const auto made = XVideoInAppBrowser::opener()(reportsTo);
    const auto browser = std::dynamic_pointer_cast<XVideoInAppBrowser>(made);
    ASSERT_TRUE(browser);
    ASSERT_TRUE(browser->browser());
    EXPECT_EQ(browser->viewController(), browser->browser());

    browser->setURL(*platform::Url::parse("http://landing.example/"));
    ASSERT_TRUE(browser->browser()->URL());
    EXPECT_EQ(browser->browser()->URL()->absoluteString(), "http://landing.example/");

    const auto browserDelegate = browser->browser()->delegate();
    ASSERT_TRUE(browserDelegate);
    // Sent in a different order from the one SetUp assigns the callbacks in; the list must follow
    // the calls.
    browserDelegate->XInAppBrowserDidFailLoadWithError(browser->browser().get(),
                                                       makeXAdError(XAdErrorMessage::InvalidURI));
    browserDelegate->XInAppBrowserWillLeaveApplication(browser->browser().get());
    browserDelegate->XInAppBrowserClose(browser->browser().get());
    EXPECT_EQ(heard, (Strings{"fail 1004", "leave", "close"}));
}

TEST_F(XVideoInAppBrowserTest, ReportsAfterTheVideoViewIsGoneReachNoOne) {
    const auto browser = XVideoInAppBrowser::create(reportsTo);
    // Drops the fixture's reference while the browser lives on. The browser must not keep the
    // delegate alive itself, or the close below would still run the callback and add an entry.
    reportsTo.reset();
    const auto browserDelegate = browser->browser()->delegate();
    ASSERT_TRUE(browserDelegate);
    browserDelegate->XInAppBrowserClose(browser->browser().get());
    EXPECT_TRUE(heard.empty());
}

}  // namespace
}  // namespace brontalzel::test
