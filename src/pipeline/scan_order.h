#pragma once

#include <cstdint>

#include "common/table.h"

namespace gclkgamma {

// Largest bit depth buildScanOrder() accepts; the library itself uses 0 and
// 11..16.
inline constexpr int32_t kMaxScanOrderBits = 30;

// Empties `table` and fills it with the 2^bits numbers 0 .. 2^bits - 1 in
// scan order: entry n is n with its `keptLowBits` low bits kept in place and
// bits keptLowBits .. bits-1 written in reverse order into positions
// bits-1 down to keptLowBits.  A bit depth of 0 or less gives the single
// entry 0.  Throws std::length_error for bits > kMaxScanOrderBits.
void buildScanOrder(int32_t bits, int32_t keptLowBits, Table &table);

}  // namespace gclkgamma
