/*
 * Checks how the expand, resize and orientation properties are read from a command's text
 * arguments and written back as JavaScript object text. A test hands a small map to
 * propertiesFromArgs() and compares the fields or the whole description(). The parameterised tests
 * run one body over a table of texts, where text that cannot be read must leave the default. The
 * last tests cover codes outside the enumerations, the conversion of a fractional size to
 * integers, and the debug log.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "delivery/DeliveryTest.h"
#include "delivery/XGlobalConfiguration.h"
#include "richmedia/XMRAIDExpandProperties.h"
#include "richmedia/XMRAIDOrientationProperties.h"
#include "richmedia/XMRAIDResizeProperties.h"

namespace brontalzel {
namespace {

using Args = std::map<std::string, std::string>;
// The upper value at which integers that are too large stop, both when read from text and when
// converted from a size.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// An empty map leaves each property at its default, and the defaults are not all zero or false:
// orientation changes are allowed and the close position is top-right.
TEST(XMRAIDPropertiesDefaults, DescribeTheDefaultsOfAnEmptyCommand) {
    EXPECT_EQ(XMRAIDExpandProperties::propertiesFromArgs({}).description(),
              "{width:0,height:0,useCustomClose:false}");
    EXPECT_EQ(XMRAIDOrientationProperties::propertiesFromArgs({}).description(),
              "{allowOrientationChange:true,forceOrientation:'none'}");
    EXPECT_EQ(XMRAIDResizeProperties::propertiesFromArgs({}).description(),
              "{width:0,height:0,customClosePosition:'top-right',offsetX:0,offsetY:0,allowOffscreen:false}");
    // A default-built object and one read from an empty command must agree, so a default changed
    // in only one of the two ways shows here.
    EXPECT_EQ(XMRAIDExpandProperties{}.description(), XMRAIDExpandProperties::propertiesFromArgs({}).description());
}

// A text as a command may carry it, and the integer it must be read as.
struct IntegerCase {
    const char* text;
    int64_t value;
};

class IntegerReading : public ::testing::TestWithParam<IntegerCase> {};

// Every integer property reads its text the same way; a mistake in one key
// would show in its own column of the description.
TEST_P(IntegerReading, ReadsEveryIntegerPropertyFromItsText) {
    const IntegerCase& c = GetParam();
    // The expected number in decimal, put into the descriptions below. For "320px" it is 320.
    const std::string n = std::to_string(c.value);

    // Both keys carry the same text, so a key that is read differently stands out.
    const auto expand = XMRAIDExpandProperties::propertiesFromArgs({{"width", c.text}, {"height", c.text}});
    EXPECT_EQ(expand.width, c.value);
    EXPECT_EQ(expand.height, c.value);
    EXPECT_EQ(expand.description(), "{width:" + n + ",height:" + n + ",useCustomClose:false}");

    const auto resize = XMRAIDResizeProperties::propertiesFromArgs(
        {{"width", c.text}, {"height", c.text}, {"offsetX", c.text}, {"offsetY", c.text}});
    // One comparison covers all four integers and also shows that the other two properties kept
    // their defaults.
    EXPECT_EQ(resize.description(), "{width:" + n + ",height:" + n + ",customClosePosition:'top-right',offsetX:" + n +
                                        ",offsetY:" + n + ",allowOffscreen:false}");
}

// Reading skips leading blanks and tabs, takes an optional sign and stops at the first character
// that is no digit: "320px" gives 320, "12.9" gives 12 and "0x1F" gives 0. The sign must touch its
// digits, so "- 5" gives 0. Texts without a leading number give 0. Twenty nines do not fit into 64
// bits and stop at the largest or smallest value instead of wrapping round.
INSTANTIATE_TEST_SUITE_P(Texts, IntegerReading,
                         ::testing::Values(IntegerCase{"320", 320}, IntegerCase{"320px", 320}, IntegerCase{"12.9", 12},
                                           IntegerCase{"abc", 0}, IntegerCase{"", 0}, IntegerCase{"-40", -40},
                                           IntegerCase{"-50", -50}, IntegerCase{"+7", 7}, IntegerCase{"  25", 25},
                                           IntegerCase{"\t 8x", 8}, IntegerCase{"- 5", 0}, IntegerCase{"0x1F", 0},
                                           IntegerCase{"99999999999999999999", kMax},
                                           IntegerCase{"-99999999999999999999", kMin}));

TEST(XMRAIDPropertiesIntegers, KeysAreReadOnlyForTheirOwnProperty) {
    // Four different numbers, so two swapped keys cannot go unnoticed. The extra Width with a
    // capital letter must be ignored, or width could become 1.
    const auto resize = XMRAIDResizeProperties::propertiesFromArgs(
        {{"width", "300"}, {"height", "50"}, {"offsetX", "-10"}, {"offsetY", "20"}, {"Width", "1"}});
    EXPECT_EQ(resize.width, 300);
    EXPECT_EQ(resize.height, 50);
    EXPECT_EQ(resize.offsetX, -10);
    EXPECT_EQ(resize.offsetY, 20);
}

// Two expected results for each text, because the flags start from opposite defaults: two are off
// until "true" is read, and one is on until "false" is read.
struct FlagCase {
    const char* text;
    bool customCloseAndOffscreen;  // "true" turns these on
    bool orientationChange;        // "false" turns this off
};

class FlagWords : public ::testing::TestWithParam<FlagCase> {};

// The one text is given to three classes, each under its own key, so a looser comparison in any of
// them fails.
TEST_P(FlagWords, MatchOnlyTheExactLowerCaseWord) {
    const FlagCase& c = GetParam();
    EXPECT_EQ(XMRAIDExpandProperties::propertiesFromArgs({{"useCustomClose", c.text}}).useCustomClose,
              c.customCloseAndOffscreen);
    EXPECT_EQ(XMRAIDResizeProperties::propertiesFromArgs({{"allowOffscreen", c.text}}).allowOffscreen,
              c.customCloseAndOffscreen);
    EXPECT_EQ(XMRAIDOrientationProperties::propertiesFromArgs({{"allowOrientationChange", c.text}})
                  .allowOrientationChange,
              c.orientationChange);
}

// Only the exact words count. "TRUE", "1" and " true" expect false and true, which are simply the
// two defaults: no case folding, no trimming and no reading of numbers. The exact "false" is the
// only row that turns orientation changes off.
INSTANTIATE_TEST_SUITE_P(Texts, FlagWords,
                         ::testing::Values(FlagCase{"true", true, true}, FlagCase{"false", false, false},
                                           FlagCase{"TRUE", false, true}, FlagCase{"True", false, true},
                                           FlagCase{"1", false, true}, FlagCase{"yes", false, true},
                                           FlagCase{" true", false, true}, FlagCase{"true ", false, true},
                                           FlagCase{"False", false, true}, FlagCase{"FALSE", false, true},
                                           FlagCase{"no", false, true}, FlagCase{"0", false, true},
                                           FlagCase{"false ", false, true}, FlagCase{"", false, true}));

// Used for both word lists. The value is the stored code, and the last field is the word that
// description() writes for it.
struct WordCase {
    const char* text;
    int value;
    const char* described;
};

class ForceOrientationWords : public ::testing::TestWithParam<WordCase> {};

// Checks the stored code and the written word together, so a mix-up in either direction shows.
TEST_P(ForceOrientationWords, GiveTheirOrientationOrLeaveNone) {
    const WordCase& c = GetParam();
    const auto properties = XMRAIDOrientationProperties::propertiesFromArgs({{"forceOrientation", c.text}});
    EXPECT_EQ(properties.forceOrientation, c.value);
    EXPECT_EQ(properties.description(),
              std::string("{allowOrientationChange:true,forceOrientation:'") + c.described + "'}");
}

// Words in another case or with a blank at the end leave none. The text "1" is not taken as a code
// either.
INSTANTIATE_TEST_SUITE_P(Texts, ForceOrientationWords,
                         ::testing::Values(WordCase{"portrait", XMRAIDForceOrientationPortrait, "portrait"},
                                           WordCase{"landscape", XMRAIDForceOrientationLandscape, "landscape"},
                                           WordCase{"none", XMRAIDForceOrientationNone, "none"},
                                           WordCase{"Landscape", XMRAIDForceOrientationNone, "none"},
                                           WordCase{"Portrait", XMRAIDForceOrientationNone, "none"},
                                           WordCase{"landscape ", XMRAIDForceOrientationNone, "none"},
                                           WordCase{"1", XMRAIDForceOrientationNone, "none"}));

class ClosePositionWords : public ::testing::TestWithParam<WordCase> {};

// An unknown word leaves top-right, so the position differs from orientation in having a real
// place as its fallback.
TEST_P(ClosePositionWords, GiveTheirPositionOrLeaveTopRight) {
    const WordCase& c = GetParam();
    const auto properties = XMRAIDResizeProperties::propertiesFromArgs({{"customClosePosition", c.text}});
    EXPECT_EQ(properties.customClosePosition, c.value);
    EXPECT_EQ(properties.description(), std::string("{width:0,height:0,customClosePosition:'") + c.described +
                                            "',offsetX:0,offsetY:0,allowOffscreen:false}");
}

// The first seven rows go from word to code and back to the same word. The last four, such as
// "middle" and "Top-Left", end at top-right. "0" is there to show that digits are not read as a
// code.
INSTANTIATE_TEST_SUITE_P(
    Texts, ClosePositionWords,
    ::testing::Values(WordCase{"top-left", XMRAIDCustomClosePositionTopLeft, "top-left"},
                      WordCase{"top-center", XMRAIDCustomClosePositionTopCenter, "top-center"},
                      WordCase{"top-right", XMRAIDCustomClosePositionTopRight, "top-right"},
                      WordCase{"center", XMRAIDCustomClosePositionCenter, "center"},
                      WordCase{"bottom-left", XMRAIDCustomClosePositionBottomLeft, "bottom-left"},
                      WordCase{"bottom-center", XMRAIDCustomClosePositionBottomCenter, "bottom-center"},
                      WordCase{"bottom-right", XMRAIDCustomClosePositionBottomRight, "bottom-right"},
                      WordCase{"middle", XMRAIDCustomClosePositionTopRight, "top-right"},
                      WordCase{"Top-Left", XMRAIDCustomClosePositionTopRight, "top-right"},
                      WordCase{"top-left ", XMRAIDCustomClosePositionTopRight, "top-right"},
                      WordCase{"0", XMRAIDCustomClosePositionTopRight, "top-right"}));

TEST(XMRAIDPropertiesDescriptions, WriteEveryPropertyInItsPlace) {
    XMRAIDExpandProperties expand;
    expand.width = 300;
    // A negative height is written as it stands, so description() does not correct values.
    expand.height = -250;
    expand.useCustomClose = true;
    EXPECT_EQ(expand.description(), "{width:300,height:-250,useCustomClose:true}");

    XMRAIDOrientationProperties orientation;
    // Both fields are moved off their defaults, so a description that printed fixed text would
    // fail.
    orientation.allowOrientationChange = false;
    orientation.forceOrientation = XMRAIDForceOrientationLandscape;
    EXPECT_EQ(orientation.description(), "{allowOrientationChange:false,forceOrientation:'landscape'}");

    // Six keys with six values that differ from the defaults, so a property that is not read would
    // show its default in the description.
    const auto resize = XMRAIDResizeProperties::propertiesFromArgs({{"width", "320"},
                                                                     {"height", "50"},
                                                                     {"customClosePosition", "bottom-center"},
                                                                     {"offsetX", "-4"},
                                                                     {"offsetY", "12"},
                                                                     {"allowOffscreen", "true"}});
    EXPECT_EQ(resize.description(),
              "{width:320,height:50,customClosePosition:'bottom-center',offsetX:-4,offsetY:12,allowOffscreen:true}");

    // The integers' extremes, written in full.
    XMRAIDResizeProperties extremes;
    // The smallest 64-bit value has no positive counterpart of the same type, so writing it by
    // negating it first would overflow. The expected text has to be exactly -9223372036854775808.
    extremes.width = std::numeric_limits<int64_t>::min();
    extremes.height = std::numeric_limits<int64_t>::max();
    extremes.offsetX = -1;
    extremes.offsetY = 0;
    EXPECT_EQ(extremes.description(),
              "{width:-9223372036854775808,height:9223372036854775807,customClosePosition:'top-right',offsetX:-1,"
              "offsetY:0,allowOffscreen:false}");
}

TEST(XMRAIDPropertiesDescriptions, CodesOutsideTheEnumerationsReadAsTheDefaultWord) {
    // The codes -1 and 3 lie just outside the three orientation words, and 7 lies further away.
    // The fields accept such numbers, so description() must not use them as an unchecked table
    // index.
    for (int code : {-1, 3, 7}) {
        XMRAIDOrientationProperties orientation;
        orientation.forceOrientation = code;
        EXPECT_EQ(orientation.description(), "{allowOrientationChange:true,forceOrientation:'none'}") << code;
    }
    // The same for the seven close positions: 7 is the first code past the last word.
    for (int code : {-1, 7, 100}) {
        XMRAIDResizeProperties resize;
        resize.customClosePosition = code;
        // Searches for this one property alone, since the rest of the description has its own
        // tests.
        EXPECT_NE(resize.description().find("customClosePosition:'top-right'"), std::string::npos) << code;
    }
}

TEST(XMRAIDExpandPropertiesInitWithSize, TruncatesTowardZeroAndSaturates) {
    struct Case {
        platform::Size size;
        int64_t width;
        int64_t height;
    };
    // Fractions are cut toward zero: 320.9 gives 320, and -3.7 gives -3 rather than -4. NaN gives
    // 0, 1e300 stops at kMax, and -1e300 and minus infinity stop at kMin. Converting such doubles
    // with a plain cast is undefined in C++, so the range has to be tested before the conversion.
    const Case cases[] = {
        {{320.9, 480.2}, 320, 480},
        {{-3.7, 0.99}, -3, 0},
        {{std::nan(""), 1e300}, 0, kMax},
        {{-1e300, -INFINITY}, kMin, kMin},
    };
    for (const Case& c : cases) {
        const auto properties = XMRAIDExpandProperties::initWithSize(c.size);
        EXPECT_EQ(properties.width, c.width) << c.size.width;
        EXPECT_EQ(properties.height, c.height) << c.size.height;
        // A size says nothing about the close button, so this flag stays at its default.
        EXPECT_FALSE(properties.useCustomClose);
    }
}

// The log tests need debugLines() from this fixture, which the plain tests above do without.
class XMRAIDPropertiesLogTest : public test::DeliveryTest {};

TEST_F(XMRAIDPropertiesLogTest, ReadingACommandLogsTheNewObjectOnlyWhileDebugLogsAreOn) {
    // The returned object is dropped on purpose: only the log matters. The same call is repeated
    // after the switch, so the setting is the one difference between the two.
    XMRAIDOrientationProperties::propertiesFromArgs({{"forceOrientation", "portrait"}});
    EXPECT_TRUE(debugLines().empty());

    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    XMRAIDOrientationProperties::propertiesFromArgs({{"forceOrientation", "portrait"}});
    // The lines are joined before the search, so the test does not depend on how the text is
    // spread over them.
    std::string log;
    for (const std::string& line : debugLines()) {
        log += line;
    }
    EXPECT_NE(log.find("Start: propertiesFromArgs"), std::string::npos) << log;
    // The logged object already holds portrait, so it is written after the arguments were read and
    // not when it was still at its defaults.
    EXPECT_NE(log.find("{allowOrientationChange:true,forceOrientation:'portrait'}"), std::string::npos) << log;
    EXPECT_NE(log.find("End: propertiesFromArgs"), std::string::npos) << log;
}

}  // namespace
}  // namespace brontalzel
