#pragma once

#include <string>

namespace brontalzel::platform {

// Physical orientations of the device.
enum DeviceOrientation : int {
    kDeviceOrientationUnknown = 0,
    kDeviceOrientationPortrait = 1,
    kDeviceOrientationPortraitUpsideDown = 2,
    kDeviceOrientationLandscapeLeft = 3,
    kDeviceOrientationLandscapeRight = 4,
    kDeviceOrientationFaceUp = 5,
    kDeviceOrientationFaceDown = 6,
};

inline constexpr const char* kDeviceOrientationDidChangeNotification =
    "UIDeviceOrientationDidChangeNotification";

// The current device: model, system and orientation.
class Device {
public:
    static Device& currentDevice();

    std::string model() const { return model_; }
    std::string localizedModel() const { return model_; }
    std::string systemName() const { return systemName_; }
    std::string systemVersion() const { return systemVersion_; }
    std::string name() const { return name_; }

    // Compares two dotted version texts numerically, part by part (missing parts are 0):
    // -1, 0 or 1.
    static int compareVersions(const std::string& a, const std::string& b);
    // The major number of the system version ("7.1" gives 7).
    int systemMajorVersion() const;

    int orientation() const { return orientation_; }
    // Orientation notifications are posted while at least one begin is not matched by an end.
    void beginGeneratingDeviceOrientationNotifications();
    void endGeneratingDeviceOrientationNotifications();
    bool isGeneratingDeviceOrientationNotifications() const { return generationCount_ > 0; }

    // ---- Environment face ----
    static constexpr const char* kDefaultSystemVersion = "7.1";
    void setSystemVersion(const std::string& version) { systemVersion_ = version; }
    void setModel(const std::string& model) { model_ = model; }
    void setSystemName(const std::string& name) { systemName_ = name; }
    void setName(const std::string& name) { name_ = name; }
    // The device is turned: the orientation changes; while notifications are generated,
    // kDeviceOrientationDidChangeNotification is posted (sender: this device); then the
    // application rotates its interface when the top controller agrees.
    void setOrientation(int orientation);
    // Tests: model "iPhone", system "iPhone OS" "7.1", portrait, no generation.
    void reset();

private:
    Device() = default;
    std::string model_ = "iPhone";
    std::string systemName_ = "iPhone OS";
    std::string systemVersion_ = kDefaultSystemVersion;
    std::string name_ = "BrontalZel Device";
    int orientation_ = kDeviceOrientationPortrait;
    int generationCount_ = 0;
};

}  // namespace brontalzel::platform
