#pragma once

#include <cstdint>
#include <vector>

namespace gclkgamma {

// A growable array of signed 32-bit integers, owned by whoever holds it.
// Emptying one keeps its storage, so tables refilled on every call do not
// allocate again.
using Table = std::vector<int32_t>;

}  // namespace gclkgamma
