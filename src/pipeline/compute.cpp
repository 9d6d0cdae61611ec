// The whole computation: derive and validate, then the stages in order.
#include "pipeline/compute.h"

#include "pipeline/driver.h"
#include "pipeline/validation.h"

namespace gclkgamma {

int32_t deriveAndValidate(const Settings &settings, Tables &tables) noexcept {
    tables.realGrayLevel =
        deriveRealGrayLevel(settings.gclk, settings.frameFre, settings.refreshFre, 0);
    tables.grayLevelBit = grayLevelBitFor(tables.realGrayLevel);
    return validationCode(settings.gamma, tables.realGrayLevel, tables.grayLevelBit);
}

int32_t computeTables(const Settings &settings, Tables &tables) {
    const int32_t code = deriveAndValidate(settings, tables);
    runCurveStages(settings.gamma, tables.realGrayLevel, settings.delta, tables.standard,
                   tables.optimized);
    // A new context has no cutoff table of an earlier call to fall back on.
    tables.cutoff.clear();
    runCutoffStages(settings.mergeBit, tables.realGrayLevel, tables.grayLevelBit,
                    tables.optimized, tables.cutoff, tables.result);
    return code;
}

}  // namespace gclkgamma
