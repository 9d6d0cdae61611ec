// The scan order itself, as a table: the reference the cutoff stage's
// selection is checked against (the library never builds it).
#pragma once

#include <cstdint>

#include "common/table.h"
#include "pipeline/cutoff_from_order.h"

namespace gclkgamma {

// Largest bit depth buildScanOrder() accepts, as the cutoff stage.
inline constexpr int32_t kMaxScanOrderBits = kMaxCutoffBits;

// Empties `table` and fills it with the 2^bits numbers 0 .. 2^bits - 1 in
// scan order: entry n is n with its `keptLowBits` low bits kept in place and
// bits keptLowBits .. bits-1 written in reverse order into positions
// bits-1 down to keptLowBits.  A bit depth of 0 or less gives the single
// entry 0.  Throws std::length_error for bits > kMaxScanOrderBits.
void buildScanOrder(int32_t bits, int32_t keptLowBits, Table &table);

}  // namespace gclkgamma
