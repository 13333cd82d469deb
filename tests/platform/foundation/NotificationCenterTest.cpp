/*
 * Checks how notifications travel from a post to the registered handlers, and how loosely typed
 * user info is read back as text, integer or boolean. Tests register handlers on the shared
 * default center, post, and compare the labels that the handlers appended to the fixture's list,
 * so both the choice of handlers and their order show. Observers and senders are plain addresses
 * used as identities. Further tests change registrations in the middle of a delivery and use the
 * center from several threads.
 */
#include "platform/foundation/NotificationCenter.h"

#include "support/PlatformTest.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace brontalzel::platform {
namespace {

class NotificationCenterTest : public test::PlatformTest {
protected:
    static NotificationCenter& center() { return NotificationCenter::defaultCenter(); }

    // The handler owns its label but reaches the list through the fixture pointer, so it must not
    // run after the fixture is gone, although the center it is registered with is shared.
    NotificationCenter::Handler record(std::string label) {
        return [this, label = std::move(label)](const Notification&) { calls.push_back(label); };
    }

    std::vector<std::string> calls;
    // Just the addresses matter. Each member is a distinct object, so equal values still give
    // different identities.
    const int observerA = 0, observerB = 0, observerC = 0;
    const int senderX = 0, senderY = 0;
};

using Calls = std::vector<std::string>;

TEST_F(NotificationCenterTest, DeliversByNameAndSenderInRegistrationOrder) {
    center().addObserver(&observerA, "Changed", nullptr, record("any sender"));
    center().addObserver(&observerB, "Changed", &senderX, record("only X"));
    center().addObserver(&observerC, "Other", nullptr, record("other name"));
    // An empty name subscribes to every name, here from any sender because the sender is null.
    center().addObserver(&observerC, "", nullptr, record("every name"));

    struct Case {
        const char* name;
        const void* sender;
        Calls expected;
    };
    // A null sender at registration means any sender, but a post with a null sender does not reach
    // an observer bound to X, as the third row shows.
    const Case cases[] = {
        {"Changed", &senderX, {"any sender", "only X", "every name"}},
        {"Changed", &senderY, {"any sender", "every name"}},
        {"Changed", nullptr, {"any sender", "every name"}},
        {"Other", &senderX, {"other name", "every name"}},
        {"Unknown", nullptr, {"every name"}},
    };
    for (const auto& c : cases) {
        calls.clear();
        center().post(c.name, c.sender);
        EXPECT_EQ(calls, c.expected) << c.name;
    }
}

TEST_F(NotificationCenterTest, DeliveryIsSynchronousOnThePostingThreadWithNameSenderAndInfo) {
    std::thread::id deliveredOn;
    std::optional<std::string> url;
    const void* sender = nullptr;
    std::string name;
    center().addObserver(&observerA, "Loaded", nullptr, [&](const Notification& n) {
        deliveredOn = std::this_thread::get_id();
        name = n.name;
        sender = n.sender;
        url = n.userInfo.text("url");
    });
    // Posting from a second thread shows which thread runs the handler. The join orders the
    // handler's writes to the captured locals before the checks that read them.
    std::thread poster([&] { center().post("Loaded", &senderX, UserInfo{{{"url", std::string("http://a/")}}}); });
    poster.join();
    EXPECT_NE(deliveredOn, std::this_thread::get_id());
    EXPECT_EQ(name, "Loaded");
    EXPECT_EQ(sender, &senderX);
    EXPECT_EQ(url, "http://a/");
}

TEST_F(NotificationCenterTest, UserInfoReadings) {
    UserInfo info{{
        {"yes", true},
        {"no", false},
        {"count", int64_t{42}},
        {"negative", int64_t{-7}},
        {"half", 1.5},
        {"whole", 2.0},
        {"huge", 1e300},
        {"text", "12abc"},
        {"word", "Yes"},
        {"empty", std::monostate{}},
        {"object", std::make_shared<int>(3)},
    }};
    struct Case {
        const char* key;
        std::optional<std::string> text;
        std::optional<int64_t> integer;
        bool boolean;
    };
    // Integers are cut toward zero (1.5 gives 1), clamped at the limit (1e300), and read from
    // leading digits in text ("12abc" gives 12). "Yes" has no digits, so it gives 0, yet it is
    // true as a boolean. An object has no text or integer reading but counts as true.
    const Case cases[] = {
        {"yes", "1", 1, true},
        {"no", "0", 0, false},
        {"count", "42", 42, true},
        {"negative", "-7", -7, true},
        {"half", "1.5", 1, true},
        {"whole", "2", 2, true},
        {"huge", "1e+300", std::numeric_limits<int64_t>::max(), true},
        {"text", "12abc", 12, true},
        {"word", "Yes", 0, true},
        {"empty", std::nullopt, std::nullopt, false},
        {"object", std::nullopt, std::nullopt, true},
        {"missing", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(info.text(c.key), c.text) << c.key;
        EXPECT_EQ(info.integer(c.key), c.integer) << c.key;
        EXPECT_EQ(info.boolean(c.key), c.boolean) << c.key;
    }
    // An empty value and a missing key give the same three readings; contains() is what tells them
    // apart.
    EXPECT_TRUE(info.contains("empty"));
    EXPECT_FALSE(info.contains("missing"));
}

TEST_F(NotificationCenterTest, RemovalByObserverNameAndToken) {
    center().addObserver(&observerA, "One", nullptr, record("A one"));
    center().addObserver(&observerA, "Two", nullptr, record("A two"));
    auto token = center().addObserver(&observerB, "One", nullptr, record("B one"));
    center().addObserver(&observerC, "One", nullptr, record("C one"));

    // Removal by observer and name leaves A's "Two" in place, and the token takes away just B's
    // registration. Posting "One" then reaches C, and "Two" reaches A.
    center().removeObserver(&observerA, "One");
    center().removeToken(token);
    center().post("One");
    center().post("Two");
    EXPECT_EQ(calls, (Calls{"C one", "A two"}));

    calls.clear();
    center().removeObserver(&observerA);
    center().post("Two");
    EXPECT_TRUE(calls.empty());

    center().addObserver(&observerB, "Three", nullptr, record("B three"));
    center().removeObserver(&observerB, "");  // an empty name removes every name
    center().post("Three");
    EXPECT_TRUE(calls.empty());

    // C's "One" registration is still there at this point, so the silence after the next post is
    // due to reset().
    center().reset();
    center().post("One");
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotificationCenterTest, ChangesDuringDeliveryTakeEffectAtOnce) {
    ObserverToken laterToken = 0;
    // A is registered first, so it runs before the other two and removes them before their turn. C
    // is added during the delivery and has to wait for the next post, while the nested post
    // finishes inside this handler. The result is "A", "nested". The token is captured by
    // reference because it is assigned after this registration.
    center().addObserver(&observerA, "Go", nullptr, [&](const Notification&) {
        calls.push_back("A");
        center().removeObserver(&observerB);
        center().removeToken(laterToken);
        center().addObserver(&observerC, "Go", nullptr, record("C added"));
        center().post("Nested");  // handlers run without the lock held
    });
    center().addObserver(&observerB, "Go", nullptr, record("B removed"));
    laterToken = center().addObserver(&observerA, "Go", nullptr, record("A token removed"));
    center().addObserver(&observerA, "Nested", nullptr, record("nested"));

    center().post("Go");
    EXPECT_EQ(calls, (Calls{"A", "nested"}));

    calls.clear();
    center().removeObserver(&observerA, "Go");
    center().post("Go");
    EXPECT_EQ(calls, (Calls{"C added"}));
}

TEST_F(NotificationCenterTest, RegistrationAndPostingFromManyThreads) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> delivered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The address of this local serves as both observer and sender, so a post reaches just
            // the handler of its own thread, even though the threads share the name "Tick".
            int self = t;
            for (int i = 0; i < kRounds; ++i) {
                auto token = center().addObserver(&self, "Tick", &self, [&](const Notification&) { ++delivered; });
                center().post("Tick", &self);
                center().removeToken(token);
                // The token is already removed, so this post must add nothing. One delivery per
                // round gives 4 * 200 = 800.
                center().post("Tick", &self);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(delivered, kThreads * kRounds);
}

}  // namespace
}  // namespace brontalzel::platform
