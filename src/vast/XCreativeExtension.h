#pragma once

namespace brontalzel {

// A creative extension as a record of its own. It carries nothing: the
// reader keeps a creative's extensions as texts (XCreative).
struct XCreativeExtension {};

}  // namespace brontalzel
