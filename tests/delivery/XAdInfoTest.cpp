/*
 * Checks the road from a response body to an ad record. The parser accepts only a JSON object or
 * array, and the record then takes its text fields from the first element of the "Ad" array. Two
 * kinds of absence stay apart: a usable ad that lacks a member gives the text "(null)", while an
 * answer with no usable ad leaves the fields without a value. Tests over all fields loop through
 * one table of member pointers.
 */
#include "delivery/DeliveryTest.h"
#include "delivery/XAdInfo.h"
#include "delivery/XJSONResponseParser.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brontalzel::test {
namespace {

using TextField = std::optional<std::string> XAdInfo::*;

// Every text field with the member it is read from.
const std::vector<std::pair<std::string, TextField>>& textFields() {
    // Holds 23 pairs, built on the first call and shared by reference afterwards. A text field
    // left out here escapes the tests that loop over the table.
    static const std::vector<std::pair<std::string, TextField>> fields = {
        {"ClkUrl", &XAdInfo::clickTrackingURL}, {"ImpUrl", &XAdInfo::impressionTrackingURL},
        {"Pos", &XAdInfo::adPosition},          {"H", &XAdInfo::adHeight},
        {"W", &XAdInfo::adWidth},               {"AdType", &XAdInfo::adType},
        {"FileUrl", &XAdInfo::fileURL},         {"Text", &XAdInfo::text},
        {"ExtraHT", &XAdInfo::extraHT},         {"ExtraTx", &XAdInfo::extraTx},
        {"TargW", &XAdInfo::targW},             {"AccCampId", &XAdInfo::accCampId},
        {"CreId", &XAdInfo::creId},             {"AdvId", &XAdInfo::advId},
        {"CPM", &XAdInfo::cpm},                 {"CPC", &XAdInfo::cpc},
        {"CPA", &XAdInfo::cpa},                 {"eCPM", &XAdInfo::eCpm},
        {"BTSeg", &XAdInfo::btSeg},             {"Ref", &XAdInfo::ref},
        {"CampKey", &XAdInfo::campKey},         {"ExclCamp", &XAdInfo::exclCamp},
        {"IO", &XAdInfo::io},
    };
    return fields;
}

// A body the parser refuses is passed on as an empty result, so record creation has to cope with
// having no document at all.
std::shared_ptr<XAdInfo> read(const std::string& body) {
    return XAdInfo::create(XJSONResponseParser().parseJSONResponseWithData(body));
}

class XAdInfoTest : public DeliveryTest {};

TEST_F(XAdInfoTest, EveryFieldIsReadFromItsOwnMember) {
    nlohmann::json ad = nlohmann::json::object();
    // Each value is made from its own key, so two fields reading each other's members would be
    // caught.
    for (const auto& [key, field] : textFields()) ad[key] = key + "-value";
    ad["Alt"] = "not read";
    // The inner braces make a one-element array around the ad, which is the shape the record looks
    // for.
    const auto info = XAdInfo::create(nlohmann::json{{"Ad", {ad}}});
    for (const auto& [key, field] : textFields()) {
        EXPECT_EQ((*info).*field, key + "-value") << key;
    }
}

TEST_F(XAdInfoTest, MissingMembersReadAsNullTextAndTheOthersAsWritten) {
    const auto info = read(R"({"Ad":[{"AdType":"text/html","Text":"hi"}]})");
    EXPECT_EQ(info->adType, "text/html");
    EXPECT_EQ(info->text, "hi");
    int nullTexts = 0;
    for (const auto& [key, field] : textFields()) {
        if (key != "AdType" && key != "Text") {
            EXPECT_EQ((*info).*field, "(null)") << key;
            ++nullTexts;
        }
    }
    // 23 fields less the two that were sent; the count shows that the loop skipped no others.
    EXPECT_EQ(nullTexts, 21);
}

struct ValueCase {
    // Pasted into the body unquoted, so a text value has to bring its own quotation marks.
    const char* member;  // the JSON text of the member's value
    const char* text;
};

class XAdInfoValueTest : public XAdInfoTest, public ::testing::WithParamInterface<ValueCase> {};

// The member "320" gives the body {"Ad":[{"W":320}]} and must read back as the text 320.
TEST_P(XAdInfoValueTest, ValueReadsAsItsDescription) {
    const auto info = read(std::string(R"({"Ad":[{"W":)") + GetParam().member + "}]}");
    EXPECT_EQ(info->adWidth, GetParam().text);
}

// An explicit null reads "<null>", unlike a missing member, which reads "(null)". Booleans become
// 1 and 0, arrays and objects their compact JSON, and the escaped letter its two UTF-8 bytes.
INSTANTIATE_TEST_SUITE_P(Descriptions, XAdInfoValueTest,
                         ::testing::Values(ValueCase{"320", "320"}, ValueCase{"null", "<null>"},
                                           ValueCase{"true", "1"}, ValueCase{"false", "0"},
                                           ValueCase{"2.5", "2.5"}, ValueCase{"-7", "-7"},
                                           ValueCase{R"("")", ""}, ValueCase{R"("\u00e9")", "\xC3\xA9"},
                                           ValueCase{R"([1,"a"])", R"([1,"a"])"},
                                           ValueCase{R"({"x":1})", R"({"x":1})"}));

TEST_F(XAdInfoTest, WidthAndNullImpressionAsThePartsMeetThem) {
    const auto info = read(R"({"Ad":[{"W":320,"ImpUrl":null}]})");
    EXPECT_EQ(info->adWidth, "320");
    EXPECT_EQ(info->impressionTrackingURL, "<null>");
}

// A value built in code may hold bytes that are not UTF-8; the debug lines
// that show it must not throw.
TEST_F(XAdInfoTest, ValueWithTextThatIsNotUtf8IsReadWithDebugLogsOn) {
    // With the switch off, the debug macro would not evaluate its arguments and the risky
    // conversion would never run.
    XGlobalConfiguration::sharedInstance().setEnableDebugLogs(true);
    // The byte E9 opens a longer UTF-8 sequence that never follows; nlohmann's dump throws on such
    // text under its default error handling.
    const std::string latin1 = "caf\xE9";
    std::shared_ptr<XAdInfo> info;
    EXPECT_NO_THROW(info = XAdInfo::create(nlohmann::json{{"Ad", {{{"Text", latin1}}}}, {"Note", latin1}}));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->text, latin1);
    // Here "Ad" is itself the bad text, so the way without a usable ad must not throw either.
    EXPECT_NO_THROW(XAdInfo::create(nlohmann::json{{"Ad", latin1}}));
}

TEST_F(XAdInfoTest, OnlyTheFirstAdIsRead) {
    const auto info = read(R"({"Ad":[{"Text":"first"},{"Text":"second","AdType":"image/png"}]})");
    EXPECT_EQ(info->text, "first");
    // The second ad's type is not used to fill the gap in the first one.
    EXPECT_EQ(info->adType, "(null)");
}

class XAdInfoShapeTest : public XAdInfoTest, public ::testing::WithParamInterface<const char*> {};

// Bodies without a usable first ad: every text field stays nil.
TEST_P(XAdInfoShapeTest, AnswerWithoutUsableAdLeavesEveryTextNil) {
    const auto info = read(GetParam());
    // Even a body that cannot be used yields a record, so callers find the failure in the empty
    // fields, not in a null pointer.
    ASSERT_TRUE(info);
    for (const auto& [key, field] : textFields()) EXPECT_FALSE((*info).*field) << key;
    EXPECT_EQ(info->httpResponseCode, 0);
    EXPECT_FALSE(info->responseContent);
}

// Wrong shapes come first: an empty list, another key, an array on top, an object where the array
// belongs. A first element that is not an object counts as no ad even when a good one follows.
// Then come bodies that are not JSON, are cut short or have text after the end.
INSTANTIATE_TEST_SUITE_P(EdgeBodies, XAdInfoShapeTest,
                         ::testing::Values(R"({"Ad":[]})", R"({"Ads":[{"Text":"x"}]})",
                                           R"([{"Ad":[{"Text":"x"}]}])", R"({"Ad":{"Text":"x"}})",
                                           R"({"Ad":["x",{"Text":"x"}]})", R"({"Ad":[null]})",
                                           R"({"Ad":"text"})", R"({"Ad":null})", "", "not json",
                                           "<html><body>redirect</body></html>", "\x89PNG\r\n\x1a\n",
                                           R"({"Ad":[{"Text":"x"}]} trailing)", R"({"Ad":[{"Text":"x")"));

struct ParseCase {
    const char* body;
    bool document;
};

class XJSONResponseParserTest : public XAdInfoTest, public ::testing::WithParamInterface<ParseCase> {};

TEST_P(XJSONResponseParserTest, OnlyObjectsAndArraysAreDocuments) {
    EXPECT_EQ(XJSONResponseParser().parseJSONResponseWithData(GetParam().body).has_value(), GetParam().document)
        << GetParam().body;
}

// Numbers, texts, null and booleans are valid JSON but are refused as documents. So is a second
// object after the first, and a text in which the byte C3 is followed by 28, which cannot continue
// it.
INSTANTIATE_TEST_SUITE_P(
    Bodies, XJSONResponseParserTest,
    ::testing::Values(ParseCase{R"({"Ad":[]})", true}, ParseCase{"[]", true}, ParseCase{"  {}\n", true},
                      ParseCase{"5", false}, ParseCase{R"("text")", false}, ParseCase{"null", false},
                      ParseCase{"true", false}, ParseCase{"", false}, ParseCase{"{", false},
                      ParseCase{"{\"Text\":\"\xC3\x28\"}", false},  // invalid UTF-8 inside a string
                      ParseCase{"{\"a\":1}{\"b\":2}", false}));

// A depth of 2 gives {"Ad":[{"Text":[[]]}]}.
std::string nestedText(int depth) {
    return std::string(R"({"Ad":[{"Text":)") + std::string(depth, '[') + std::string(depth, ']') + "}]}";
}

TEST_F(XAdInfoTest, NestingIsReadUpToASaneDepthAndRefusedBeyondIt) {
    const auto shallow = read(nestedText(100));
    ASSERT_TRUE(shallow->text);
    // 100 opening and 100 closing brackets, since the nested array reads as its JSON text.
    EXPECT_EQ(shallow->text->size(), 200u);
    // At this depth an unlimited recursive reader could exhaust the stack; the answer must end up
    // as one without an ad instead.
    const auto deep = read(nestedText(100000));
    EXPECT_FALSE(deep->text);
}

}  // namespace
}  // namespace brontalzel::test
