#pragma once

namespace brontalzel {

// The library's version. It is set in one place, the build's project version,
// and compiled into the library, so a host reads the version of the library it
// runs against, not of the headers it was built with.

// The version as one number: major * 10000 + minor * 100 + patch (2.2.3 is 20203).
extern const double BrontalZelSDKVersionNumber;
// The version as text: "major.minor.patch".
extern const char BrontalZelSDKVersionString[];

}  // namespace brontalzel
