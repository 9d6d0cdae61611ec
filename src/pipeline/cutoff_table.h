#pragma once

#include <cstdint>
#include <span>

#include "common/table.h"

namespace gclkgamma {

// Working storage of buildCutoffTable(), reusable across calls.
struct CutoffScratch {
    Table remaining;                // the scan values behind the dropped ones
    std::vector<uint32_t> counts;   // occurrences per value, for counting sort
    std::vector<uint64_t> marks;    // a bit per scan value 0 .. N-1 that remains
};

// Builds the cutoff table of `optimize` with the scan order `scan` and the
// real gray level `realGrayLevel` (R) into `out`; see cutoff_table.cpp.
// Returns false, leaving `out` untouched, when R read as unsigned exceeds the
// scan order's length.
bool buildCutoffTable(std::span<const int32_t> scan, int32_t realGrayLevel,
                      std::span<const int32_t> optimize, Table &out, CutoffScratch &scratch);

// The same table computed by walking the remaining scan values over and over,
// step by step; slow, kept as the reference the fast method is checked
// against.
bool buildCutoffTableByWalking(std::span<const int32_t> scan, int32_t realGrayLevel,
                               std::span<const int32_t> optimize, Table &out);

// The same table as buildScanOrder(bits, keptLowBits, order) followed by
// buildCutoffTable(order, realGrayLevel, optimize, out, scratch), computed
// from which values the dropped places hold, without building the order:
// O(bits) integer operations per entry, wrapping thresholds included, and
// no allocation once `out` has grown.  Bit depths of 0 or less give the
// order {0}; above kMaxScanOrderBits it throws std::length_error, as
// buildScanOrder() does.  See cutoff_from_order.cpp.
bool buildCutoffTableFromOrder(int32_t bits, int32_t keptLowBits, int32_t realGrayLevel,
                               std::span<const int32_t> optimize, Table &out);

}  // namespace gclkgamma
