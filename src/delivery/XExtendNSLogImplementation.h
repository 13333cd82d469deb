#pragma once

namespace brontalzel {

// Exported for hosts; it has no fields and no operations, and nothing uses it.
class XExtendNSLogImplementation {};

}  // namespace brontalzel
