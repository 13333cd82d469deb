#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace demo {

// One line of a scenario's story: when (the app's clock, seconds since the
// scenario began), who (host, page, server, user, sdk, url handler, sibling,
// log), what happened and its details. `facts` carries the same in fields a
// program can read (the call's name, a hit's path) for the JSON output.
struct TimelineEntry {
    double time = 0;
    std::string who;
    std::string what;
    std::string detail;
    nlohmann::json facts = nlohmann::json::object();
};

// The story of one scenario, told as it happens: every entry goes to the
// printer at once, so a run that stalls shows how far it got.
class Timeline {
public:
    using Clock = std::function<double()>;
    using Printer = std::function<void(const TimelineEntry&)>;

    Timeline(Clock clock, Printer printer);

    void add(std::string who, std::string what, std::string detail = {},
             nlohmann::json facts = nlohmann::json::object());
    const std::vector<TimelineEntry>& entries() const { return entries_; }

    // The `call` facts of the host's entries, in order.
    std::vector<std::string> hostCalls() const;

private:
    Clock clock_;
    Printer printer_;
    double start_ = 0;
    std::vector<TimelineEntry> entries_;
};

// Aligned columns for a person: "    12.50s  host     xAdViewDidLoad", under
// the heading line.
std::string formatEntry(const TimelineEntry& entry);
std::string formatHeading();
// One JSON object on one line, with the scenario's name.
std::string formatEntryAsJson(const std::string& scenario, const TimelineEntry& entry);

}  // namespace demo
