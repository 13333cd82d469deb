/*
 * Records a scenario's entries in order, each stamped with the seconds since the timeline was
 * made, and turns them into text columns or JSON lines.
 */
#include "Timeline.h"

#include <cstdio>
#include <utility>

namespace demo {

// start_ calls the member clock_, as the parameter has been moved from by then; this relies on
// clock_ being declared before start_.
Timeline::Timeline(Clock clock, Printer printer)
    : clock_(std::move(clock)), printer_(std::move(printer)), start_(clock_()) {}

void Timeline::add(std::string who, std::string what, std::string detail, nlohmann::json facts) {
    TimelineEntry entry{clock_() - start_, std::move(who), std::move(what), std::move(detail), std::move(facts)};
    entries_.push_back(entry);
    // With an empty printer the entry is only recorded, which lets a timeline run silently.
    if (printer_) printer_(entries_.back());
}

std::vector<std::string> Timeline::hostCalls() const {
    std::vector<std::string> calls;
    for (const TimelineEntry& entry : entries_) {
        // Host entries without a `call` fact are left out.
        if (entry.who == "host" && entry.facts.contains("call")) calls.push_back(entry.facts["call"].get<std::string>());
    }
    return calls;
}

std::string formatEntry(const TimelineEntry& entry) {
    char time[32];
    std::snprintf(time, sizeof time, "%7.2fs", entry.time);
    char who[32];
    // Names are padded to eight characters but not cut to eight, so a longer one pushes the rest
    // of its line to the right.
    std::snprintf(who, sizeof who, "%-8s", entry.who.c_str());
    std::string line = std::string("  ") + time + "  " + who + " " + entry.what;
    if (!entry.detail.empty()) line += "  " + entry.detail;
    return line;
}

std::string formatHeading() {
    char line[64];
    std::snprintf(line, sizeof line, "  %8s  %-8s %s", "time", "who", "what");
    return line;
}

std::string formatEntryAsJson(const std::string& scenario, const TimelineEntry& entry) {
    nlohmann::json line = {
        {"scenario", scenario}, {"t", entry.time}, {"who", entry.who}, {"what", entry.what},
    };
    if (!entry.detail.empty()) line["detail"] = entry.detail;
    // Facts are written last, so one named like a field above, such as "detail", replaces it.
    for (const auto& [key, value] : entry.facts.items()) line[key] = value;
    // Invalid UTF-8 is replaced in the output; the default handler would throw. The indent of -1
    // keeps the object on one line.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace demo
