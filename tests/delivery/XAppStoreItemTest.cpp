/*
 * Checks how an item number is read out of store URLs, with a table of URLs and the number, or
 * none, expected from each.
 */
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <vector>

#include "delivery/XAppStoreItem.h"

namespace brontalzel::test {
namespace {

struct ItemCase {
    const char* text;
    std::optional<int64_t> item;
};

TEST(XAppStoreItemTest, ItemNumberIsTheDigitsOfTheFirstIdThatDigitsFollow) {
    // The "id" is matched in any letter case and the first one followed by a digit wins, so
    // Id9/id8 gives 9. Digits end at the first other character, as in ID77x, and a number too
    // large for 64 bits is held at INT64_MAX.
    const std::vector<ItemCase> cases = {
        {"https://itunes.apple.com/us/app/game/id12345?mt=8", 12345},
        {"https://apps.apple.com/app/ID77x", 77},
        {"https://apps.apple.com/app/Id9/id8", 9},
        // A name beginning with "id" comes before the item's own "/id".
        {"https://apps.apple.com/us/app/idle-heroes/id1234567", 1234567},
        {"https://apps.apple.com/app/idea", std::nullopt},
        {"https://apps.apple.com/app/id", std::nullopt},
        {"https://apps.apple.com/app/game", std::nullopt},
        {"https://apps.apple.com/id99999999999999999999999", INT64_MAX},
    };
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XAppStoreItemIdentifier(c.text), c.item);
    }
}

}  // namespace
}  // namespace brontalzel::test
