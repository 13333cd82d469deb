#pragma once

#include <map>
#include <memory>
#include <string>

#include "delivery/XDeviceInformation.h"

namespace brontalzel {

// The rich-media features the device offers, as the ad page hears them.
class XDeviceSupportProperties : public XDeviceInformation {
public:
    using Features = std::map<std::string, bool>;

    // "sms", "tel", "calendar", "storePicture", "inlineVideo". Makes no
    // object, so nothing is cached as a side effect.
    static Features deviceSupportFeatures();
    // Objects run the device-information set-up (the carrier cache).
    static std::shared_ptr<XDeviceSupportProperties> defaultProperty();
    // A missing key gives false.
    static std::shared_ptr<XDeviceSupportProperties> propertyWithSupportedFeaturesDictionary(
        const Features& features);

    // "supports: {sms: ..., tel: ..., calendar: ..., storePicture: ..., inlineVideo: ...}"
    std::string description() const;
    static std::string javascriptBooleanStringFromBoolValue(bool value) { return value ? "true" : "false"; }

    bool deviceSupportsTel() const { return deviceSupportsTel_; }
    void setDeviceSupportsTel(bool value) { deviceSupportsTel_ = value; }
    bool deviceSupportsCalendar() const { return deviceSupportsCalendar_; }
    void setDeviceSupportsCalendar(bool value) { deviceSupportsCalendar_ = value; }
    bool deviceSupportsStorePicture() const { return deviceSupportsStorePicture_; }
    void setDeviceSupportsStorePicture(bool value) { deviceSupportsStorePicture_ = value; }
    bool deviceSupportsInlineVideo() const { return deviceSupportsInlineVideo_; }
    void setDeviceSupportsInlineVideo(bool value) { deviceSupportsInlineVideo_ = value; }
    bool deviceSupportsSms() const { return deviceSupportsSms_; }
    void setDeviceSupportsSms(bool value) { deviceSupportsSms_ = value; }

private:
    XDeviceSupportProperties() = default;

    bool deviceSupportsTel_ = false;
    bool deviceSupportsCalendar_ = false;
    bool deviceSupportsStorePicture_ = false;
    bool deviceSupportsInlineVideo_ = false;
    bool deviceSupportsSms_ = false;
};

}  // namespace brontalzel
