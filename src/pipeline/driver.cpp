// The stages in order, with the delta, the choice of scan order and the
// result scaling between them.
#include "pipeline/driver.h"

#include "common/int32_arith.h"
#include "pipeline/cutoff_table.h"
#include "pipeline/optimized_curve.h"
#include "pipeline/scan_order.h"
#include "pipeline/standard_curve.h"
#include "pipeline/validation.h"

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
                     std::span<const int32_t> optimized, Table &cutoff, Table &result,
                     Workspace &workspace, CutoffMethod method) {
    const int32_t keptLowBits = keptLowBitsFor(mergeBit, realGrayLevel);
    if (method == CutoffMethod::kLiteralWalk) {
        // The reference: the whole order, walked over and over.
        buildScanOrder(grayLevelBit, keptLowBits, workspace.scanOrder);
        buildCutoffTableByWalking(workspace.scanOrder, realGrayLevel, optimized, cutoff);
    } else {
        // The table depends only on which values the dropped places hold,
        // which the shape of the order tells without building it.
        buildCutoffTableFromOrder(grayLevelBit, keptLowBits, realGrayLevel, optimized, cutoff);
    }
    buildResultTable(cutoff, grayLevelBit, result);
}

int32_t deriveAndValidate(const Settings &settings, Tables &tables) noexcept {
    tables.realGrayLevel =
        deriveRealGrayLevel(settings.gclk, settings.frameFre, settings.refreshFre, 0);
    tables.grayLevelBit = grayLevelBitFor(tables.realGrayLevel);
    return validationCode(settings.gamma, tables.realGrayLevel, tables.grayLevelBit);
}

int32_t computeTables(const Settings &settings, Tables &tables, Workspace &workspace) {
    const int32_t code = deriveAndValidate(settings, tables);

    runCurveStages(settings.gamma, tables.realGrayLevel, settings.delta, tables.standard,
                   tables.optimized);
    // A new context has no cutoff table of an earlier call to fall back on.
    tables.cutoff.clear();
    runCutoffStages(settings.mergeBit, tables.realGrayLevel, tables.grayLevelBit,
                    tables.optimized, tables.cutoff, tables.result, workspace);
    return code;
}

int32_t computeTables(const Settings &settings, Tables &tables) {
    Workspace workspace;
    return computeTables(settings, tables, workspace);
}

}  // namespace gclkgamma
