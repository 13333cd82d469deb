/*
 * Tests the widgets and the localized strings they may show: buttons, labels, controls, toolbars,
 * spinners, alerts, tap recognisers and image views. User input is simulated by calls such as
 * tap() and clickButtonAtIndex(), whose result tells whether the input was taken, while the
 * callbacks count into locals captured by reference. Many cases turn on lifetime: the tests own
 * the targets and delegates, and letting go of one must silence its action. The toolbar look, the
 * visible alerts and the host bundle are shared by the process, not owned by a widget.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Bundle.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LocalizedString.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Window.h"
#include "support/ScopedEnvironment.h"
#include "UiTest.h"

namespace brontalzel::platform {
namespace {

using test::UiTest;

// Opaque white, since each byte is 255. Width is widened first so that the whole product is
// computed as size_t. Scale is pixels per point: 60 pixels at scale 2 show as 30 points.
std::shared_ptr<Image> solidImage(int width, int height, double scale = 1.0) {
    return Image::fromPixels(width, height, std::vector<uint8_t>(size_t(width) * height * 4, 255), scale);
}

class ControlsTest : public UiTest {};

TEST_F(ControlsTest, AStateWithoutItsOwnValueShowsTheNormalOne) {
    auto button = Button::buttonWithType(kButtonTypeCustom);
    auto normal = solidImage(30, 30, 2);
    button->setTitle("Close", kControlStateNormal);
    button->setTitle("Busy", kControlStateHighlighted);
    button->setImage(normal, kControlStateNormal);
    EXPECT_EQ(button->titleForState(kControlStateDisabled), "Close");
    EXPECT_EQ(button->titleForState(kControlStateHighlighted), "Busy");
    EXPECT_EQ(button->imageForState(kControlStateSelected), normal);
    // Disabled has no title of its own, so the current title falls back to the normal one.
    button->setEnabled(false);
    EXPECT_EQ(button->currentTitle(), "Close");
    // The normal state has nothing further to fall back on, so an image that was never set is
    // null.
    EXPECT_EQ(button->backgroundImageForState(kControlStateNormal), nullptr);
}

TEST_F(ControlsTest, SizeToFitFollowsTheImageElseTheTitle) {
    auto button = Button::create(Rect(10, 10, 1, 1));
    button->sizeToFit();
    EXPECT_EQ(button->frame(), Rect(10, 10, 30, 34));  // nothing to show
    button->setImage(solidImage(60, 60, 2), kControlStateNormal);
    button->sizeToFit();
    // 60 pixels at scale 2 give 30 x 30 points with no padding, and the origin stays put.
    EXPECT_EQ(button->frame(), Rect(10, 10, 30, 30));
    auto label = Label::create();
    label->setText("abc");
    label->setFont(Font::fontWithName("Helvetica", 12));
    EXPECT_GT(label->sizeThatFits({}).width, 0);
    // Line height is 1.2 times the font size, here 14.4. The width depends on the glyphs, so it is
    // only required to be positive; the empty proposed size does not limit either.
    EXPECT_DOUBLE_EQ(label->sizeThatFits({}).height, 12 * 1.2);
}

TEST_F(ControlsTest, ActionsRunWhileTheirTargetLivesAndCanBeRemoved) {
    auto control = Control::create(Rect(0, 0, 50, 50));
    // Only a lifetime token: its number is never read, what matters is whether the object still
    // exists.
    auto target = std::make_shared<int>(0);
    int targeted = 0, free = 0, other = 0;
    control->addTarget(target, [&](Control&) { ++targeted; }, kControlEventTouchUpInside);
    // An empty target ties the action to no object, so it keeps running after the other target has
    // gone.
    control->addTarget({}, [&](Control&) { ++free; }, kControlEventTouchUpInside);
    control->addTarget({}, [&](Control&) { ++other; }, kControlEventValueChanged);
    EXPECT_TRUE(control->tap());
    EXPECT_EQ(targeted, 1);
    EXPECT_EQ(free, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(control->actionCount(kControlEventTouchUpInside), 2u);

    // The control must not keep its target alive. From here on the first action is skipped while
    // the untied one still counts.
    target.reset();
    control->tap();
    EXPECT_EQ(targeted, 1);
    EXPECT_EQ(free, 2);

    auto owner = std::make_shared<int>(0);
    control->addTarget(owner, [&](Control&) { ++targeted; }, kControlEventTouchUpInside);
    // The owner is still alive at this point, so only the removal can explain why the count stays
    // at 1.
    control->removeTarget(owner.get(), kControlEventTouchUpInside);
    control->tap();
    EXPECT_EQ(targeted, 1);

    control->setEnabled(false);
    EXPECT_FALSE(control->tap());
    // Three enabled taps have run the untied action three times; the tap on the disabled control
    // adds nothing.
    EXPECT_EQ(free, 3);
}

TEST_F(ControlsTest, TheAppWideToolbarLookIsGivenWhenAToolbarEntersAWindow) {
    auto background = solidImage(1, 44);
    // The shared look is set before a toolbar exists, and each toolbar takes it up on entering a
    // window.
    Toolbar::appearance().setBarStyle(kBarStyleBlack);
    Toolbar::appearance().setBackgroundColor(Color::redColor());
    Toolbar::appearance().setBackgroundImage(background, kBarPositionAny, kBarMetricsDefault);

    auto window = Window::create();
    auto plain = Toolbar::create(Rect(0, 0, 320, 44));
    EXPECT_EQ(plain->barStyle(), kBarStyleDefault);  // not in a window yet
    window->addSubview(plain);
    EXPECT_EQ(plain->barStyle(), kBarStyleBlack);
    EXPECT_EQ(plain->backgroundColor(), Color::redColor());
    // The image was set for any position and is asked for at the bottom, so the general entry has
    // to serve the specific one.
    EXPECT_EQ(plain->backgroundImage(kBarPositionBottom, kBarMetricsDefault), background);

    // The toolbar's own values win.
    auto own = Toolbar::create(Rect(0, 0, 320, 44));
    // This sets the value the toolbar already has, yet it must beat the shared black style. A
    // toolbar therefore has to remember that a value was set; comparing it with the default would
    // not do.
    own->setBarStyle(kBarStyleDefault);
    own->setBackgroundColor(Color::blueColor());
    window->addSubview(own);
    EXPECT_EQ(own->barStyle(), kBarStyleDefault);
    EXPECT_EQ(own->backgroundColor(), Color::blueColor());
}

TEST_F(ControlsTest, BarItemsTapIntoTheirActionsWhenEnabled) {
    auto owner = std::make_shared<int>(0);
    int taps = 0;
    auto item = BarButtonItem::createWithImage(solidImage(48, 48, 2), kBarButtonItemStylePlain, owner,
                                               [&](BarButtonItem&) { ++taps; });
    auto space = BarButtonItem::createWithSystemItem(kBarButtonSystemItemFlexibleSpace);
    EXPECT_TRUE(space->isFlexibleSpace());
    // The spacer was given no action, so there is nothing for a tap to run.
    EXPECT_FALSE(space->tap());
    EXPECT_TRUE(item->tap());
    item->setEnabled(false);
    EXPECT_FALSE(item->tap());
    // Enabled again first, so that the next refusal can only come from the lost owner.
    item->setEnabled(true);
    owner.reset();
    EXPECT_FALSE(item->tap());
    EXPECT_EQ(taps, 1);

    auto bar = Toolbar::create();
    bar->setItems({item, nullptr, space});
    // Three entries go in and two remain: null items are dropped, not kept as gaps.
    EXPECT_EQ(bar->items().size(), 2u);
}

TEST_F(ControlsTest, ASpinnerStyleBringsItsOwnColourAndStoppedSpinnersHide) {
    auto spinner = ActivityIndicatorView::create(Rect(135, 210, 50, 50));
    spinner->setColor(Color::darkGrayColor());
    // Setting the style after the colour replaces the colour, so a caller who wants a custom one
    // has to set it last.
    spinner->setActivityIndicatorViewStyle(kActivityIndicatorViewStyleGray);
    EXPECT_EQ(spinner->color(), Color::grayColor());
    // Hidden before it was ever started, not just after a stop.
    EXPECT_TRUE(spinner->isHidden());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(spinner->frame(), Rect(135, 210, 50, 50));
}

TEST_F(ControlsTest, AlertsAnswerByButtonIndexAndSeveralMayWait) {
    std::vector<std::string> answers;
    auto delegate = std::make_shared<AlertViewDelegate>();
    delegate->alertViewClickedButtonAtIndex = [&](const std::shared_ptr<AlertView>& alert, int64_t index) {
        // Message and title are optionals and are dereferenced unchecked; this holds because both
        // alerts have a message and a refused index never gets here.
        answers.push_back(*alert->message() + ":" + *alert->buttonTitleAtIndex(index));
    };
    // A cancel button takes index 0 and pushes the others to start at 1. Without one, the cancel
    // index is -1 and the others start at 0.
    auto first = AlertView::create(std::nullopt, "Save Photos", delegate, "No_Title", {"Yes_Title"});
    auto second = AlertView::create(std::nullopt, "Again", delegate, std::nullopt, {"A", "B"});
    EXPECT_EQ(first->cancelButtonIndex(), 0);
    EXPECT_EQ(first->firstOtherButtonIndex(), 1);
    EXPECT_EQ(second->cancelButtonIndex(), -1);
    EXPECT_EQ(second->firstOtherButtonIndex(), 0);
    first->show();
    second->show();
    std::weak_ptr<AlertView> weakFirst = first;
    first.reset();  // a shown alert stays alive
    ASSERT_EQ(AlertView::visibleAlerts().size(), 2u);

    // Index 2 is one past the last of the two buttons. The click is refused and the alert stays
    // up, as the next click shows.
    EXPECT_FALSE(second->clickButtonAtIndex(2));
    EXPECT_TRUE(second->clickButtonAtIndex(1));
    // The locked pointer keeps the alert alive for the length of the call. Once it is answered
    // nobody holds it, so the weak pointer expires.
    EXPECT_TRUE(weakFirst.lock()->clickButtonAtIndex(1));
    EXPECT_EQ(answers, (std::vector<std::string>{"Again:B", "Save Photos:Yes_Title"}));
    EXPECT_TRUE(AlertView::visibleAlerts().empty());
    EXPECT_TRUE(weakFirst.expired());
    EXPECT_FALSE(second->clickButtonAtIndex(0));  // no longer shown
}

TEST_F(ControlsTest, TapRecognisersAskTheirDelegateFirst) {
    auto view = View::create(Rect(0, 0, 100, 100));
    int actions = 0;
    auto recognizer = TapGestureRecognizer::create([&](TapGestureRecognizer&) { ++actions; });
    EXPECT_FALSE(recognizer->simulateTap());  // not on a view
    view->addGestureRecognizer(recognizer);
    EXPECT_EQ(recognizer->view(), view);

    auto delegate = std::make_shared<GestureRecognizerDelegate>();
    // The delegate reads this by reference, so flipping it changes the answer without a new
    // delegate.
    bool receive = false;
    delegate->gestureRecognizerShouldReceiveTouch = [&](TapGestureRecognizer&, const Touch& touch) {
        EXPECT_EQ(touch.view, view);
        return receive;
    };
    recognizer->setDelegate(delegate);
    EXPECT_FALSE(view->tap());
    receive = true;
    EXPECT_TRUE(view->tap());
    EXPECT_EQ(actions, 1);
    // The delegate would still agree, so the refusal below comes from the disabled recogniser
    // alone.
    recognizer->setEnabled(false);
    EXPECT_FALSE(view->tap());
}

TEST_F(ControlsTest, ImageViewsPlaceTheImageByContentMode) {
    auto view = ImageView::create(Rect(0, 0, 320, 50));
    view->setImage(solidImage(640, 100, 1));
    struct Case {
        int mode;
        Rect shown;
    };
    // The 640 x 100 image has the same proportions as the 320 x 50 view, so filling and fitting
    // coincide. Centred, it keeps its size and overhangs evenly: (320 - 640) / 2 = -160 and (50 -
    // 100) / 2 = -25.
    const Case cases[] = {
        {kViewContentModeScaleToFill, {0, 0, 320, 50}},
        {kViewContentModeScaleAspectFit, {0, 0, 320, 50}},
        {kViewContentModeCenter, {-160, -25, 640, 100}},
    };
    for (const auto& c : cases) {
        view->setContentMode(c.mode);
        EXPECT_EQ(view->displayedImageRect(), c.shown) << c.mode;
    }
    // A square image separates the two modes. Fitting takes the smaller factor, 50 / 100, giving
    // 50 x 50 at x = (320 - 50) / 2 = 135. Filling takes the larger, 320 / 100, giving 320 x 320
    // at y = (50 - 320) / 2 = -135.
    view->setImage(solidImage(100, 100));
    view->setContentMode(kViewContentModeScaleAspectFit);
    EXPECT_EQ(view->displayedImageRect(), Rect(135, 0, 50, 50));
    view->setContentMode(kViewContentModeScaleAspectFill);
    EXPECT_EQ(view->displayedImageRect(), Rect(0, -135, 320, 320));
    EXPECT_FALSE(view->isUserInteractionEnabled());
}

TEST_F(ControlsTest, LocalizedStringsComeFromTheHostTableElseTheKey) {
    // The table mixes both comment styles with an escaped quote, so the lookups below also
    // exercise the parser on a real file.
    const auto folder = temporaryFolder() / "host";
    std::filesystem::create_directories(folder / "fr.lproj");
    std::ofstream(folder / "fr.lproj" / "Localizable.strings")
        << "/* alert */\n\"Save Photos\" = \"Enregistrer\";\n// a comment\n\"Yes_Title\" = \"Oui \\\"vraiment\\\"\";\n";
    Bundle::hostApp().setResourcePath(folder);

    {
        test::ScopedEnvironment language("LANGUAGE", "fr");
        EXPECT_EQ(localizedString("Save Photos"), "Enregistrer");
        EXPECT_EQ(localizedString("Yes_Title"), "Oui \"vraiment\"");
        EXPECT_EQ(localizedString("No_Title"), "No_Title");
        // The second argument is the answer for a missing key; without it the key itself comes
        // back.
        EXPECT_EQ(localizedString("No_Title", "Non"), "Non");
        // The table name would lead back to the very file that holds this key, yet the key comes
        // back untranslated: a name containing a path is not followed.
        EXPECT_EQ(localizedString("Save Photos", "", "../fr.lproj/Localizable"), "Save Photos");
    }
    {
        // With no LANGUAGE value the choice falls to LANG, and the folder has no table to match
        // "C".
        test::ScopedEnvironment language("LANGUAGE", nullptr);
        test::ScopedEnvironment lang("LANG", "C");
        EXPECT_EQ(localizedString("Save Photos"), "Save Photos");  // no table for this language
    }
}

TEST_F(ControlsTest, StringsTablesThatAreMalformedAreRefused) {
    // Empty text is a valid table without entries, which is different from the empty optional that
    // marks a malformed one.
    EXPECT_TRUE(parseStringsTable("").has_value());
    EXPECT_EQ(parseStringsTable("\"a\" = \"b\";")->at("a"), "b");
    // An entry without a value stands for its own key.
    EXPECT_EQ(parseStringsTable("\"a\";")->at("a"), "a");
    // In turn: no closing semicolon, unquoted words, a string that never ends, and an equals sign
    // with no value after it. One bad entry refuses the whole table.
    for (const char* bad : {"\"a\" = \"b\"", "a = b;", "\"a\" = \"unterminated;", "\"a\" = ;"})
        EXPECT_FALSE(parseStringsTable(bad).has_value()) << bad;
}

}  // namespace
}  // namespace brontalzel::platform
