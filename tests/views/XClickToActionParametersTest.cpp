/*
 * Pins down a value that is a text, a date or JSON as it was read, one kind at a time. The first
 * test fixes the borders between the kinds, the second how fromReadValue() sorts its input, and
 * the third the printed form. The tests share no state.
 */
#include "views/XClickToActionParameters.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace brontalzel {
namespace {

// Each kind answers only as itself, and no value of one kind equals a value
// of another, even when both would print alike.
TEST(XClickToActionValueTest, TextsDatesAndReadValuesStayApart) {
    const XClickToActionValue text("-900000");
    const XClickToActionValue date(platform::Date::dateWithTimeIntervalSince1970(1'433'152'800));
    const XClickToActionValue number = XClickToActionValue::fromReadValue(nlohmann::json(-900000.0));

    ASSERT_TRUE(text.text());
    EXPECT_EQ(*text.text(), "-900000");
    EXPECT_FALSE(text.date());
    EXPECT_FALSE(text.readValue());

    ASSERT_TRUE(date.date());
    EXPECT_EQ(date.date()->timeIntervalSince1970, 1'433'152'800);
    EXPECT_FALSE(date.text());
    EXPECT_FALSE(date.readValue());

    ASSERT_TRUE(number.readValue());
    EXPECT_EQ(*number.readValue(), nlohmann::json(-900000.0));
    EXPECT_FALSE(number.text());
    EXPECT_FALSE(number.date());

    EXPECT_NE(text, number);
    // The text spells the very seconds the date holds, so the kind alone makes them differ.
    EXPECT_NE(XClickToActionValue("1433152800"), date);
    EXPECT_EQ(XClickToActionValue(), XClickToActionValue(""));
}

TEST(XClickToActionValueTest, AReadTextIsATextAndOtherKindsAreKeptAsRead) {
    EXPECT_EQ(XClickToActionValue::fromReadValue(nlohmann::json("2015-06-01T10:00:00Z")),
              XClickToActionValue("2015-06-01T10:00:00Z"));
    // A JSON null that was read still counts as a present value: readValue() must be set and hold
    // null.
    for (const nlohmann::json& read : {nlohmann::json(true), nlohmann::json(nullptr), nlohmann::json::object()}) {
        const XClickToActionValue value = XClickToActionValue::fromReadValue(read);
        ASSERT_TRUE(value.readValue()) << read;
        EXPECT_EQ(*value.readValue(), read);
    }
}

TEST(XClickToActionValueTest, DescriptionNeverThrowsOnTheReadersBytes) {
    EXPECT_EQ(XClickToActionValue("tel:1").description(), "tel:1");
    EXPECT_EQ(XClickToActionValue(platform::Date{12.5}).description(), "date 12.5");
    // The byte FF is not valid UTF-8, and a strict JSON dump throws on it. The expected EF BF BD
    // encodes U+FFFD, the replacement character.
    const nlohmann::json odd = nlohmann::json::object({{"a", std::string("\xff")}});
    EXPECT_EQ(XClickToActionValue::fromReadValue(odd).description(), "{\"a\":\"\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace brontalzel
