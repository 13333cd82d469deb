/*
 * Checks what the delivery code reports about the device: request parameters for time zone and
 * location, language and locale codes, the cached carrier record and the supported features. The
 * plain value cases run as tables, one expected result a row. The carrier cases pass through user
 * defaults, a background read and the main loop, so they settle both queues before they look at
 * the refreshed result. Telephony, event store, application and environment are shared by the
 * whole process, so the fixture resets the first three around a test and puts the environment back
 * afterwards.
 */
#include "delivery/XDeviceInformation.h"

#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "delivery/DeliveryTest.h"
#include "delivery/XDeviceSupportProperties.h"
#include "platform/foundation/BackgroundExecutor.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/services/EventStore.h"
#include "platform/services/TelephonyNetworkInfo.h"
#include "platform/ui/Application.h"

namespace brontalzel {
namespace {

using platform::Carrier;
using platform::Location;

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    // An entry without a value marks a variable that did not exist before, so it is removed again
    // instead of being left behind as an empty one. The C library keeps the zone it last parsed,
    // hence the tzset() once TZ has its old value back.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        tzset();
    }
    void set(const std::string& name, const std::optional<std::string>& value) {
        // Only the first change of a name is remembered. When a table sets TZ to UTC0 and then to
        // IST-5:30, the saved value stays the one from before the test, not UTC0.
        if (!saved_.count(name)) {
            // The text is copied at once, because a later setenv() may overwrite what getenv()
            // points to.
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Resets come both before and after a test, so neither a leftover of an earlier test nor one of
// this test can decide a result.
class XDeviceInformationTest : public test::DeliveryTest {
protected:
    void SetUp() override {
        DeliveryTest::SetUp();
        platform::TelephonyNetworkInfo::reset();
        platform::EventStore::reset();
        platform::Application::sharedApplication().reset();
    }
    void TearDown() override {
        // A carrier read may still be under way when the test body ends. It has to finish before
        // the fakes are reset, or its result would land in the next test.
        settle();
        platform::TelephonyNetworkInfo::reset();
        platform::EventStore::reset();
        platform::Application::sharedApplication().reset();
        DeliveryTest::TearDown();
    }

    // The background carrier read, then its hand-off to the main loop.
    static void settle() {
        // The order matters: the background read queues its result on the main loop, so draining
        // the loop first could find nothing to deliver.
        platform::BackgroundExecutor::shared().waitIdle();
        platform::RunLoop::main().drain();
    }
    static std::optional<nlohmann::json> storedCarrierInfo() {
        // No value means the key was never written, which the tests keep apart from a stored empty
        // object.
        return platform::UserDefaults::standard().object(XDeviceCarrierInfoDefaultsKey);
    }

    // Destroyed after TearDown() has run, so the old environment returns only when the pending
    // work is done.
    ScopedEnvironment environment_;
};

TEST_F(XDeviceInformationTest, TimeZoneParameterUnderFixedZones) {
    // POSIX zone strings count hours west of Greenwich, the reverse of the parameter's sign:
    // IST-5:30 lies east and gives +0530, XYZ+3:30 lies west and gives -0330. None of the zones
    // has a summer time rule, so the results hold on every day of the year.
    const std::pair<const char*, const char*> cases[] = {
        {"UTC0", "&z=+0000"},
        {"IST-5:30", "&z=+0530"},
        {"NPT-5:45", "&z=+0545"},
        {"EST5", "&z=-0500"},
        {"XYZ+3:30", "&z=-0330"},
    };
    for (const auto& [zone, expected] : cases) {
        environment_.set("TZ", zone);
        EXPECT_EQ(expected, XDeviceInformation::deviceCurrentForTimeZone()) << zone;
    }
}

TEST_F(XDeviceInformationTest, LocationParameter) {
    struct Case {
        std::optional<Location> location;
        std::string expected;
    };
    // The third number decides the shape: below zero the whole parameter is dropped, at zero only
    // the coordinates are sent, above zero lla follows. Numbers are written without padding, so 10
    // stays 10 and does not become 10.0.
    const Case cases[] = {
        {std::nullopt, ""},
        {Location{37.7749, -122.4194, -1}, ""},
        {Location{37.7749, -122.4194, 0}, "&ll=37.7749,-122.4194"},
        {Location{37.7749, -122.4194, 65}, "&ll=37.7749,-122.4194&lla=65"},
        {Location{0.1, 10, 5.5}, "&ll=0.1,10&lla=5.5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, XDeviceInformation::deviceCurrentLocation(c.location)) << c.expected;
    }
}

TEST_F(XDeviceInformationTest, LanguageAndLocaleFromTheEnvironment) {
    struct Case {
        std::optional<std::string> language, lcAll, lcMessages, lang;
        std::string expectedLanguage, expectedLocale;
    };
    // The language takes the first non-empty entry of LANGUAGE, then LC_ALL, LC_MESSAGES and LANG;
    // the locale skips LANGUAGE. So de_DE:en with LANG fr_FR.UTF-8 gives de-DE but fr_FR. Encoding
    // and modifier are cut off: sv_SE.UTF-8@euro becomes sv_SE, and sv-SE as a language. The C
    // locale and an empty environment both end at en and en_US_POSIX.
    const Case cases[] = {
        {"de_DE:en", std::nullopt, std::nullopt, "fr_FR.UTF-8", "de-DE", "fr_FR"},
        {":pt_BR", std::nullopt, std::nullopt, "en_GB.UTF-8", "pt-BR", "en_GB"},
        {std::nullopt, std::nullopt, std::nullopt, "fr_FR.UTF-8", "fr-FR", "fr_FR"},
        {std::nullopt, "sv_SE.UTF-8@euro", std::nullopt, "fr_FR.UTF-8", "sv-SE", "sv_SE"},
        {std::nullopt, std::nullopt, "it_IT", "fr_FR", "it-IT", "it_IT"},
        {std::nullopt, std::nullopt, std::nullopt, "C.UTF-8", "en", "en_US_POSIX"},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt, "en", "en_US_POSIX"},
    };
    // One object serves all rows, so the test also fails if the values are kept from the first
    // call instead of being read each time.
    auto information = XDeviceInformation::create();
    for (const auto& c : cases) {
        // All four variables are set or removed in each row; otherwise the previous row or the
        // locale of the machine would show through.
        environment_.set("LANGUAGE", c.language);
        environment_.set("LC_ALL", c.lcAll);
        environment_.set("LC_MESSAGES", c.lcMessages);
        environment_.set("LANG", c.lang);
        EXPECT_EQ(c.expectedLanguage, information->deviceCurrentLanguage()) << c.expectedLanguage;
        EXPECT_EQ(c.expectedLocale, information->countryCode()) << c.expectedLocale;
    }
}

TEST_F(XDeviceInformationTest, CarrierCacheIsReadAtOnceAndRefreshedOnTheMainLoop) {
    // Stored record and simulated carrier must both be in place before create(), which starts the
    // background read.
    platform::UserDefaults::standard().setObject(
        XDeviceCarrierInfoDefaultsKey, {{"carrierName", "Old"}, {"isoCountryCode", "fr"}, {"mobileCountryCode", "208"}});
    platform::TelephonyNetworkInfo::setSimulatedCarrier(Carrier{"New", "de", "262", std::nullopt});

    auto information = XDeviceInformation::create();
    // The main loop has not been drained yet, so the fresh values cannot have arrived and the
    // stored ones must answer.
    EXPECT_EQ("Old", information->sharedCarrierInfo().at("carrierName"));

    settle();
    // The carrier has no network code, and its key is left out instead of being present with an
    // empty text.
    const XDeviceInformation::CarrierInfo fresh{{"carrierName", "New"}, {"isoCountryCode", "de"}, {"mobileCountryCode", "262"}};
    EXPECT_EQ(fresh, information->sharedCarrierInfo());
    EXPECT_EQ(nlohmann::json({{"carrierName", "New"}, {"isoCountryCode", "de"}, {"mobileCountryCode", "262"}}),
              storedCarrierInfo());
}

TEST_F(XDeviceInformationTest, WithoutASimTheStoredCarrierInfoEndsUpEmpty) {
    platform::UserDefaults::standard().setObject(XDeviceCarrierInfoDefaultsKey,
                                                 {{"carrierName", "Old"}, {"mobileNetworkCode", "01"}});
    // No carrier is simulated after the reset in SetUp(). The refresh replaces the record as a
    // whole, so the old network code must vanish together with the name.
    auto information = XDeviceInformation::create();
    settle();
    EXPECT_TRUE(information->sharedCarrierInfo().empty());
    EXPECT_EQ(nlohmann::json::object(), storedCarrierInfo());
}

TEST_F(XDeviceInformationTest, ACorruptCacheIsIgnored) {
    // A list is valid JSON but not a record, so nothing of it is used.
    platform::UserDefaults::standard().setObject(XDeviceCarrierInfoDefaultsKey, {1, 2, 3});
    EXPECT_TRUE(XDeviceInformation::create()->sharedCarrierInfo().empty());
    // Here the record has the right form and one bad entry: the number is dropped by itself and
    // the text beside it is kept.
    platform::UserDefaults::standard().setObject(XDeviceCarrierInfoDefaultsKey, {{"carrierName", 5}, {"isoCountryCode", "fr"}});
    const XDeviceInformation::CarrierInfo onlyText{{"isoCountryCode", "fr"}};
    EXPECT_EQ(onlyText, XDeviceInformation::create()->sharedCarrierInfo());
}

class XDeviceSupportPropertiesTest : public XDeviceInformationTest {};

TEST_F(XDeviceSupportPropertiesTest, FeaturesFollowSchemesAndCalendarAccess) {
    // A calendar without a value stands for a platform that cannot report an authorization status
    // at all.
    struct Case {
        bool smsHandler, telHandler;
        std::optional<platform::AuthorizationStatus> calendar;
        bool accessRequest;
        bool sms, tel, calendarFeature;
    };
    using platform::AuthorizationStatus;
    // Calendar needs an access request and a status that does not forbid it. Not being asked yet,
    // or having no status to report, still counts as available; Restricted and Denied do not.
    const Case cases[] = {
        {false, false, std::nullopt, true, false, false, true},
        {true, false, AuthorizationStatus::NotDetermined, true, true, false, true},
        {false, true, AuthorizationStatus::Restricted, true, false, true, false},
        {true, true, AuthorizationStatus::Denied, true, true, true, false},
        {true, true, AuthorizationStatus::Authorized, true, true, true, true},
        // Without an access request the calendar command is always refused.
        {false, false, std::nullopt, false, false, false, false},
        {false, false, AuthorizationStatus::Authorized, false, false, false, false},
    };
    auto& application = platform::Application::sharedApplication();
    for (const auto& c : cases) {
        // Handlers registered by the row before would otherwise keep sms or tel switched on.
        application.reset();
        if (c.smsHandler) application.registerURLSchemeHandler("sms", [](const platform::Url&) { return true; });
        if (c.telHandler) application.registerURLSchemeHandler("tel", [](const platform::Url&) { return true; });
        platform::EventStore::setAuthorizationStatusSupported(c.calendar.has_value());
        if (c.calendar) platform::EventStore::setAuthorizationStatus(*c.calendar);
        platform::EventStore::setAccessRequestSupported(c.accessRequest);

        const auto features = XDeviceSupportProperties::deviceSupportFeatures();
        // The whole map is compared, so a missing or additional feature fails as well. The last
        // two flags do not depend on the row.
        const XDeviceSupportProperties::Features expected{{"sms", c.sms},
                                                          {"tel", c.tel},
                                                          {"calendar", c.calendarFeature},
                                                          {"storePicture", true},
                                                          {"inlineVideo", true}};
        EXPECT_EQ(expected, features);
    }

    // The platform as it starts: the user has not been asked yet, and may be.
    platform::EventStore::reset();
    EXPECT_TRUE(XDeviceSupportProperties::deviceSupportFeatures().at("calendar"));
}

TEST_F(XDeviceSupportPropertiesTest, AskingForFeaturesCachesNoCarrier) {
    platform::TelephonyNetworkInfo::setSimulatedCarrier(Carrier{"Net", "de", "262", "01"});
    XDeviceSupportProperties::deviceSupportFeatures();
    // Without settling, a carrier write still on its way would be missed and the next check would
    // pass for the wrong reason.
    settle();
    EXPECT_FALSE(storedCarrierInfo().has_value());

    // An object, by contrast, is a device-information object and caches it.
    auto properties = XDeviceSupportProperties::defaultProperty();
    settle();
    ASSERT_TRUE(storedCarrierInfo().has_value());
    EXPECT_EQ("Net", storedCarrierInfo()->value("carrierName", ""));
    EXPECT_EQ("Net", properties->sharedCarrierInfo().at("carrierName"));
}

TEST_F(XDeviceSupportPropertiesTest, DescriptionIsAJavaScriptObjectOfTheFlags) {
    // Flags missing from the dictionary are printed as false.
    const auto onlySms = XDeviceSupportProperties::propertyWithSupportedFeaturesDictionary({{"sms", true}});
    EXPECT_EQ("supports: {sms: true, tel: false, calendar: false, storePicture: false, inlineVideo: false}",
              onlySms->description());

    // The unknown key is left out, and the printed order stays the same whatever order the
    // dictionary was given in.
    const auto mixed = XDeviceSupportProperties::propertyWithSupportedFeaturesDictionary(
        {{"tel", true}, {"calendar", false}, {"storePicture", true}, {"inlineVideo", true}, {"other", true}});
    EXPECT_EQ("supports: {sms: false, tel: true, calendar: false, storePicture: true, inlineVideo: true}",
              mixed->description());
}

TEST_F(XDeviceSupportPropertiesTest, DefaultPropertyTakesTheDeviceFeatures) {
    // No scheme handler is registered after SetUp(), which accounts for sms and tel being false.
    platform::EventStore::setAuthorizationStatus(platform::AuthorizationStatus::Denied);
    const auto properties = XDeviceSupportProperties::defaultProperty();
    EXPECT_EQ("supports: {sms: false, tel: false, calendar: false, storePicture: true, inlineVideo: true}",
              properties->description());
}

}  // namespace
}  // namespace brontalzel
