/*
 * Checks how the browser's settings turn into a toolbar: which of five numbered buttons exist,
 * which image each carries, where the bar and the web view lie, and how the bar's look spreads to
 * other toolbars. The settings are read when the browser's view is set up, so tests change them
 * before openBrowser() and inspect the result after it. The visibility and publisher image rules
 * are also tested on browsers without a view, which are given a configuration directly. The
 * built-in PNG arrays serve as the reference for the pixels, and some are written out as host
 * images.
 */
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Color.h"
#include "platform/ui/Device.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/ToolbarAppearance.h"
#include "platform/ui/WebView.h"
#include "views/XInAppBrowserImages.h"
#include "views/XInAppBrowserTest.h"

namespace brontalzel {
namespace {

using platform::Rect;
using Items = std::vector<std::shared_ptr<platform::BarButtonItem>>;

// The bytes point into the built-in arrays and are not owned. The name labels failures.
struct BuiltInPng {
    const char* name;
    const unsigned char* bytes;
    unsigned int length;
};

// The order is that of the button numbers: 0 stop, 1 back, 2 forward, 3 reload, 4 action. Tests
// index the result by number, so a changed order would compare buttons with the wrong pictures.
std::array<BuiltInPng, 5> builtInPngs() {
    return {{
        {"stop", XInAppBrowserStopButtonImage_png, XInAppBrowserStopButtonImage_png_len},
        {"back", XInAppBrowserBackButtonImage_png, XInAppBrowserBackButtonImage_png_len},
        {"forward", XInAppBrowserForwardButtonImage_png, XInAppBrowserForwardButtonImage_png_len},
        {"reload", XInAppBrowserReloadButtonImage_png, XInAppBrowserReloadButtonImage_png_len},
        {"action", XInAppBrowserActionButtonImage_png, XInAppBrowserActionButtonImage_png_len},
    }};
}

std::shared_ptr<platform::Image> decoded(const BuiltInPng& png) {
    return platform::Image::fromData(png.bytes, png.length);
}

TEST(XInAppBrowserImagesTest, EachIsA48By48RgbaPngOfABlueGlyphOnTransparency) {
    for (const BuiltInPng& png : builtInPngs()) {
        SCOPED_TRACE(png.name);
        // The signature takes 8 bytes and the whole IHDR chunk 25, together 33. Stopping here on a
        // shorter array keeps the fixed offsets below within bounds.
        ASSERT_GT(png.length, 33u);
        // IHDR: bit depth 8, colour type 6 (RGBA), not interlaced.
        EXPECT_EQ(png.bytes[24], 8);
        EXPECT_EQ(png.bytes[25], 6);
        EXPECT_EQ(png.bytes[28], 0);
        const auto image = decoded(png);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), 48);
        EXPECT_EQ(image->pixelHeight(), 48);
        const std::vector<uint8_t>& rgba = image->rgba();
        // Pixels are four bytes each, red, green, blue and alpha, so index 3 is the alpha of the
        // first pixel.
        EXPECT_EQ(rgba[3], 0) << "the top-left corner is transparent";
        size_t solidBlue = 0;
        // The i + 3 bound keeps the last read inside the vector. Fully opaque pixels of the exact
        // blue are counted, so softened edges do not add to the total; more than 40 of the 48 x 48
        // = 2304 pixels must match.
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            if (rgba[i] == 0 && rgba[i + 1] == 122 && rgba[i + 2] == 255 && rgba[i + 3] == 255) ++solidBlue;
        }
        EXPECT_GT(solidBlue, 40u);
    }
}

TEST(XInAppBrowserImagesTest, TheFiveGlyphsDiffer) {
    const auto pngs = builtInPngs();
    for (size_t a = 0; a < pngs.size(); ++a) {
        // Starting at a + 1 compares each pair once, ten pairs for five images, and never an image
        // with itself.
        for (size_t b = a + 1; b < pngs.size(); ++b) {
            EXPECT_NE(decoded(pngs[a])->rgba(), decoded(pngs[b])->rgba()) << pngs[a].name << " " << pngs[b].name;
        }
    }
}

class XInAppBrowserToolbarTest : public test::XInAppBrowserTest {
protected:
    // The five button fields, by number.
    std::array<std::shared_ptr<platform::BarButtonItem>, 5> buttonFields() const {
        // A button that was not made is a null entry, so the position still equals the button
        // number.
        return {browser->stopButton(), browser->backButton(), browser->forwardButton(), browser->reloadButton(),
                browser->actionButton()};
    }
    // The reference points into the toolbar of the current browser and is good only as long as
    // that toolbar lives; opening another browser replaces it.
    const Items& toolbarItems() const { return browser->toolbar()->items(); }
};

// --- Which buttons show, and with which image ---

struct VisibilityCase {
    const char* name;
    // An entry holds its kind, its value and the button number. For a visibility entry the value
    // answers whether to hide: YES hides and NO shows.
    std::vector<XBrowserConfiguration::ToolbarDetail> entries;
    std::array<bool, 5> shown;
};

TEST_F(XInAppBrowserToolbarTest, ButtonsShowAsTheVisibilityEntriesSay) {
    // The defaults differ, and so does the entry that wins. Buttons 0 to 3 show unless some entry
    // hides them, so NO and YES together hide button 1. Button 4 is hidden unless some entry shows
    // it, so the same pair shows it. Image entries and unknown numbers such as 7 change nothing.
    const std::vector<VisibilityCase> cases = {
        {"no entries", {}, {true, true, true, true, false}},
        {"open outside asked for", {{"Visibility", "NO", 4}}, {true, true, true, true, true}},
        {"forward hidden", {{"Visibility", "YES", 2}}, {true, true, false, true, false}},
        {"open outside hidden again", {{"Visibility", "YES", 4}}, {true, true, true, true, false}},
        {"an image entry only", {{"Image", "pic", 4}}, {true, true, true, true, false}},
        {"any hiding entry hides", {{"Visibility", "NO", 1}, {"Visibility", "YES", 1}}, {true, false, true, true, false}},
        {"any showing entry shows", {{"Visibility", "YES", 4}, {"Visibility", "NO", 4}}, {true, true, true, true, true}},
        {"the first four hidden",
         {{"Visibility", "YES", 0}, {"Visibility", "YES", 1}, {"Visibility", "YES", 2}, {"Visibility", "YES", 3}},
         {false, false, false, false, false}},
        {"an image entry does not hide", {{"Image", "YES", 0}}, {true, true, true, true, false}},
        {"an unknown button", {{"Visibility", "YES", 7}, {"Visibility", "NO", 7}}, {true, true, true, true, false}},
        {"the value read as a boolean", {{"Visibility", "yes", 3}, {"Visibility", "0", 4}}, {true, true, true, false, true}},
    };
    for (const VisibilityCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto config = XBrowserConfiguration::create();
        config->toolbarDetails = c.entries;
        const auto subject = XInAppBrowser::create();
        // The configuration is handed over directly and no view is set up, so
        // canShowToolBarButton() answers from these entries and not from the global settings.
        subject->setBrowserConfig(config);
        for (int32_t button = 0; button < 5; ++button) {
            EXPECT_EQ(subject->canShowToolBarButton(button), c.shown[button]) << "button " << button;
        }
    }
}

TEST_F(XInAppBrowserToolbarTest, PublisherImagesAreTheNamedImageEntriesOfTheButtonInOrder) {
    const auto subject = XInAppBrowser::create();
    EXPECT_FALSE(subject->hasPublisherSetImage(0)) << "no settings at all";

    auto config = XBrowserConfiguration::create();
    subject->setBrowserConfig(config);
    EXPECT_FALSE(subject->hasPublisherSetImage(0));

    // Of the five entries four belong to button 3. The empty name and the visibility entry drop
    // out, which leaves first and second in the order they were added.
    config->setToolbarButton(3, "first");
    config->setToolbarButton(3, "");
    config->hideToolbarButton(3, false);
    config->setToolbarButton(2, "other");
    config->setToolbarButton(3, "second");
    const auto images = subject->hasPublisherSetImage(3);
    ASSERT_TRUE(images);
    ASSERT_EQ(images->size(), 2u);
    EXPECT_EQ((*images)[0].value, "first");
    EXPECT_EQ((*images)[1].value, "second");
    EXPECT_FALSE(subject->hasPublisherSetImage(1));
    // The list is replaced outright, so button 1 now has an image entry, but one with an empty
    // name. The answer is the same as with no entry.
    config->toolbarDetails = {{"Image", "", 1}};
    EXPECT_FALSE(subject->hasPublisherSetImage(1)) << "an empty name is no image";
}

TEST_F(XInAppBrowserToolbarTest, DefaultToolbarShowsFourBuiltInButtonsBetweenFlexibleSpaces) {
    openBrowser();
    const Items& items = toolbarItems();
    // Four buttons with a space between neighbours make 4 + 3 = 7 items. Buttons therefore sit at
    // even positions and spaces at odd ones, with none at either end.
    ASSERT_EQ(items.size(), 7u);
    const auto fields = buttonFields();
    EXPECT_EQ(items[0], fields[0]);
    EXPECT_EQ(items[2], fields[1]);
    EXPECT_EQ(items[4], fields[2]);
    EXPECT_EQ(items[6], fields[3]);
    EXPECT_FALSE(fields[4]) << "the open-outside button is never made";
    for (size_t i = 1; i < items.size(); i += 2) {
        EXPECT_TRUE(items[i]->isFlexibleSpace()) << i;
        EXPECT_FALSE(items[i]->hasAction()) << i;
    }

    const auto pngs = builtInPngs();
    for (size_t button = 0; button < 4; ++button) {
        SCOPED_TRACE(pngs[button].name);
        const auto& item = fields[button];
        ASSERT_TRUE(item);
        EXPECT_EQ(item->style(), platform::kBarButtonItemStylePlain);
        EXPECT_TRUE(item->hasAction());
        ASSERT_TRUE(item->image());
        EXPECT_EQ(item->image()->scale(), 2.0);
        // 48 pixels at scale 2 are 24 points. Without the scale the glyphs would be drawn at twice
        // this size.
        EXPECT_EQ(item->image()->size(), (platform::Size{24, 24}));
        EXPECT_EQ(item->image()->rgba(), decoded(pngs[button])->rgba());
    }
    EXPECT_TRUE(fields[0]->isEnabled());
    // No page has been loaded, so there is no history to move through in either direction, while
    // stop and reload are usable from the start.
    EXPECT_FALSE(fields[1]->isEnabled());
    EXPECT_FALSE(fields[2]->isEnabled());
    EXPECT_TRUE(fields[3]->isEnabled());
}

TEST_F(XInAppBrowserToolbarTest, OpenOutsideButtonComesLastWhenAskedFor) {
    settings().hideToolbarButton(4, false);
    openBrowser();
    const Items& items = toolbarItems();
    // Five buttons and four spaces make nine items, and the added button takes the last place,
    // index 8.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[8], browser->actionButton());
    ASSERT_TRUE(browser->actionButton()->image());
    EXPECT_EQ(browser->actionButton()->image()->rgba(), decoded(builtInPngs()[4])->rgba());
    EXPECT_TRUE(browser->actionButton()->isEnabled());
}

TEST_F(XInAppBrowserToolbarTest, HiddenForwardButtonLeavesNoFieldAndOneSpaceFewer) {
    settings().hideToolbarButton(2, true);
    openBrowser();
    const Items& items = toolbarItems();
    // Three buttons and two spaces. The hidden button takes one space with it, so no two spaces
    // end up side by side.
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(items[0], browser->stopButton());
    EXPECT_EQ(items[2], browser->backButton());
    EXPECT_EQ(items[4], browser->reloadButton());
    EXPECT_FALSE(browser->forwardButton());
}

TEST_F(XInAppBrowserToolbarTest, OneButtonStandsAlone) {
    // Button 4 is hidden by default, so hiding 0, 1 and 2 leaves reload alone, with no space
    // before or after it.
    for (uint64_t button : {0, 1, 2}) settings().hideToolbarButton(button, true);
    openBrowser();
    ASSERT_EQ(toolbarItems().size(), 1u);
    EXPECT_EQ(toolbarItems()[0], browser->reloadButton());
}

TEST_F(XInAppBrowserToolbarTest, PublisherImageComesFromTheHostResourcesAndReplacesTheBuiltInOne) {
    // The host's own image: the reload glyph, at scale 1 as a plain file.
    addHostResource("custom.png", XInAppBrowserReloadButtonImage_png, XInAppBrowserReloadButtonImage_png_len);
    // The order of the entries matters, since the first non-empty name decides. Button 0 finds
    // custom first and uses it; button 1 finds absent first and ends up without an image, though
    // custom follows. The empty name for button 2 does not count as an entry.
    settings().setToolbarButton(0, "custom");
    settings().setToolbarButton(0, "absent");
    settings().setToolbarButton(1, "absent");
    settings().setToolbarButton(1, "custom");
    settings().setToolbarButton(2, "");
    openBrowser();

    const auto close = browser->stopButton()->image();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->scale(), 1.0);
    // Index 3 is the reload glyph, whose bytes were written to custom.png. Seeing it on the stop
    // button proves that the picture came from the file.
    EXPECT_EQ(close->rgba(), decoded(builtInPngs()[3])->rgba());
    EXPECT_FALSE(browser->backButton()->image()) << "the first entry names a missing image: no image at all";
    EXPECT_TRUE(browser->backButton()->hasAction());
    ASSERT_TRUE(browser->forwardButton()->image()) << "an empty name falls back to the built-in image";
    EXPECT_EQ(browser->forwardButton()->image()->rgba(), decoded(builtInPngs()[2])->rgba());
}

// --- Layout ---

TEST_F(XInAppBrowserToolbarTest, ViewSetUpBuildsToolbarAndWebViewOnAWhiteView) {
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    openBrowser();
    const auto view = browser->view();
    EXPECT_EQ(view->backgroundColor(), platform::Color::whiteColor());
    EXPECT_EQ(view->autoresizingMask(), 63u);
    EXPECT_TRUE(view->autoresizesSubviews());
    ASSERT_EQ(view->subviews().size(), 2u);
    // Later subviews are drawn on top, so the toolbar lies above the web view where they overlap.
    EXPECT_EQ(view->subviews()[0], browser->webView());
    EXPECT_EQ(view->subviews()[1], browser->toolbar());

    const auto& toolbar = browser->toolbar();
    // 10 is 2 + 8: flexible width and flexible top margin. The web view's 18 below is 2 + 16,
    // flexible width and height.
    EXPECT_EQ(toolbar->autoresizingMask(), 10u);
    EXPECT_EQ(toolbar->barStyle(), 1);
    const auto& webView = browser->webView();
    EXPECT_EQ(webView->autoresizingMask(), 18u);
    EXPECT_TRUE(webView->allowsInlineMediaPlayback());
    EXPECT_TRUE(webView->mediaPlaybackRequiresUserAction());
    EXPECT_FALSE(webView->request()) << "the set-up loads nothing";
    // The comparison is between pointers: the browser holds the shared configuration object itself
    // and not a copy of it.
    EXPECT_EQ(browser->browserConfig(), XGlobalConfiguration::sharedInstance().browserConfiguration());
    EXPECT_EQ(debugMessages(), (std::vector<std::string>{"\n\nToolbar not found, so attaching toolbar...\n",
                                                         "\n\nInitialized webview..\n"}));
}

struct LayoutCase {
    const char* name;
    uint64_t position;
    double screenHeight;
    Rect toolbar;
    Rect webView;
};

TEST_F(XInAppBrowserToolbarTest, ToolbarAtTopOrBottomAndTheWebViewBesideIt) {
    // At the bottom the bar starts at the view's height less its own 44 points: 568 - 44 = 524 and
    // 480 - 44 = 436. For 480.75 the difference is 436.75; the bar's origin is cut to 436, while
    // the web view keeps the fraction in its height.
    const std::vector<LayoutCase> cases = {
        {"top", 0, 568, Rect(0, 0, 320, 44), Rect(0, 45, 320, 524)},
        {"bottom, the default", 1, 568, Rect(0, 524, 320, 44), Rect(0, 0, 320, 524)},
        {"bottom on a 480-point view", 1, 480, Rect(0, 436, 320, 44), Rect(0, 0, 320, 436)},
        {"any value but 0 is the bottom", 7, 480, Rect(0, 436, 320, 44), Rect(0, 0, 320, 436)},
        {"a fraction of a point is dropped", 1, 480.75, Rect(0, 436, 320, 44), Rect(0, 0, 320, 436.75)},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen is resized before the window is made, because a new window takes the screen's
        // size at that moment and the browser's view fills the window.
        platform::Screen::mainScreen().setBounds(Rect(0, 0, 320, c.screenHeight));
        makeWindow();
        settings().toolbarPosition = c.position;
        openBrowser();
        EXPECT_EQ(browser->toolbar()->frame(), c.toolbar);
        EXPECT_EQ(browser->webView()->frame(), c.webView);
    }
}

TEST_F(XInAppBrowserToolbarTest, NoButtonsLeaveNoToolbarAndAWebViewOverTheWholeView) {
    for (uint64_t button : {0, 1, 2, 3}) settings().hideToolbarButton(button, true);
    // The top position would normally push the web view down below the bar. With nothing to show,
    // the bar is not attached and the web view starts at 0 and takes the full 568 points.
    settings().toolbarPosition = 0;
    openBrowser();
    ASSERT_TRUE(browser->toolbar());
    EXPECT_TRUE(toolbarItems().empty());
    EXPECT_FALSE(browser->toolbar()->superview());
    // The toolbar object still exists without a superview, so code that reads it finds an empty
    // bar and not a null pointer.
    EXPECT_EQ(browser->view()->subviews(), (std::vector<std::shared_ptr<platform::View>>{browser->webView()}));
    EXPECT_EQ(browser->webView()->frame(), Rect(0, 0, 320, 568));
    for (const auto& field : buttonFields()) EXPECT_FALSE(field);
}

TEST_F(XInAppBrowserToolbarTest, SettingsAreTakenWhenTheViewIsSetUp) {
    settings().toolbarPosition = 0;
    openBrowser();
    const auto taken = browser->browserConfig();
    // The replacement has the default position, the bottom. Handling a rotation lays the bar out
    // again, and a result at the top shows that the browser goes by the configuration it took at
    // set-up.
    XGlobalConfiguration::sharedInstance().setBrowserConfiguration(XBrowserConfiguration::create());
    browser->didRotateFromInterfaceOrientation(platform::kInterfaceOrientationPortrait);
    EXPECT_EQ(browser->browserConfig(), taken);
    EXPECT_EQ(browser->toolbar()->frame(), Rect(0, 0, 320, 44)) << "still at the top";

    const auto next = XInAppBrowser::create();
    EXPECT_FALSE(next->browserConfig()) << "nothing is read before the view is set up";
    // Asking for the view is what sets it up. The settings are read at that moment, so this
    // browser gets the replacement and places its bar at 568 - 44 = 524.
    next->view();
    EXPECT_EQ(next->browserConfig(), XGlobalConfiguration::sharedInstance().browserConfiguration());
    EXPECT_EQ(next->toolbar()->frame(), Rect(0, 524, 320, 44));
}

TEST_F(XInAppBrowserToolbarTest, AfterARotationTheToolbarKeepsToItsEdge) {
    for (uint64_t position : {0, 1}) {
        SCOPED_TRACE(position);
        // The previous round left the device in landscape. Going back to portrait before the
        // window is made gives both rounds the same starting size.
        platform::Device::currentDevice().setOrientation(platform::kDeviceOrientationPortrait);
        makeWindow();
        settings().toolbarPosition = position;
        openBrowser();
        platform::Device::currentDevice().setOrientation(platform::kDeviceOrientationLandscapeLeft);
        ASSERT_EQ(browser->view()->bounds().size, (platform::Size{568, 320}));
        // Turned, the view is 568 wide and 320 high. A bottom bar moves to 320 - 44 = 276, a top
        // bar stays at 0, and both widen to 568.
        EXPECT_EQ(browser->toolbar()->frame(), position == 0 ? Rect(0, 0, 568, 44) : Rect(0, 276, 568, 44));
        EXPECT_TRUE(browser->shouldAutorotateToInterfaceOrientation(platform::kInterfaceOrientationPortraitUpsideDown));
    }
}

// --- The app-wide toolbar look ---

TEST_F(XInAppBrowserToolbarTest, EveryToolbarShownAfterwardsCarriesTheBrowsersLook) {
    addHostResource("stripe.png", XInAppBrowserBackButtonImage_png, XInAppBrowserBackButtonImage_png_len);
    const auto red = platform::Color::rgba(1, 0, 0);
    settings().barStyle = 0;
    settings().toolbarBGColor = red;
    settings().toolbarBGImageName = "stripe";

    // This toolbar is attached before the browser has published its look, so it stays plain. The
    // later one differs from it only in when it was added.
    const auto before = platform::Toolbar::create(Rect(0, 0, 320, 44));
    root->view()->addSubview(before);
    EXPECT_FALSE(before->backgroundColor());
    EXPECT_FALSE(before->backgroundImage(platform::kBarPositionAny, platform::kBarMetricsDefault));

    openBrowser();
    const auto hosts = platform::Toolbar::create(Rect(0, 0, 320, 44));
    root->view()->addSubview(hosts);
    EXPECT_EQ(hosts->barStyle(), 0);
    EXPECT_EQ(hosts->backgroundColor(), red);
    // The image is set for all three bar positions, but for the default metrics alone; the
    // landscape phone metrics checked afterwards have none.
    for (int position : {platform::kBarPositionAny, platform::kBarPositionBottom, platform::kBarPositionTop}) {
        const auto image = hosts->backgroundImage(position, platform::kBarMetricsDefault);
        ASSERT_TRUE(image) << position;
        EXPECT_EQ(image->rgba(), decoded(builtInPngs()[1])->rgba());
    }
    EXPECT_FALSE(hosts->backgroundImage(platform::kBarPositionAny, platform::kBarMetricsLandscapePhone));

    // The browser's own toolbar keeps its own bar style and takes the rest.
    EXPECT_EQ(browser->toolbar()->barStyle(), 1);
    EXPECT_EQ(browser->toolbar()->backgroundColor(), red);
    EXPECT_TRUE(browser->toolbar()->backgroundImage(platform::kBarPositionAny, platform::kBarMetricsDefault));
}

TEST_F(XInAppBrowserToolbarTest, SettingsLeftUnsetGiveThePlatformsDefaultLook) {
    // A colour is put into the shared look first. Finding none afterwards shows that an unset
    // setting clears the old value; without this line the check would pass even if nothing were
    // reset.
    platform::Toolbar::appearance().setBackgroundColor(platform::Color::blackColor());
    openBrowser();
    const platform::ToolbarAppearance& look = platform::Toolbar::appearance();
    EXPECT_EQ(look.barStyle(), 1) << "the settings' default bar style";
    EXPECT_FALSE(look.backgroundColor());
    EXPECT_TRUE(look.backgroundImages().empty());
}

}  // namespace
}  // namespace brontalzel
