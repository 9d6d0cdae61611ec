// The stages in order, with the delta, the choice of scan order and the
// result scaling between them.
#include "pipeline/driver.h"

#include "common/int32_arith.h"
#include "pipeline/cutoff_from_order.h"
#include "pipeline/optimized_curve.h"
#include "pipeline/standard_curve.h"

namespace gclkgamma {

void applyDelta(Table &curve, int32_t delta) noexcept {
    for (std::size_t i = 1; i + 1 < curve.size(); ++i) {
        curve[i] = wrapAdd(curve[i], delta);
    }
}

int32_t keptLowBitsFor(int32_t mergeBit, int32_t realGrayLevel) noexcept {
    switch (realGrayLevel) {
    case 2048:
    case 4096:
    case 8192:
    case 16384:
    case 32768:
        return 0;
    default:
        break;
    }
    switch (mergeBit) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    default: return 3;
    }
}

void buildResultTable(std::span<const int32_t> cutoff, int32_t grayLevelBit, Table &out) {
    const int32_t shift = wrapSub(16, grayLevelBit);
    out.clear();
    for (const int32_t entry : cutoff) {
        out.push_back(wrapShl(entry, shift));
    }
}

void runCurveStages(float gamma, int32_t realGrayLevel, int32_t delta, Table &standard,
                    Table &optimized) {
    buildStandardCurve(gamma, realGrayLevel, standard);
    buildOptimizedCurve(standard, optimized);
    applyDelta(optimized, delta);
}

void runCutoffStages(int32_t mergeBit, int32_t realGrayLevel, int32_t grayLevelBit,
                     std::span<const int32_t> optimized, Table &cutoff, Table &result) {
    // The table depends only on which values the dropped places hold, which
    // the shape of the order tells without building it.
    buildCutoffTableFromOrder(grayLevelBit, keptLowBitsFor(mergeBit, realGrayLevel), realGrayLevel,
                              optimized, cutoff);
    buildResultTable(cutoff, grayLevelBit, result);
}

}  // namespace gclkgamma
