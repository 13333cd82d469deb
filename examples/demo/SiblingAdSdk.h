#pragma once

#include <functional>
#include <string>

namespace demo {

// A small sibling ad SDK of the demo's own, the kind a host links beside the
// library for mediation: its banner view fills itself half a second after
// loadAd. The demo registers it the way a host registers the real one.
namespace sibling {

// Every step the sibling takes is told here (the demo's timeline).
using Journal = std::function<void(const std::string& what, const std::string& detail)>;

// Registers the banner under the name the mediation adapter asks for.
void registerBanner(Journal journal);
void unregisterBanner();

}  // namespace sibling
}  // namespace demo
