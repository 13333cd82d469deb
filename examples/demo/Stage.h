#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DemoAdServer.h"
#include "HostApp.h"
#include "PagePlayer.h"
#include "ScreenSnapshot.h"
#include "Timeline.h"

namespace demo {

// Where a scenario plays: the host app, the page, the ad server (embedded,
// or none for a real one) and the user, on the app's main loop. The loop
// runs on the virtual clock, so a 30-second video plays in a moment; network
// answers arrive in real time and are waited for.
//
// Everything that happens lands in the scenario's timeline: the host's
// delegate calls as they come, and, each time the stage pumps the loop, the
// requests the server received, the statements the page was sent and (with
// --debug) the library's log lines.
class Stage {
public:
    struct Settings {
        bool debug = false;
        std::optional<std::filesystem::path> snapshotFolder;
        std::string domain;  // what the library is given
    };

    Stage(Settings settings, DemoAdServer* server, Timeline::Printer printer);
    ~Stage();

    // A new timeline, empty slots and a forgotten page for the next scenario.
    void begin(const std::string& scenario);
    Timeline& timeline() { return *timeline_; }
    const Timeline& timeline() const { return *timeline_; }
    HostApp& host() { return *host_; }
    PagePlayer& page() { return page_; }
    DemoAdServer* server() const { return server_; }
    const std::string& domain() const { return settings_.domain; }

    // What the sibling ad SDK does.
    void tellSibling(const std::string& what, const std::string& detail) {
        tell("sibling", what, detail, nlohmann::json::object());
    }
    // The user's part, told before it is played.
    void user(const std::string& what, const std::string& detail = {});
    // Pumps the loop until the host has heard `call` in this scenario, or 15
    // seconds of real time have passed; then settles.
    bool waitForHost(const std::string& call);
    bool waitForAnyHost(const std::vector<std::string>& calls);
    // The host heard `call` in this scenario.
    bool heard(const std::string& call) const;
    // Pumps until the server has received every one of `paths` (tracking is
    // sent in the background, so it may come late), or 15 seconds have passed.
    void waitForHits(const std::vector<std::string>& paths);
    // Pumps until nothing happened for a moment and the server answers nothing.
    void settle();
    // Lets `seconds` of the app's time pass, in half-second steps.
    void wait(double seconds);
    // A picture of the screen, when --snapshots asked for them.
    void snapshot(const std::string& step);
    // Names views in the pictures.
    void name(const brontalzel::platform::View* view, std::string label) { names_[view] = std::move(label); }

    // The tracking and click requests the server received in this scenario.
    const std::vector<std::string>& hits() const { return hits_; }
    // The code of the last error the host heard, for a clear message.
    std::optional<int64_t> lastErrorCode() const { return lastErrorCode_; }

private:
    void tell(const std::string& who, const std::string& what, const std::string& detail, nlohmann::json facts);
    // Moves what others recorded meanwhile into the timeline.
    void collect();
    void collectServer();
    void collectLogs();
    bool pumpUntil(const std::function<bool()>& done, double realSeconds);

    Settings settings_;
    DemoAdServer* server_;
    Timeline::Printer printer_;
    std::unique_ptr<Timeline> timeline_;
    PagePlayer page_;
    std::unique_ptr<HostApp> host_;
    std::string scenario_;
    int snapshotCount_ = 0;
    ScreenSnapshot::Names names_;
    std::vector<std::string> hits_;
    std::optional<int64_t> lastErrorCode_;
};

}  // namespace demo
