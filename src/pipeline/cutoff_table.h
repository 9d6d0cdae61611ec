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

}  // namespace gclkgamma
