#pragma once

// The powers of the standard curve that the C library's pow could decide.
//
// A power P = single(pow(double(Q), double(gamma))) depends on the library
// only where the double result lies next to a single rounding midpoint: two
// correct libraries may return doubles one ulp apart there, on either side
// of it.  scripts/pow-boundaries searches every float gamma strictly between
// 1 and 5 for such pairs and writes pow_pins.inc with the single that a
// correctly rounded double pow gives; the standard curve uses that single
// there, so every platform computes the same tables.  Everywhere else every
// correct pow rounds to the same single.

#include <cstdint>

namespace gclkgamma {

struct PowPin {
    uint32_t gammaBits;  // the gamma's float bits
    int32_t code;        // input code, 1 to 254
    uint32_t powerBits;  // the float bits of P
};

// Sorted by gamma bits, then code; no pair twice.
inline constexpr PowPin kPowPins[] = {
#include "pipeline/pow_pins.inc"
};

}  // namespace gclkgamma
