/*
 * Holds one process-wide device description, compares version texts and passes orientation changes
 * on. A change is stored first, then announced to observers if notifications are on, then handed
 * to the application. Begin and end calls are counted, so several users can ask for notifications
 * independently.
 */
#include "platform/ui/Device.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Application.h"

namespace brontalzel::platform {

namespace {

std::vector<int64_t> versionParts(const std::string& version) {
    std::vector<int64_t> parts;
    for (const auto& piece : split(version, ".")) parts.push_back(integerValue(piece));
    return parts;
}

}  // namespace

Device& Device::currentDevice() {
    static Device device;
    return device;
}

int Device::compareVersions(const std::string& a, const std::string& b) {
    const auto left = versionParts(a);
    const auto right = versionParts(b);
    const size_t count = std::max(left.size(), right.size());
    // Numbers are compared, not text: "7.10" is above "7.9" because 10 > 9, and "7" equals "7.0"
    // because the absent part counts as 0.
    for (size_t i = 0; i < count; ++i) {
        const int64_t l = i < left.size() ? left[i] : 0;
        const int64_t r = i < right.size() ? right[i] : 0;
        if (l != r) return l < r ? -1 : 1;
    }
    return 0;
}

int Device::systemMajorVersion() const { return intValue(systemVersion_); }

void Device::beginGeneratingDeviceOrientationNotifications() { ++generationCount_; }

void Device::endGeneratingDeviceOrientationNotifications() {
    // Stops at zero, so a surplus end does not cancel a later begin.
    if (generationCount_ > 0) --generationCount_;
}

void Device::setOrientation(int orientation) {
    if (orientation < kDeviceOrientationUnknown || orientation > kDeviceOrientationFaceDown) return;
    if (orientation == orientation_) return;
    // Stored before posting, so an observer that reads the orientation sees the new value.
    orientation_ = orientation;
    if (isGeneratingDeviceOrientationNotifications())
        NotificationCenter::defaultCenter().post(kDeviceOrientationDidChangeNotification, this);
    // The physical portrait and landscape values map onto the interface ones of the same number.
    if (orientation >= kDeviceOrientationPortrait && orientation <= kDeviceOrientationLandscapeRight)
        Application::sharedApplication().deviceDidRotate(orientation);
}

// Writes the fields directly: nothing is posted and the interface is not rotated. The values
// repeat the member initialisers in the class and must change together with them.
void Device::reset() {
    model_ = "iPhone";
    systemName_ = "iPhone OS";
    systemVersion_ = kDefaultSystemVersion;
    name_ = "BrontalZel Device";
    orientation_ = kDeviceOrientationPortrait;
    generationCount_ = 0;
}

}  // namespace brontalzel::platform
