// The driver: the stages in their order, with the steps between them (the
// delta, the choice of scan order, the result scaling), as free functions of
// their inputs.  computeTables() runs them all; the process-wide context runs
// them in two halves so that its trace is written between them.
#pragma once

#include <cstdint>
#include <span>

#include "common/table.h"
#include "pipeline/compute.h"

namespace gclkgamma {

// The standard curve, the optimized curve and the delta on its inner entries.
void runCurveStages(float gamma, int32_t realGrayLevel, int32_t delta, Table &standard,
                    Table &optimized);

// The cutoff table with the scan order chosen by the merge-bit mode (left as
// it was when the stage refuses) and the result table scaled from it.  The
// stage works from the order's shape and builds no order.
void runCutoffStages(int32_t mergeBit, int32_t realGrayLevel, int32_t grayLevelBit,
                     std::span<const int32_t> optimized, Table &cutoff, Table &result);

// Adds `delta` (wrapping) to every entry but the first and the last.
void applyDelta(Table &curve, int32_t delta) noexcept;

// The number of low bits the scan order keeps in place for a merge-bit mode;
// the real gray levels 2048 .. 32768 that are exact powers of two always get
// plain bit reversal.
int32_t keptLowBitsFor(int32_t mergeBit, int32_t realGrayLevel) noexcept;

// Fills `out` with every cutoff entry shifted left by 16 - bits, the bits
// shifted out lost.
void buildResultTable(std::span<const int32_t> cutoff, int32_t grayLevelBit, Table &out);

}  // namespace gclkgamma
