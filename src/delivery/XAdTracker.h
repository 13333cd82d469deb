#pragma once

#include "platform/foundation/Url.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace brontalzel {

struct XAdSlotConfiguration;

// Holds the URLs to hit and sends each as one tracking hit. A hit outlives
// its tracker.
class XAdTracker {
public:
    // Event name to (key to URL); read only by trackEvent().
    using TrackingEvents = std::map<std::string, std::map<std::string, platform::Url>>;

    static std::shared_ptr<XAdTracker> create();

    // Sends every URL of impressionURLs(), in order, with the context
    // "trackImpressions" and the tracker's slot settings.
    void trackImpressions() const;
    // Sends every URL listed for the event, with the context
    // "trackEvent: <event> (<key>)".
    void trackEvent(const std::string& eventName) const;

    const std::optional<std::string>& system() const { return system_; }
    void setSystem(std::optional<std::string> value) { system_ = std::move(value); }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> value) { title_ = std::move(value); }
    const std::vector<platform::Url>& impressionURLs() const { return impressionURLs_; }
    void setImpressionURLs(std::vector<platform::Url> urls) { impressionURLs_ = std::move(urls); }
    const std::optional<platform::Url>& impressionURL() const { return impressionURL_; }
    void setImpressionURL(std::optional<platform::Url> url) { impressionURL_ = std::move(url); }
    const std::optional<platform::Url>& clickThroughURL() const { return clickThroughURL_; }
    void setClickThroughURL(std::optional<platform::Url> url) { clickThroughURL_ = std::move(url); }
    const std::vector<platform::Url>& clickTrackingURLs() const { return clickTrackingURLs_; }
    void setClickTrackingURLs(std::vector<platform::Url> urls) { clickTrackingURLs_ = std::move(urls); }
    const std::optional<platform::Url>& clickTrackingURL() const { return clickTrackingURL_; }
    void setClickTrackingURL(std::optional<platform::Url> url) { clickTrackingURL_ = std::move(url); }
    const TrackingEvents& trackingEvents() const { return trackingEvents_; }
    void setTrackingEvents(TrackingEvents events) { trackingEvents_ = std::move(events); }
    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    const std::optional<platform::Url>& mediaFileURL() const { return mediaFileURL_; }
    void setMediaFileURL(std::optional<platform::Url> url) { mediaFileURL_ = std::move(url); }
    // Shared with the slot, never copied.
    const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration() const { return slotConfiguration_; }
    void setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration) {
        slotConfiguration_ = std::move(configuration);
    }

private:
    XAdTracker() = default;

    std::optional<std::string> system_;
    std::optional<std::string> title_;
    std::vector<platform::Url> impressionURLs_;
    std::optional<platform::Url> impressionURL_;
    std::optional<platform::Url> clickThroughURL_;
    std::vector<platform::Url> clickTrackingURLs_;
    std::optional<platform::Url> clickTrackingURL_;
    TrackingEvents trackingEvents_;
    double duration_ = 0;
    std::optional<platform::Url> mediaFileURL_;
    std::shared_ptr<XAdSlotConfiguration> slotConfiguration_;
};

}  // namespace brontalzel
