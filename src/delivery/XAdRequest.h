#pragma once

namespace brontalzel {

// Exported for hosts that name it; it has no fields and no operations, and
// nothing in the library uses it.
class XAdRequest {};

}  // namespace brontalzel
