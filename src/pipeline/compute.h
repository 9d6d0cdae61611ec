// The computation at the centre of the library: six settings in, the derived
// values and the four tables out.  No I/O, no global state, no clock; once a
// Tables has been used it is refilled without allocating, and any number of
// threads may compute at once on their own objects.
#pragma once

#include <cstdint>

#include "common/table.h"

namespace gclkgamma {

// What a host sets, with the library's defaults.
struct Settings {
    int32_t gclk = 0;
    int32_t frameFre = 0;
    int32_t refreshFre = 0;
    float gamma = 3.0f;
    int32_t mergeBit = 0;
    int32_t delta = 0;
};

// The derived values and the four tables of one computation.  `optimized`
// carries the delta on its inner entries; `cutoff` and `result` are empty
// when the cutoff stage refused (a real gray level above 65536 or negative).
struct Tables {
    int32_t realGrayLevel = 0;
    int32_t grayLevelBit = 0;
    Table standard;
    Table optimized;
    Table cutoff;
    Table result;
};

// Derives the real gray level and its bit depth into `tables` and returns
// the validation code, as a new context's get_ErrorInfo() would; computes
// nothing else.
int32_t deriveAndValidate(const Settings &settings, Tables &tables) noexcept;

// Derives and validates the settings as a new context's get_ErrorInfo()
// would (a frame frequency of 0 leaves the real gray level at 0), then
// computes the four tables as process() would, whatever the code: a caller
// that must not use rejected settings checks the code.  Returns the code.
int32_t computeTables(const Settings &settings, Tables &tables);

}  // namespace gclkgamma
