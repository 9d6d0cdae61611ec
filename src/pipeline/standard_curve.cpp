// The standard curve samples the ideal power law at the 256 input codes and
// expresses each sample in gray-level counts, 0 to the real gray level L:
//
//     entry(i) = round_half_up(L * (i / 255) ^ gamma)
//
// The precision of every step is part of the table: the quotient i/255 and
// the power are rounded to single precision, the product with L is taken in
// single, and only the +0.5 is added in double before rounding to single
// again.  Evaluating it all in double moves single entries by one count
// (gamma 2.8f, L 16384, entry 197 is 7955 here and 7954 in double).
//
// For exponents strictly between 1 and 5 (every exponent the validation
// accepts) the power is the library's own (exact_power.h), which gives the
// single of a correctly rounded pow at every pair but the few listed in
// pow_pins.inc: there the double result lies so close to a single rounding
// midpoint that two correct libraries could round to different singles, and
// the single of a correctly rounded pow is pinned.  So every platform gives
// the same table for every accepted exponent.  Other exponents (forced
// settings only) and NaN take the C library's pow (there are no pins outside
// 1..5).
#include "pipeline/standard_curve.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>

#include "common/float_bits.h"
#include "common/int32_arith.h"
#include "pipeline/exact_power.h"

namespace gclkgamma {
namespace {

constexpr bool pinsAreOrdered() {
    for (std::size_t i = 1; i < std::size(kPowPins); ++i) {
        const PowPin &a = kPowPins[i - 1];
        const PowPin &b = kPowPins[i];
        if (a.gammaBits > b.gammaBits || (a.gammaBits == b.gammaBits && a.code >= b.code)) {
            return false;
        }
    }
    return true;
}
static_assert(pinsAreOrdered(), "pow_pins.inc must be sorted by gamma, then code, without repeats");

// P as the C library's pow gives it.
float platformPower(int code, double exponent) {
    const float q = static_cast<float>(code) / 255.0f;
    return static_cast<float>(std::pow(static_cast<double>(q), exponent));
}

}  // namespace

std::span<const PowPin> powPinsOf(float gamma) {
    const uint32_t bits = bitsOf(gamma);
    const auto byGamma = [](const PowPin &pin, uint32_t b) { return pin.gammaBits < b; };
    const PowPin *first = std::lower_bound(std::begin(kPowPins), std::end(kPowPins), bits, byGamma);
    const PowPin *last = first;
    while (last != std::end(kPowPins) && last->gammaBits == bits) {
        ++last;
    }
    return {first, last};
}

namespace {

// The powers before the pins.
void unpinnedPowers(float gamma, std::span<float, kInputCodes> out) {
    if (exactPowerServes(gamma)) {
        exactPowers(gamma, out);
        return;
    }
    const double exponent = static_cast<double>(gamma);
    for (int i = 0; i < kInputCodes; ++i) {
        out[static_cast<std::size_t>(i)] = platformPower(i, exponent);
    }
}

}  // namespace

void standardPowers(float gamma, std::span<float, kInputCodes> out) {
    unpinnedPowers(gamma, out);
    for (const PowPin &pin : powPinsOf(gamma)) {
        out[static_cast<std::size_t>(pin.code)] = floatOf(pin.powerBits);
    }
}

float standardPower(int code, float gamma) {
    std::array<float, kInputCodes> powers;
    standardPowers(gamma, powers);
    return powers[static_cast<std::size_t>(code)];
}

void buildStandardCurve(float gamma, int32_t realGrayLevel, Table &out) {
    buildStandardCurve(gamma, realGrayLevel, powPinsOf(gamma), out);
}

void buildStandardCurve(float gamma, int32_t realGrayLevel, std::span<const PowPin> pins,
                        Table &out) {
    std::array<float, kInputCodes> powers;
    unpinnedPowers(gamma, powers);
    for (const PowPin &pin : pins) {
        powers[static_cast<std::size_t>(pin.code)] = floatOf(pin.powerBits);
    }
    const float fullScale = static_cast<float>(realGrayLevel);
    // Resizing keeps the storage: no allocation once the table has grown.
    out.resize(kInputCodes);
    for (std::size_t i = 0; i < powers.size(); ++i) {
        const float product = powers[i] * fullScale;
        const float rounded = static_cast<float>(static_cast<double>(product) + 0.5);
        out[i] = toInt32(rounded);
    }
}

}  // namespace gclkgamma
