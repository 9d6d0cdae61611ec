#pragma once

#include <cstdint>
#include <span>

#include "common/table.h"
#include "pipeline/pow_pins.h"

namespace gclkgamma {

// Number of input codes: one table entry per 8-bit code.
inline constexpr int kInputCodes = 256;

// Fills `out` with the 256-entry standard curve for exponent `gamma` and
// full-scale count `realGrayLevel`; see standard_curve.cpp.
void buildStandardCurve(float gamma, int32_t realGrayLevel, Table &out);

// The same with the pinned powers `pins` in place of powPinsOf(gamma): the
// codes of `pins` (ascending, each at most once, their gamma ignored) take
// its P, every other code the C library's pow.
void buildStandardCurve(float gamma, int32_t realGrayLevel, std::span<const PowPin> pins,
                        Table &out);

// The pins of one gamma (see pow_pins.h), by ascending code; empty for most
// gammas.
std::span<const PowPin> powPinsOf(float gamma);

// The single power P of input code `code` (0 to 255) for exponent `gamma`,
// as buildStandardCurve uses it: the pinned single where the C library's pow
// could decide it, single(pow(double(single(code) / 255), double(gamma)))
// everywhere else.
float standardPower(int code, float gamma);

}  // namespace gclkgamma
