#pragma once

#include <cstdint>

#include "common/table.h"

namespace gclkgamma {

// Number of input codes: one table entry per 8-bit code.
inline constexpr int kInputCodes = 256;

// Fills `out` with the 256-entry standard curve for exponent `gamma` and
// full-scale count `realGrayLevel`; see standard_curve.cpp.
void buildStandardCurve(float gamma, int32_t realGrayLevel, Table &out);

}  // namespace gclkgamma
