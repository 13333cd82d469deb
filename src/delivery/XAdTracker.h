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

    const std::optional<std::string>& system() const { return details().system; }
    void setSystem(std::optional<std::string> value) { editedDetails().system = std::move(value); }
    const std::optional<std::string>& title() const { return details().title; }
    void setTitle(std::optional<std::string> value) { editedDetails().title = std::move(value); }
    const std::vector<platform::Url>& impressionURLs() const { return impressionURLs_; }
    void setImpressionURLs(std::vector<platform::Url> urls) { impressionURLs_ = std::move(urls); }
    const std::optional<platform::Url>& impressionURL() const { return impressionURL_; }
    void setImpressionURL(std::optional<platform::Url> url) { impressionURL_ = std::move(url); }
    const std::optional<platform::Url>& clickThroughURL() const { return details().clickThroughURL; }
    void setClickThroughURL(std::optional<platform::Url> url) { editedDetails().clickThroughURL = std::move(url); }
    const std::vector<platform::Url>& clickTrackingURLs() const { return details().clickTrackingURLs; }
    void setClickTrackingURLs(std::vector<platform::Url> urls) { editedDetails().clickTrackingURLs = std::move(urls); }
    const std::optional<platform::Url>& clickTrackingURL() const { return details().clickTrackingURL; }
    void setClickTrackingURL(std::optional<platform::Url> url) { editedDetails().clickTrackingURL = std::move(url); }
    const TrackingEvents& trackingEvents() const { return trackingEvents_; }
    void setTrackingEvents(TrackingEvents events) { trackingEvents_ = std::move(events); }
    double duration() const { return details().duration; }
    void setDuration(double seconds) { editedDetails().duration = seconds; }
    const std::optional<platform::Url>& mediaFileURL() const { return details().mediaFileURL; }
    void setMediaFileURL(std::optional<platform::Url> url) { editedDetails().mediaFileURL = std::move(url); }
    // Shared with the slot, never copied.
    const std::shared_ptr<XAdSlotConfiguration>& slotConfiguration() const { return slotConfiguration_; }
    void setSlotConfiguration(std::shared_ptr<XAdSlotConfiguration> configuration) {
        slotConfiguration_ = std::move(configuration);
    }

private:
    XAdTracker() = default;

    // What the ad manager never sets, kept apart until first set: it makes a
    // tracker for every answer, and a live ad view keeps the last one.
    struct Details {
        std::optional<std::string> system;
        std::optional<std::string> title;
        std::optional<platform::Url> clickThroughURL;
        std::vector<platform::Url> clickTrackingURLs;
        std::optional<platform::Url> clickTrackingURL;
        double duration = 0;
        std::optional<platform::Url> mediaFileURL;
    };
    const Details& details() const {
        static const Details none;
        return details_ ? *details_ : none;
    }
    Details& editedDetails() {
        if (!details_) details_ = std::make_unique<Details>();
        return *details_;
    }

    std::vector<platform::Url> impressionURLs_;
    std::optional<platform::Url> impressionURL_;
    TrackingEvents trackingEvents_;
    std::shared_ptr<XAdSlotConfiguration> slotConfiguration_;
    std::unique_ptr<Details> details_;
};

}  // namespace brontalzel
