/*
 * Checks a registry that maps names to factories and hands out their products through the
 * interface they were registered for. A lookup that cannot be served returns null, so callers have
 * to test the result of instantiate. The tests share one registry, which the fixture refers to and
 * does not create.
 */
#include "platform/services/ClassRegistry.h"

#include <gtest/gtest.h>

#include "platform/services/ServicesTest.h"

namespace brontalzel::platform {
namespace {

struct BannerInterface {
    virtual ~BannerInterface() = default;
    virtual std::string kind() const = 0;
};
struct SiblingBanner : BannerInterface {
    std::string kind() const override { return "sibling"; }
};
// Unrelated to BannerInterface, so a test can ask for a registered name with the wrong type.
struct OtherInterface {};

class ClassRegistryTest : public test::ServicesTest {
protected:
    ClassRegistry& registry = ClassRegistry::shared();
};

TEST_F(ClassRegistryTest, RegisteredClassMakesANewInstanceEachTime) {
    registry.registerClass<BannerInterface>("SiblingBanner", [] { return std::make_shared<SiblingBanner>(); });
    ASSERT_TRUE(registry.hasClass("SiblingBanner"));
    auto first = registry.instantiate<BannerInterface>("SiblingBanner");
    auto second = registry.instantiate<BannerInterface>("SiblingBanner");
    ASSERT_TRUE(first && second);
    // Compares the pointers: two calls must give two objects, not one that is shared.
    EXPECT_NE(first, second);
    EXPECT_EQ("sibling", first->kind());
}

TEST_F(ClassRegistryTest, FindsNothingItCannotHandOutSafely) {
    registry.registerClass<BannerInterface>("SiblingBanner", [] { return std::make_shared<SiblingBanner>(); });
    // This one has a factory, but its product is null. "NoFactory" below has no callable at all
    // and does not even count as a registered class.
    registry.registerClass<BannerInterface>("Empty", [] { return std::shared_ptr<BannerInterface>(); });
    registry.registerClass<BannerInterface>("NoFactory", {});

    EXPECT_FALSE(registry.hasClass("Missing"));
    EXPECT_EQ(nullptr, registry.instantiate<BannerInterface>("Missing"));
    // Registered for one interface, asked for another.
    EXPECT_TRUE(registry.hasClass("SiblingBanner"));
    // The registry has to remember the interface given at registration. Handing out the object as
    // another type would give the caller a pointer to something it is not.
    EXPECT_EQ(nullptr, registry.instantiate<OtherInterface>("SiblingBanner"));
    EXPECT_EQ(nullptr, registry.instantiate<BannerInterface>("Empty"));
    EXPECT_FALSE(registry.hasClass("NoFactory"));
    // Names match exactly.
    EXPECT_EQ(nullptr, registry.instantiate<BannerInterface>("siblingbanner"));

    registry.unregisterClass("SiblingBanner");
    EXPECT_FALSE(registry.hasClass("SiblingBanner"));
    EXPECT_EQ(nullptr, registry.instantiate<BannerInterface>("SiblingBanner"));
}

TEST_F(ClassRegistryTest, AFactoryMayLookUpOtherClasses) {
    registry.registerClass<BannerInterface>("Inner", [] { return std::make_shared<SiblingBanner>(); });
    // The inner lookup runs while the outer instantiate call is still in progress. If the registry
    // held a non-recursive lock while calling a factory, this would deadlock.
    registry.registerClass<BannerInterface>("Outer", [this] { return registry.instantiate<BannerInterface>("Inner"); });
    auto made = registry.instantiate<BannerInterface>("Outer");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ("sibling", made->kind());
}

TEST_F(ClassRegistryTest, ALaterRegistrationReplacesTheEarlierOne) {
    struct Replacement : BannerInterface {
        std::string kind() const override { return "replacement"; }
    };
    registry.registerClass<BannerInterface>("Banner", [] { return std::make_shared<SiblingBanner>(); });
    // Registering a name twice is no error: the second factory takes over, and the first one is
    // not called any more.
    registry.registerClass<BannerInterface>("Banner", [] { return std::make_shared<Replacement>(); });
    EXPECT_EQ("replacement", registry.instantiate<BannerInterface>("Banner")->kind());
}

}  // namespace
}  // namespace brontalzel::platform
