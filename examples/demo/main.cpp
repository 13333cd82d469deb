// The demo host application: every kind of ad, end to end, against the
// embedded ad server or a real one. `scripts/demo --help` says how to run it.

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BrontalZelSDK.h"
#include "DemoAdServer.h"
#include "DemoCreatives.h"
#include "DemoOptions.h"
#include "Scenarios.h"
#include "Stage.h"

namespace {

using namespace demo;
using namespace brontalzel;

// The process's exit codes. --help and --list end with the first one too.
constexpr int kAllReached = 0;
constexpr int kNotReached = 1;
constexpr int kBadCommandLine = 2;
constexpr int kNoServer = 3;

// Connection failures: the ad server is not there.
bool isUnreachable(std::optional<int64_t> code) {
    // No code at all, when the host heard no error, does not count as unreachable.
    return code && (*code == -1003 || *code == -1004 || *code == -1001 || *code == -1009 || *code == -1005);
}

// Writes the run to standard output, as text or as one JSON object per line, and counts the
// outcomes for the summary and the exit code.
class Report {
public:
    explicit Report(bool json) : json_(json) {}

    // The returned function captures `this`, so the report has to outlive every timeline that
    // prints through it. Flushing each entry makes it visible even if the run stalls afterwards.
    Timeline::Printer printer() {
        return [this](const TimelineEntry& entry) {
            std::cout << (json_ ? formatEntryAsJson(scenario_, entry) : formatEntry(entry)) << '\n' << std::flush;
        };
    }

    void beginScenario(const Scenario& scenario) {
        // JSON entries carry this name, so it has to be set before the scenario's first entry is
        // printed.
        scenario_ = scenario.name;
        if (json_) return;
        std::cout << "\n== " << scenario.name << ": " << scenario.summary << '\n'
                  << "   expected: " << scenario.expected << "\n\n"
                  << formatHeading() << '\n';
    }

    // Reads the calls and hits from the stage, so it must run before the next begin wipes them.
    void outcome(const Scenario& scenario, bool reached, const std::string& why, const Stage& stage) {
        if (json_) {
            nlohmann::json line = {{"scenario", scenario.name}, {"who", "outcome"}, {"expected", scenario.expected},
                                   {"reached", reached}, {"calls", stage.timeline().hostCalls()},
                                   {"hits", stage.hits()}};
            if (!reached) line["why"] = why;
            std::cout << line.dump() << '\n';
        } else {
            std::cout << "   => " << (reached ? "reached: " : "NOT reached: ") << scenario.expected << '\n';
            if (!reached) std::cout << "      " << why << '\n';
        }
        // The conditional picks one of the two counters itself, not a copy, and that one is
        // incremented.
        ++(reached ? reached_ : missed_);
    }

    void summary() {
        const int total = reached_ + missed_;
        if (json_) {
            std::cout << nlohmann::json{{"who", "summary"}, {"scenarios", total}, {"reached", reached_}}.dump()
                      << '\n';
        } else {
            std::cout << '\n' << reached_ << " of " << total << " scenarios reached their expected outcome\n";
        }
    }

    bool allReached() const { return missed_ == 0; }

private:
    bool json_;
    std::string scenario_;
    int reached_ = 0;
    int missed_ = 0;
};

void listScenarios() {
    for (const Scenario& scenario : embeddedScenarios()) {
        std::printf("%-18s %s\n", scenario.name.c_str(), scenario.summary.c_str());
    }
}

// Keeps the order of the command line, and a name given twice is played twice. One unknown name
// discards the whole choice: the empty result tells the caller to print `problem`.
std::vector<Scenario> chosenScenarios(const DemoOptions& options, std::string& problem) {
    const std::vector<Scenario>& all = embeddedScenarios();
    if (options.scenarios.empty()) return all;
    std::vector<Scenario> chosen;
    for (const std::string& name : options.scenarios) {
        auto found = std::find_if(all.begin(), all.end(), [&](const Scenario& s) { return s.name == name; });
        if (found == all.end()) {
            problem = "no scenario named " + name + " (--list names them)";
            return {};
        }
        chosen.push_back(*found);
    }
    return chosen;
}

// The simulated device plays the demo's video files, and its network is the
// loopback: the embedded server is all there is to reach.
void prepareDevice(const DemoAdServer& server) {
    // Media is registered by full URL, so these need the address of the server that was actually
    // started.
    platform::MoviePlayerController::registerMedia(server.url("/media/ad.mp4"), creatives::kVideoSeconds);
    platform::MoviePlayerController::registerMedia(server.url("/media/feature.mp4"), 600);
    platform::Reachability::forceStatus(platform::ReachabilityStatus::ReachableViaLocalNetwork);
}

// Prepares the server, the snapshot folder and the clock, plays the scenarios in turn and returns
// the exit code. With a real server there is one live scenario and `server` stays null, so the
// stage records no hits.
int run(const DemoOptions& options) {
    std::string problem;
    std::vector<Scenario> scenarios;
    std::unique_ptr<DemoAdServer> server;
    if (options.usesRealServer()) {
        scenarios.push_back(liveScenario(options));
    } else {
        scenarios = chosenScenarios(options, problem);
        if (scenarios.empty()) {
            std::cerr << "demo: " << problem << '\n';
            return kBadCommandLine;
        }
        server = DemoAdServer::start(options.port, problem);
        if (!server) {
            std::cerr << "demo: " << problem << '\n';
            return kNoServer;
        }
        prepareDevice(*server);
    }
    if (options.snapshotFolder) {
        std::error_code error;
        std::filesystem::create_directories(*options.snapshotFolder, error);
        // The second test also catches a path that exists but is not a folder.
        if (error || !std::filesystem::is_directory(*options.snapshotFolder)) {
            std::cerr << "demo: cannot make the snapshot folder " << *options.snapshotFolder << ": " << error.message()
                      << '\n';
            return kBadCommandLine;
        }
    }

    // Switched before the stage is made, so its timelines take their start and their entries from
    // the same clock.
    platform::RunLoop::main().useVirtualClock();

    // Declared before the stage, as is `server`, and so destroyed after it: the stage keeps the
    // report's printer and a plain pointer to the server.
    Report report(options.json);
    if (!options.json) {
        std::cout << "BrontalZelSDK demo, library " << XAdView::brontalZelSDKVersion() << ", ad server "
                  << (server ? "embedded at http://" + server->domain() : "http://" + *options.domain) << '\n';
    }
    Stage::Settings settings;
    settings.debug = options.debug;
    if (options.snapshotFolder) settings.snapshotFolder = std::filesystem::path(*options.snapshotFolder);
    settings.domain = server ? server->domain() : *options.domain;
    Stage stage(settings, server.get(), report.printer());

    bool unreachable = false;
    for (const Scenario& scenario : scenarios) {
        // begin prints nothing from the previous scenario's teardown, so the heading that follows
        // stands directly above the new scenario's own entries.
        stage.begin(scenario.name);
        report.beginScenario(scenario);
        scenario.play(stage, scenario);
        // Tracking may arrive after the play has ended, so the expected hits are awaited before
        // the outcome is judged.
        stage.waitForHits(scenario.expectedHits);
        std::string why;
        const bool ok = reached(scenario, stage, why);
        report.outcome(scenario, ok, why, stage);
        // Only a live scenario that failed can set this; with the embedded server a connection
        // error may be the very thing a scenario plays.
        if (options.usesRealServer() && !ok && isUnreachable(stage.lastErrorCode())) unreachable = true;
    }
    // Clears the last scenario's slots and settles without printing, so its teardown adds no
    // entries before the summary.
    stage.begin("");
    report.summary();
    // Takes precedence over the count of missed scenarios, so a caller can tell an absent server
    // from an unexpected outcome.
    if (unreachable) {
        std::cerr << "demo: cannot reach the ad server at " << *options.domain << '\n';
        return kNoServer;
    }
    return report.allReached() ? kAllReached : kNotReached;
}

}  // namespace

int main(int argc, char** argv) {
    std::string problem;
    const std::optional<DemoOptions> options =
        parseOptions(std::vector<std::string>(argv + 1, argv + argc), problem);
    if (!options) {
        // A bad command line sends the usage text to standard error, while --help sends it to
        // standard output and wins over --list.
        std::cerr << "demo: " << problem << "\n\n" << usage();
        return kBadCommandLine;
    }
    if (options->help) {
        std::cout << usage();
        return kAllReached;
    }
    if (options->list) {
        listScenarios();
        return kAllReached;
    }
    return run(*options);
}
