#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/Carrier.h"
#include "platform/services/Location.h"

namespace brontalzel {

// The user-defaults key of the cached carrier dictionary.
inline constexpr const char* XDeviceCarrierInfoDefaultsKey = "com.BrontalZel.deviceCarrierinfo";

// Device facts and request-parameter texts. Creating one reads the carrier
// dictionary cached by an earlier run, then reads the carrier afresh in the
// background and caches the result in the user defaults, on the main loop.
// Carrier dictionary keys: "carrierName", "isoCountryCode",
// "mobileCountryCode", "mobileNetworkCode" (absent when the carrier gives none).
class XDeviceInformation : public std::enable_shared_from_this<XDeviceInformation> {
public:
    using CarrierInfo = std::map<std::string, std::string>;

    static std::shared_ptr<XDeviceInformation> create();
    virtual ~XDeviceInformation() = default;

    // The first preferred language ("de-DE"), from LANGUAGE, else the locale
    // settings; "en" under the C locale.
    std::string deviceCurrentLanguage() const;
    // The current locale's identifier ("de_DE"); "en_US_POSIX" under the C locale.
    std::string countryCode() const;
    std::string deviceModel() const;
    std::string systemVersion() const;
    // The host app's version: "CFBundleVersion" of the host bundle's
    // "Info.json"; empty when there is none.
    std::string appVersion() const;

    const CarrierInfo& sharedCarrierInfo() const { return carrierInfo_; }
    const CarrierInfo& carrierInfo() const { return carrierInfo_; }
    void setCarrierInfo(CarrierInfo carrierInfo) { carrierInfo_ = std::move(carrierInfo); }
    // Takes the carrier's values (a missing one removes its key; no carrier
    // removes all four) and writes the dictionary to the user defaults at once.
    void updateCarrierInfoForCTCarrier(const std::optional<platform::Carrier>& carrier);

    // "&z=" and the local time zone's offset now ("+0100").
    static std::string deviceCurrentForTimeZone();
    // "&ll=<latitude>,<longitude>", then "&lla=<accuracy>" unless the accuracy
    // is 0; empty without a valid fix.
    static std::string deviceCurrentLocation(const std::optional<platform::Location>& location);
    // The hardware's machine identifier ("x86_64").
    static std::string hardwareDeviceName();

protected:
    XDeviceInformation() = default;
    // Runs the carrier set-up on a newly made object of any derived kind.
    template <class T>
    static std::shared_ptr<T> withCarrierInfo(std::shared_ptr<T> information) {
        information->initializeCarrierInfo();
        return information;
    }

private:
    void initializeCarrierInfo();

    CarrierInfo carrierInfo_;
};

}  // namespace brontalzel
