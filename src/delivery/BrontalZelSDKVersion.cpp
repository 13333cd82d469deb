#include "delivery/BrontalZelSDKVersion.h"

// The build passes the project version in; nothing else states it.
#if !defined(BZ_VERSION) || !defined(BZ_VERSION_MAJOR) || !defined(BZ_VERSION_MINOR) || !defined(BZ_VERSION_PATCH)
#error "the build must define BZ_VERSION and its three parts"
#endif

namespace brontalzel {

const double BrontalZelSDKVersionNumber = BZ_VERSION_MAJOR * 10000.0 + BZ_VERSION_MINOR * 100.0 + BZ_VERSION_PATCH;
const char BrontalZelSDKVersionString[] = BZ_VERSION;

}  // namespace brontalzel
