// The standard curve's power for exponents strictly between 1 and 5,
// computed by the library itself: for every input code the single
// single(pow(double(single(code) / 255), double(gamma))) that a correctly
// rounded pow gives, wherever that single does not depend on which correct
// pow is used (the pinned pairs of pow_pins.inc are the others; the caller
// applies them).  See exact_power.cpp for the method and its error bound.
#pragma once

#include <span>

namespace gclkgamma {

// True for the exponents the library's own power serves: 1 < gamma < 5
// (false for NaN).
constexpr bool exactPowerServes(float gamma) noexcept {
    return gamma > 1.0f && gamma < 5.0f;
}

// Fills `out` with the single power of every input code 0 to 255 for an
// exponent that exactPowerServes; code 0 gives 0 and code 255 gives 1.
// Safe to call from any number of threads at once.
void exactPowers(float gamma, std::span<float, 256> out) noexcept;

}  // namespace gclkgamma
