/*
 * Checks when a video ad becomes skippable and what the viewer sees before and after that moment.
 * The first groups call static functions of XMPMoviePlayer directly, to pin how offset texts turn
 * into seconds and seconds into countdown texts. The later ones run a whole ad: they fill in the
 * slot, start the ad through the fixture, move the virtual clock, then compare the recorder's
 * calls and the button on the host player's view. The slot has to be filled in before the start,
 * because the skip offset is made once the duration arrives. From then on a countdown runs in
 * half-second ticks until the skip point swaps it for a close control.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/foundation/Bundle.h"
#include "platform/ui/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "vast/MoviePlayerTest.h"
#include "vast/XCountdownTimerPosition.h"
#include "vast/XSkipOffsetType.h"

namespace brontalzel::test {
namespace {

using Calls = std::vector<std::string>;

// Adds to the shared fixture what the skip tests need: a way to reach the single countdown or skip
// button, and a stand-alone resource folder. The parameterized classes below derive from it, so
// their rows run against the same simulated players.
class MoviePlayerSkipOffsetTest : public MoviePlayerTest {
protected:
    // The one button on the host's player's view: the countdown label or skip button.
    std::shared_ptr<platform::Button> skipControl() const {
        // Looks the button up afresh, so a test can call this before and after the skip point and
        // compare the two pointers to see whether the button was reused.
        const auto buttons = buttonsOn(*hostPlayer);
        // A wrong count is reported without stopping the test, so an empty list still has to give
        // null here; front() on an empty vector is undefined.
        EXPECT_EQ(1u, buttons.size());
        return buttons.empty() ? nullptr : buttons.front();
    }

    // The library's resources in a folder of the test's own, with a close-button image.
    void provideCloseButtonImage() {
        // The image is one pixel wide, which lets a test recognise it later by its pixelWidth() of
        // 1.
        static constexpr unsigned char kOnePixelPng[] = {
            0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
            0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
            0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x64, 0x60, 0xf8, 0x5f, 0x0f, 0x00, 0x02, 0x87, 0x01, 0x80,
            0xeb, 0x47, 0xba, 0x92, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
        // The folder lies under the test's temporary folder, and create_directories does not mind
        // if it exists already.
        const std::filesystem::path folder = temporaryFolder() / "resources";
        std::filesystem::create_directories(folder);
        std::ofstream file(folder / "closebutton30png.png", std::ios::binary);
        file.write(reinterpret_cast<const char*>(kOnePixelPng), sizeof kOnePixelPng);
        // Closing flushes the bytes to disk before the bundle is pointed at the folder; otherwise
        // a reader could find an empty or partial image.
        file.close();
        // This replaces the resource path of the library's bundle, so it has to run before the
        // skip button loads its image.
        platform::Bundle::library().setResourcePath(folder);
    }
};

// --- The readers ---

struct TimeTextCase {
    // The text is streamed into the failure message as well, to tell which row failed.
    const char* text;
    float seconds;
};

// Derives from plain TestWithParam, not from the movie fixture: the function under test is static
// and needs no player, clock or slot.
class MoviePlayerTimeTextTest : public ::testing::TestWithParam<TimeTextCase> {};

TEST_P(MoviePlayerTimeTextTest, SecondsWithString) {
    EXPECT_FLOAT_EQ(GetParam().seconds, XMPMoviePlayer::secondsWithString(GetParam().text)) << GetParam().text;
}

// Three pieces are hours, minutes and seconds, with or without leading zeros: "1:2:3" is 3600 +
// 120 + 3 = 3723. The digits after the point are read as a whole number and divided by 100, so
// ".500" adds 500 / 100 = 5 to the 5 seconds and gives 10. Letters and empty pieces count as 0. A
// piece too large for 32 bits stops at 2147483647 before it is multiplied.
INSTANTIATE_TEST_SUITE_P(Texts, MoviePlayerTimeTextTest,
                         ::testing::Values(TimeTextCase{"00:01:30", 90}, TimeTextCase{"00:00:05.50", 5.5f},
                                           // The fraction counts hundredths whatever its digits.
                                           TimeTextCase{"00:00:05.5", 5.05f}, TimeTextCase{"00:00:05.500", 10},
                                           TimeTextCase{"01:00:00", 3600}, TimeTextCase{"1:2:3", 3723},
                                           TimeTextCase{"00:00:10:99", 10},  // pieces after the third are ignored
                                           TimeTextCase{"ab:cd:ef", 0}, TimeTextCase{"::", 0},
                                           // Fewer than three pieces count from the right.
                                           TimeTextCase{"00:15", 15}, TimeTextCase{"01:15", 75}, TimeTextCase{"45", 45},
                                           TimeTextCase{"", 0},
                                           TimeTextCase{"99999999999:00:00", 2147483647.0f * 3600.0f}));

struct CountdownTextCase {
    // Signed, so that the rows can cover negative input and both ends of the 32-bit range.
    int32_t seconds;
    const char* text;
};

class MoviePlayerCountdownTextTest : public ::testing::TestWithParam<CountdownTextCase> {};

// Despite the function's name, the two pairs of digits are minutes and seconds: 75 gives "01:15".
TEST_P(MoviePlayerCountdownTextTest, ConvertIntToHHSS) {
    EXPECT_EQ(GetParam().text, XMPMoviePlayer::convertIntToHHSS(GetParam().seconds)) << GetParam().seconds;
}

// What is left after whole hours is shown, and nothing left gives an empty text instead of
// "00:00". So 3661 leaves 61 and shows "01:01", while 3600 leaves 0 and shows "". INT32_MAX leaves
// 847 seconds, which is 14 * 60 + 7. Negative input gives the empty text too, down to INT32_MIN.
INSTANTIATE_TEST_SUITE_P(Seconds, MoviePlayerCountdownTextTest,
                         ::testing::Values(CountdownTextCase{75, "01:15"}, CountdownTextCase{1, "00:01"},
                                           CountdownTextCase{59, "00:59"}, CountdownTextCase{60, "01:00"},
                                           CountdownTextCase{0, ""}, CountdownTextCase{-5, ""},
                                           CountdownTextCase{-75, ""},
                                           // Hours are not shown.
                                           CountdownTextCase{3605, "00:05"}, CountdownTextCase{3600, ""},
                                           CountdownTextCase{3661, "01:01"}, CountdownTextCase{7199, "59:59"},
                                           CountdownTextCase{INT32_MIN, ""}, CountdownTextCase{INT32_MAX, "14:07"}));

// The percentage is applied without limits: -10% of 30 is -3 and 150% of 30 is 45, both outside
// the video. A text that starts with the percent sign yields no number and counts as 0. The
// duration comes as text, with or without decimals.
TEST(MoviePlayerPercentageTest, SkipOffsetVideoDurationScalesTheDuration) {
    EXPECT_FLOAT_EQ(10.0f, XMPMoviePlayer::skipOffsetVideoDuration("25%", "40.000000"));
    EXPECT_FLOAT_EQ(-3.0f, XMPMoviePlayer::skipOffsetVideoDuration("-10%", "30.000000"));
    EXPECT_FLOAT_EQ(45.0f, XMPMoviePlayer::skipOffsetVideoDuration("150%", "30"));
    EXPECT_FLOAT_EQ(0.0f, XMPMoviePlayer::skipOffsetVideoDuration("%25", "30"));
}

// --- The skip point when the duration is known ---

struct SlotOffsetCase {
    const char* name;
    int64_t type;
    int64_t time;
    double duration;
    // The offset text the wrapper is expected to make from the slot; nullopt means that it makes
    // none.
    std::optional<std::string> made;
    float skipDelay;
    // Minutes and seconds without the hours, so it can differ from the offset: "01:06:40" starts
    // its countdown at "06:40".
    const char* firstCountdown;
};

// Combines the movie fixture with WithParamInterface, because TestWithParam would bring in a
// second ::testing::Test base.
class MoviePlayerSlotOffsetTest : public MoviePlayerSkipOffsetTest,
                                  public ::testing::WithParamInterface<SlotOffsetCase> {};

TEST_P(MoviePlayerSlotOffsetTest, WithoutAVastOffsetTheSlotSettingsMakeOne) {
    const SlotOffsetCase& row = GetParam();
    // Replaces the 30 seconds registered in SetUp. It has to come before startAd, where the player
    // learns the duration and the wrapper makes the offset.
    platform::MoviePlayerController::registerMedia(kAdVideo, row.duration);
    slot->skipOffsetType = row.type;
    slot->skipOffsetTime = row.time;
    startAd(kInterstitial);

    EXPECT_EQ(row.made, wrapper->skipOffset());
    EXPECT_FLOAT_EQ(row.skipDelay, wrapper->skipDelay());
    // Stops the test here if no countdown was sent, since front() below needs at least one text.
    ASSERT_FALSE(recorder->countdownTexts().empty());
    EXPECT_EQ(row.firstCountdown, recorder->countdownTexts().front());
}

// The made offset is kept within the video, in whole seconds: 200 seconds of a 30 second video
// become 30, and -20% becomes 0. The duration loses its fraction before the percentage is taken:
// 33% of 30 is 9.9, cut to 9, whereas 33% of the full 30.9 would have given 10. With type 2 or an
// unknown type the time of 10 is ignored, no offset is made and the delay is the duration.
INSTANTIATE_TEST_SUITE_P(
    Settings, MoviePlayerSlotOffsetTest,
    ::testing::Values(SlotOffsetCase{"Defaults", XSkipOffsetTypeSeconds, -1, 30, "00:00:00", 0, ""},
                      SlotOffsetCase{"Seconds", XSkipOffsetTypeSeconds, 10, 30.4, "00:00:10", 10, "00:10"},
                      SlotOffsetCase{"SecondsPastTheEnd", XSkipOffsetTypeSeconds, 200, 30, "00:00:30", 30, "00:30"},
                      SlotOffsetCase{"SecondsOverAnHour", XSkipOffsetTypeSeconds, 4000, 5000, "01:06:40", 4000,
                                     "06:40"},
                      SlotOffsetCase{"Percent", XSkipOffsetTypePercentage, 50, 30, "00:00:15", 15, "00:15"},
                      SlotOffsetCase{"PercentTruncated", XSkipOffsetTypePercentage, 33, 30.9, "00:00:09", 9, "00:09"},
                      SlotOffsetCase{"PercentAbove100", XSkipOffsetTypePercentage, 150, 30, "00:00:30", 30, "00:30"},
                      SlotOffsetCase{"PercentNegative", XSkipOffsetTypePercentage, -20, 30, "00:00:00", 0, ""},
                      // No offset: skippable at the end.
                      SlotOffsetCase{"AtTheEnd", 2, 10, 30, std::nullopt, 30, "00:30"},
                      SlotOffsetCase{"UnknownType", -1, 10, 30, std::nullopt, 30, "00:30"}),
    [](const auto& info) { return std::string(info.param.name); });

struct VastOffsetCase {
    const char* name;
    const char* offset;
    double duration;
    float skipDelay;
};

class MoviePlayerVastOffsetTest : public MoviePlayerSkipOffsetTest,
                                  public ::testing::WithParamInterface<VastOffsetCase> {};

// The slot asks for 20 seconds, a delay no row expects, so a result of 20 would show that the slot
// had been used after all.
TEST_P(MoviePlayerVastOffsetTest, TheAdsOwnOffsetWinsOverTheSlot) {
    const VastOffsetCase& row = GetParam();
    platform::MoviePlayerController::registerMedia(kAdVideo, row.duration);
    slot->skipOffsetType = XSkipOffsetTypeSeconds;
    slot->skipOffsetTime = 20;
    startAd(kInterstitial, row.offset);

    // The ad's text is kept exactly as given. Even an empty one counts as an offset, so the slot
    // makes none in its place.
    EXPECT_EQ(row.offset, wrapper->skipOffset());
    EXPECT_FLOAT_EQ(row.skipDelay, wrapper->skipDelay());
}

// An ad's own percentage is not held within the video as the slot's is: 150% of 30 stays 45 and
// -10% stays -3. A text with neither colon nor percent sign gives 0, so "15" means skippable at
// once, although secondsWithString would read a bare "45" as 45.
INSTANTIATE_TEST_SUITE_P(Offsets, MoviePlayerVastOffsetTest,
                         ::testing::Values(VastOffsetCase{"Percent", "25%", 40, 10},
                                           VastOffsetCase{"PercentNegative", "-10%", 30, -3},
                                           VastOffsetCase{"PercentAbove100", "150%", 30, 45},
                                           VastOffsetCase{"MinutesAndSeconds", "00:01:30", 120, 90},
                                           VastOffsetCase{"Hundredths", "00:00:05.50", 30, 5.5f},
                                           VastOffsetCase{"ShortFraction", "00:00:05.5", 30, 5.05f},
                                           VastOffsetCase{"TwoPieces", "00:15", 30, 15},
                                           VastOffsetCase{"PlainNumber", "15", 40, 0},
                                           VastOffsetCase{"Empty", "", 40, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first start makes "00:00:10" from the slot. When the duration is announced again the wrapper
// already has an offset, so the slot's new value of 20 is not looked at.
TEST_F(MoviePlayerSkipOffsetTest, AMadeOffsetStaysWhenTheDurationComesAgain) {
    slot->skipOffsetTime = 10;
    startAd(kInterstitial);
    loop().advance(3);
    slot->skipOffsetTime = 20;
    // Drops the calls of the first three seconds, so that the list below holds just what the
    // second announcement causes.
    recorder->clear();

    adPlayer->finishPreparing(30);
    loop().drain();
    EXPECT_EQ("00:00:10", wrapper->skipOffset());
    EXPECT_FLOAT_EQ(10.0f, wrapper->skipDelay());
    // The countdown text is sent again for the current position: 10 - 3 = 7 seconds left, not the
    // full 10.
    EXPECT_EQ((Calls{"displayCloseButtonText:00:07"}), recorder->calls) << "less the position";
}

// Emptying the catalogue makes the ad's video unknown media, so the player does not become ready
// by itself. The test calls makeWrapper and setUp directly because startAd insists on a playing
// ad. Without a duration the delay stays at -1 and no countdown is sent, even after five seconds.
TEST_F(MoviePlayerSkipOffsetTest, TheSkipDelayIsUnknownUntilTheDuration) {
    platform::MoviePlayerController::resetMediaCatalogue();
    makeWrapper(kInterstitial);
    wrapper->setUp();
    loop().advance(5);
    EXPECT_FLOAT_EQ(-1.0f, wrapper->skipDelay());
    EXPECT_TRUE(recorder->calls.empty());
}

// --- The countdown and the close control of an interstitial ---

TEST_F(MoviePlayerSkipOffsetTest, InterstitialCountsDownEachTickThenAsksForItsCloseButton) {
    platform::MoviePlayerController::registerMedia(kAdVideo, 30.4);
    slot->skipOffsetTime = 10;
    startAd(kInterstitial);
    // Stops one tick short of the skip point, to show that neither the close button nor the
    // player's controls appear early.
    loop().advance(9.5);
    EXPECT_EQ(0u, recorder->count("displayCloseButton"));
    EXPECT_EQ(platform::kMovieControlStyleNone, adPlayer->controlStyle());
    loop().advance(0.5);  // the tick at 10 s

    const std::vector<std::string> texts = recorder->countdownTexts();
    // The first text comes with the duration, and the ticks are half a second apart: 1 + 10 / 0.5
    // = 21. It is an ASSERT because the lines below index up to 20.
    ASSERT_EQ(21u, texts.size()) << "the first, then one per tick up to 10 s";
    EXPECT_EQ("00:10", texts[0]);   // the duration is known
    // Half a second left over counts as a whole one: at 0.5 s there are 9.5 seconds left, shown as
    // "00:10". That way "00:01" still stands at 9.5 s and the empty text comes at the skip point
    // itself.
    EXPECT_EQ("00:10", texts[1]);   // 0.5 s
    EXPECT_EQ("00:09", texts[2]);   // 1 s
    EXPECT_EQ("00:09", texts[3]);   // 1.5 s
    EXPECT_EQ("00:01", texts[19]);  // 9.5 s
    EXPECT_EQ("", texts[20]);       // 10 s
    EXPECT_EQ("displayCloseButton", recorder->calls.back());
    // The countdown is emptied before the close button is asked for, so the view does not show
    // both at once.
    EXPECT_EQ("displayCloseButtonText:", recorder->calls[recorder->calls.size() - 2]);
    // The flag is set in an interstitial as well, although there the delegate is asked to show the
    // button.
    EXPECT_TRUE(wrapper->isSkipButtonAdded());
    EXPECT_EQ(platform::kMovieControlStyleEmbedded, adPlayer->controlStyle());

    loop().advance(5);
    EXPECT_EQ(21u, recorder->countdownTexts().size()) << "the countdown stops at the skip point";
    EXPECT_EQ(1u, recorder->count("displayCloseButton"));
}

struct NoSkipCase {
    const char* name;
    const char* offset;
    // The smallest and largest number of countdown texts accepted, the first text included.
    size_t fewestCountdowns;
    size_t mostCountdowns;
};

class MoviePlayerNoSkipTest : public MoviePlayerSkipOffsetTest, public ::testing::WithParamInterface<NoSkipCase> {};

TEST_P(MoviePlayerNoSkipTest, AnOffsetOutsideTheVideoRunsItToTheEnd) {
    startAd(kInterstitial, GetParam().offset);
    // Runs ten seconds past the end of the 30 second video, so that the end is certain to have
    // been handled.
    loop().advance(40);
    EXPECT_EQ(0u, recorder->count("displayCloseButton"));
    EXPECT_GE(recorder->countdownTexts().size(), GetParam().fewestCountdowns);
    EXPECT_LE(recorder->countdownTexts().size(), GetParam().mostCountdowns);
    EXPECT_EQ("dismissVideo", recorder->calls.back());
}

// -10% of 30 is -3, so there is nothing to count down. 150% is 45, which a 30 second video does
// not reach: 30 / 0.5 = 60 ticks and the first text make 61, or 60 without the last tick.
INSTANTIATE_TEST_SUITE_P(Offsets, MoviePlayerNoSkipTest,
                         // Negative: only the first (empty) text. Past the end: the first, then one per
                         // tick until the end (whether the tick at the very end still runs is the loop's).
                         ::testing::Values(NoSkipCase{"Negative", "-10%", 1, 1},
                                           NoSkipCase{"PastTheEnd", "150%", 60, 61}),
                         [](const auto& info) { return std::string(info.param.name); });

// The clock is moved past the 2 second skip point first, so the tap is ignored because of the mode
// and not because it comes too early.
TEST_F(MoviePlayerSkipOffsetTest, TheInterstitialHasNoSkipButtonOfItsOwn) {
    slot->skipOffsetTime = 2;
    startAd(kInterstitial);
    loop().advance(3);
    recorder->clear();
    wrapper->skipButtonTapped();
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(platform::kMoviePlaybackStatePlaying, adPlayer->playbackState());
}

// --- The preroll's countdown label and skip button ---

struct LabelCase {
    const char* name;
    uint64_t position;
    // In the coordinates of the host player's view.
    platform::Rect frame;
    int alignment;
};

class MoviePlayerLabelTest : public MoviePlayerSkipOffsetTest, public ::testing::WithParamInterface<LabelCase> {};

// Checks the label twice: as first placed, and again after two ticks, when the text must have
// changed but not the frame or the number of buttons.
TEST_P(MoviePlayerLabelTest, TheCountdownLabelSitsWhereTheSlotSays) {
    slot->skipOffsetTime = 10;
    slot->countdownTimerPosition = GetParam().position;
    startAd(kPreroll);

    const auto label = skipControl();
    ASSERT_TRUE(label);
    EXPECT_EQ(GetParam().frame, label->frame());
    EXPECT_EQ(GetParam().alignment, label->contentHorizontalAlignment());
    EXPECT_EQ("00:10", label->titleForState(platform::kControlStateNormal));
    EXPECT_EQ(platform::Font::fontWithName("Helvetica", 12), label->titleFont());
    EXPECT_EQ(platform::Color::whiteColor(), label->titleColorForState(platform::kControlStateNormal));
    EXPECT_EQ(platform::Color::blackColor().withAlpha(0.1), label->backgroundColor());
    // The control is a button from the start but has no action during the countdown; its action is
    // added at the skip point.
    EXPECT_EQ(0u, label->actionCount(platform::kControlEventAllEvents));

    loop().advance(1);
    EXPECT_EQ("00:09", label->titleForState(platform::kControlStateNormal));
    EXPECT_FALSE(label->isUserInteractionEnabled()) << "the countdown takes no touches";
    EXPECT_EQ(GetParam().frame, label->frame());
    EXPECT_EQ(1u, buttonsOn(*hostPlayer).size()) << "one label, updated";
}

// The label is 44 by 44 and touches the edges: 320 - 44 = 276 on the right, 180 - 44 = 136 at the
// bottom, 160 - 22 = 138 in the centre. The skip button's place is 5 points in from the right, 320
// - 44 - 5 = 271, and an unknown position falls back to it.
INSTANTIATE_TEST_SUITE_P(
    Positions, MoviePlayerLabelTest,
    // A 320 by 180 player view.
    ::testing::Values(LabelCase{"TopRight",
                                XCountdownTimerPositionTopRight,
                                {276, 0, 44, 44},
                                platform::kControlContentHorizontalAlignmentRight},
                      LabelCase{"TopCenter",
                                XCountdownTimerPositionTopCenter,
                                {138, 0, 44, 44},
                                platform::kControlContentHorizontalAlignmentCenter},
                      LabelCase{"TopLeft",
                                XCountdownTimerPositionTopLeft,
                                {0, 0, 44, 44},
                                platform::kControlContentHorizontalAlignmentLeft},
                      LabelCase{"BottomLeft",
                                XCountdownTimerPositionBottomLeft,
                                {0, 136, 44, 44},
                                platform::kControlContentHorizontalAlignmentLeft},
                      LabelCase{"BottomCenter",
                                XCountdownTimerPositionBottomCenter,
                                {138, 136, 44, 44},
                                platform::kControlContentHorizontalAlignmentCenter},
                      LabelCase{"BottomRight",
                                XCountdownTimerPositionBottomRight,
                                {276, 136, 44, 44},
                                platform::kControlContentHorizontalAlignmentRight},
                      // Any other: where the skip button goes.
                      LabelCase{"Other", 6, {271, 0, 44, 44}, platform::kControlContentHorizontalAlignmentLeft}),
    [](const auto& info) { return std::string(info.param.name); });

// Half of 321 is 160.5, cut to 160; less half the label's 22 this gives x = 138. The bottom edge
// needs no halving: 181 - 44 = 137.
TEST_F(MoviePlayerSkipOffsetTest, CentredPositionsTruncateTheHalvesFirst) {
    hostPlayer->view()->setFrame(platform::Rect(0, 0, 321, 181));
    slot->countdownTimerPosition = XCountdownTimerPositionBottomCenter;
    startAd(kPreroll);
    EXPECT_EQ(platform::Rect(138, 137, 44, 44), skipControl()->frame());
}

// Type 2 makes no offset, so the skip delay is the full 30 seconds and the countdown starts there.
TEST_F(MoviePlayerSkipOffsetTest, ThePrerollWithoutAnOffsetCountsTheWholeDuration) {
    slot->skipOffsetType = 2;
    startAd(kPreroll);
    EXPECT_EQ("00:30", skipControl()->titleForState(platform::kControlStateNormal));
}

// An offset of zero still goes through the countdown stage: the button exists at once with an
// empty title, and gets its action at the tick at 0.5 s.
TEST_F(MoviePlayerSkipOffsetTest, SlotDefaultsShowAnEmptyLabelThenTheSkipButtonAtTheFirstTick) {
    startAd(kPreroll);
    const auto control = skipControl();
    EXPECT_EQ("", control->titleForState(platform::kControlStateNormal));
    loop().advance(0.5);
    EXPECT_TRUE(wrapper->isSkipButtonAdded());
    EXPECT_EQ(1u, control->actionCount(platform::kControlEventTouchUpInside));
}

TEST_F(MoviePlayerSkipOffsetTest, AtTheSkipPointTheLabelBecomesTheSkipButton) {
    provideCloseButtonImage();
    slot->skipOffsetTime = 10;
    // Put in the corner opposite the skip button's, so that the move at the skip point shows in
    // the frame.
    slot->countdownTimerPosition = XCountdownTimerPositionBottomLeft;
    startAd(kPreroll);
    const auto label = skipControl();
    loop().advance(10);

    const auto button = skipControl();
    // The wrapper turns the existing label into the skip button. Whatever the countdown had set on
    // it, such as title, background, alignment and disabled touches, therefore has to be undone,
    // as the checks below confirm.
    EXPECT_EQ(label, button) << "the same button";
    EXPECT_TRUE(wrapper->isSkipButtonAdded());
    EXPECT_EQ(platform::Rect(271, 0, 44, 44), button->frame());
    EXPECT_EQ(platform::kControlContentHorizontalAlignmentRight, button->contentHorizontalAlignment());
    EXPECT_EQ(platform::kControlContentVerticalAlignmentTop, button->contentVerticalAlignment());
    ASSERT_TRUE(button->imageForState(platform::kControlStateNormal));
    EXPECT_EQ(1, button->imageForState(platform::kControlStateNormal)->pixelWidth());
    EXPECT_EQ("", button->titleForState(platform::kControlStateNormal));
    EXPECT_EQ(platform::Color::clearColor(), button->backgroundColor());
    EXPECT_TRUE(button->isUserInteractionEnabled());
    EXPECT_EQ(1u, button->actionCount(platform::kControlEventTouchUpInside));
    // In a preroll the controls come back on the host's player, where the interstitial test looks
    // at the ad's own player.
    EXPECT_EQ(platform::kMovieControlStyleEmbedded, hostPlayer->controlStyle());

    loop().advance(2);
    EXPECT_EQ("", button->titleForState(platform::kControlStateNormal)) << "no countdown after the skip point";
}

TEST_F(MoviePlayerSkipOffsetTest, TappingSkipEndsThePrerollAndReportsTheSkipOnce) {
    slot->skipOffsetTime = 5;
    startAd(kPreroll);
    // Two seconds past the skip point, so that the reported time of 7 is seen to be the position
    // at the tap and not the offset of 5.
    loop().advance(7);
    recorder->clear();
    const auto button = skipControl();
    ASSERT_TRUE(button);

    EXPECT_TRUE(button->tap());
    // The order matters to the delegate: the browser is closed and the host gets its player back
    // before the skip is tracked and reported.
    EXPECT_EQ((Calls{"closeInAppBrowser", "playerPrerollDidFinishWithPlayer", "trackEventWithEventType:17",
                     "playerDidSkipVideo:7"}),
              recorder->calls);
    EXPECT_EQ(kHostVideo, hostPlayer->contentURL()->absoluteString());
    EXPECT_TRUE(buttonsOn(*hostPlayer).empty());
    EXPECT_TRUE(button->imageForState(platform::kControlStateNormal)) << "the library's close-button image";

    // Sends the event straight to the button, which the test's pointer keeps alive after it has
    // left the view. With the direct call and the 30 seconds that follow, this shows that neither
    // a repeated skip nor the end of the ad adds a call.
    button->sendActionsForControlEvents(platform::kControlEventTouchUpInside);
    wrapper->skipButtonTapped();
    loop().advance(30);
    EXPECT_EQ(4u, recorder->calls.size()) << "a second tap does nothing";
}

// A host may release the wrapper as soon as it hears that the preroll has finished. The calls
// after that one must still arrive, so the object has to stay alive until its skip handling
// returns.
TEST_F(MoviePlayerSkipOffsetTest, TheDelegateMayDropTheWrapperInsideTheSkip) {
    slot->skipOffsetTime = 1;
    startAd(kPreroll);
    loop().advance(2);
    recorder->afterCall = [this](const std::string& call) {
        if (call == "playerPrerollDidFinishWithPlayer") wrapper.reset();
    };
    skipControl()->tap();
    // Confirms that the release took place inside the callback; otherwise the last check would
    // prove nothing.
    EXPECT_EQ(nullptr, wrapper);
    EXPECT_EQ("playerDidSkipVideo:2", recorder->calls.back());
}

TEST_F(MoviePlayerSkipOffsetTest, TurningMovesTheLabelThenKeepsTheSkipButtonTopRight) {
    slot->skipOffsetTime = 10;
    slot->countdownTimerPosition = XCountdownTimerPositionBottomCenter;
    startAd(kPreroll);
    ASSERT_EQ(platform::Rect(138, 136, 44, 44), skipControl()->frame());

    // The view gets its new size before the device turns, so the label is laid out for 480 by 270:
    // 240 - 22 = 218 across and 270 - 44 = 226 down.
    hostPlayer->view()->setFrame(platform::Rect(0, 0, 480, 270));
    platform::Device::currentDevice().setOrientation(platform::kDeviceOrientationLandscapeLeft);
    EXPECT_EQ(platform::Rect(218, 226, 44, 44), skipControl()->frame());

    // Past the skip point the slot's bottom-centre position no longer counts: after turning back
    // the button is at the skip button's own place, x = 271.
    loop().advance(10);
    hostPlayer->view()->setFrame(platform::Rect(0, 0, 320, 180));
    platform::Device::currentDevice().setOrientation(platform::kDeviceOrientationPortrait);
    EXPECT_EQ(platform::Rect(271, 0, 44, 44), skipControl()->frame());
}

// Calling addSkipButton directly adds a second button beside the countdown label, so the test
// lists the buttons itself instead of using skipControl(), which expects one. The new button comes
// last, and 12.7 seconds are cut to "12", not rounded to 13.
TEST_F(MoviePlayerSkipOffsetTest, AddSkipButtonIsTitledWithTheWholeSeconds) {
    startAd(kPreroll);
    wrapper->setSkipDelay(12.7f);
    wrapper->addSkipButton();
    const auto buttons = buttonsOn(*hostPlayer);
    ASSERT_EQ(2u, buttons.size());
    EXPECT_EQ("12", buttons.back()->titleForState(platform::kControlStateNormal));
    EXPECT_EQ(platform::Rect(271, 0, 44, 44), buttons.back()->frame());
}

}  // namespace
}  // namespace brontalzel::test
