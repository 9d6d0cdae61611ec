// The cutoff stage as first written, over a built scan order: the literal
// walk and the bitmap method.  The library computes the same tables from
// the order's shape (pipeline/cutoff_from_order.h); these are the
// references the tests, the fuzzer and the benchmarks compare it with.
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

// The cutoff and result tables as the driver computes them, with the
// literal walk over the scan order built in `scanOrder`.
void runCutoffStagesByWalking(int32_t mergeBit, int32_t realGrayLevel, int32_t grayLevelBit,
                              std::span<const int32_t> optimized, Table &cutoff, Table &result,
                              Table &scanOrder);

}  // namespace gclkgamma
