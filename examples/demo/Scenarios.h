#pragma once

#include <functional>
#include <string>
#include <vector>

#include "DemoOptions.h"
#include "Stage.h"

namespace demo {

// One kind of ad, end to end: what the server answers at the position of
// that name, what the host and the user do, and what the host must hear.
struct Scenario {
    std::string name;
    std::string summary;
    // The outcome in words, and what shows it: the host's delegate calls in
    // order, and the tracking and click requests the server must receive.
    std::string expected;
    std::vector<std::string> expectedCalls;
    std::vector<std::string> expectedHits;
    std::function<void(Stage&, const Scenario&)> play;
    // Takes the place of the comparison with the two lists when set.
    std::function<bool(const Stage&, std::string& why)> check;
};

// The scenarios against the embedded server, in the order they run.
const std::vector<Scenario>& embeddedScenarios();
// The one scenario against a real ad server: the placement loads and shows.
Scenario liveScenario(const DemoOptions& options);

// Whether the stage's story reached what the scenario expects; `why` says
// what differed.
bool reached(const Scenario& scenario, const Stage& stage, std::string& why);

}  // namespace demo
