#include "delivery/XDeviceSupportProperties.h"

#include "platform/foundation/Url.h"
#include "platform/services/EventStore.h"
#include "platform/ui/Application.h"

namespace brontalzel {
namespace {

// The two URLs asked about are read once: the answer is asked for every ad.
bool canOpen(const std::optional<platform::Url>& url) {
    return url && platform::Application::sharedApplication().canOpenURL(*url);
}

// The ad's calendar command can be carried out: the system offers the
// access request (without it the command is refused), and the user has not
// refused access or been barred from it. A system that cannot report the
// status is taken to allow the calendar.
bool calendarAvailable() {
    if (!platform::EventStore::canRequestAccess()) return false;
    const auto status = platform::EventStore::authorizationStatusForEvents();
    if (!status) return true;
    return *status == platform::AuthorizationStatus::NotDetermined ||
           *status == platform::AuthorizationStatus::Authorized;
}

bool feature(const XDeviceSupportProperties::Features& features, const std::string& key) {
    const auto found = features.find(key);
    return found != features.end() && found->second;
}

}  // namespace

XDeviceSupportProperties::Features XDeviceSupportProperties::deviceSupportFeatures() {
    static const std::optional<platform::Url> smsURL = platform::Url::parse("sms://");
    static const std::optional<platform::Url> telURL = platform::Url::parse("tel://");
    return {
        {"sms", canOpen(smsURL)},
        {"tel", canOpen(telURL)},
        {"calendar", calendarAvailable()},
        {"storePicture", true},
        {"inlineVideo", true},
    };
}

std::shared_ptr<XDeviceSupportProperties> XDeviceSupportProperties::defaultProperty() {
    return propertyWithSupportedFeaturesDictionary(deviceSupportFeatures());
}

std::shared_ptr<XDeviceSupportProperties> XDeviceSupportProperties::propertyWithSupportedFeaturesDictionary(
    const Features& features) {
    auto properties = withCarrierInfo(std::shared_ptr<XDeviceSupportProperties>(new XDeviceSupportProperties()));
    properties->deviceSupportsSms_ = feature(features, "sms");
    properties->deviceSupportsTel_ = feature(features, "tel");
    properties->deviceSupportsCalendar_ = feature(features, "calendar");
    properties->deviceSupportsStorePicture_ = feature(features, "storePicture");
    properties->deviceSupportsInlineVideo_ = feature(features, "inlineVideo");
    return properties;
}

std::string XDeviceSupportProperties::description() const {
    return "supports: {sms: " + javascriptBooleanStringFromBoolValue(deviceSupportsSms_) +
           ", tel: " + javascriptBooleanStringFromBoolValue(deviceSupportsTel_) +
           ", calendar: " + javascriptBooleanStringFromBoolValue(deviceSupportsCalendar_) +
           ", storePicture: " + javascriptBooleanStringFromBoolValue(deviceSupportsStorePicture_) +
           ", inlineVideo: " + javascriptBooleanStringFromBoolValue(deviceSupportsInlineVideo_) + "}";
}

}  // namespace brontalzel
