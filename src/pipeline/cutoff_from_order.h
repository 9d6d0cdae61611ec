// The cutoff stage: the optimized curve placed in the driver's scan order.
#pragma once

#include <cstdint>
#include <span>

#include "common/table.h"

namespace gclkgamma {

// The largest bit depth the cutoff stage takes; the library itself uses 0
// and 11..16.
inline constexpr int32_t kMaxCutoffBits = 30;

// The cutoff table of `optimize` for the scan order of 2^bits slots with
// `keptLowBits` low bits kept in place, when the first R + 1 places
// (R = `realGrayLevel`) are the usable ones: every scan value behind them
// that lies below an optimized value raised by the count taken so far is
// taken, and the raised value is the entry.  Computed from which values the
// dropped places hold, without building the order: O(bits) integer
// operations per entry, wrapping thresholds included, and no allocation once
// `out` has grown.  Returns false, leaving `out` untouched, when R read as
// unsigned exceeds 2^bits.  Bit depths of 0 or less give the order {0};
// above kMaxCutoffBits it throws std::length_error.  See cutoff_from_order.cpp.
bool buildCutoffTableFromOrder(int32_t bits, int32_t keptLowBits, int32_t realGrayLevel,
                               std::span<const int32_t> optimize, Table &out);

}  // namespace gclkgamma
