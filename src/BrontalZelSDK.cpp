// The shared library's own start-up: mediation is available to every host
// that links it, without a call. Registering is all it does; no ad work
// starts before the host's first load.
#include "mediation/XMediationStarter.h"

namespace {
[[maybe_unused]] const bool kMediationRegistered = (brontalzel::registerMediation(), true);
}  // namespace
