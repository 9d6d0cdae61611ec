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
// codes of `pins` (each at most once, their gamma ignored) take its P, every
// other code the unpinned power (see standardPowers).
void buildStandardCurve(float gamma, int32_t realGrayLevel, std::span<const PowPin> pins,
                        Table &out);

// The pins of one gamma (see pow_pins.h), by ascending code; empty for most
// gammas.
std::span<const PowPin> powPinsOf(float gamma);

// The 256 single powers P that buildStandardCurve uses for `gamma`, entry i
// for code i: the library's own power for 1 < gamma < 5, the C library's pow
// for other exponents and NaN, then the pins of powPinsOf(gamma).
void standardPowers(float gamma, std::span<float, kInputCodes> out);

// The single power P of input code `code` (0 to 255) for exponent `gamma`,
// as buildStandardCurve uses it (see standardPowers).
float standardPower(int code, float gamma);

}  // namespace gclkgamma
