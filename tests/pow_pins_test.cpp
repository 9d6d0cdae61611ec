// The pinned powers of the standard curve on the platform the test runs on:
// how often its own pow agrees with the pins (reported, not required), and
// that the library's curve gives the pinned single at every pinned pair.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "common/float_bits.h"
#include "pipeline/pow_pins.h"
#include "pipeline/standard_curve.h"

namespace gclkgamma {
namespace {

std::string hex8(uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) {
        s[static_cast<std::size_t>(i)] = digits[v & 0xfu];
    }
    return s;
}

std::string describe(const PowPin &pin) {
    return std::to_string(pin.code) + " " + hex8(pin.gammaBits) + " " + hex8(pin.powerBits);
}

TEST(PowPins, AreSortedByGammaThenCodeWithoutRepeatsInsideTheSearchedRange) {
    ASSERT_GT(std::size(kPowPins), 0u);
    for (std::size_t i = 0; i < std::size(kPowPins); ++i) {
        const PowPin &pin = kPowPins[i];
        const float gamma = floatOf(pin.gammaBits);
        EXPECT_TRUE(gamma > 1.0f && gamma < 5.0f) << describe(pin);
        EXPECT_TRUE(pin.code >= 1 && pin.code <= 254) << describe(pin);
        if (i > 0) {
            const PowPin &before = kPowPins[i - 1];
            EXPECT_TRUE(before.gammaBits < pin.gammaBits ||
                        (before.gammaBits == pin.gammaBits && before.code < pin.code))
                << describe(before) << " then " << describe(pin);
        }
    }
}

// P as the platform's pow gives it.  Through volatile, so that the compiler
// cannot fold pow with the build machine's library: this is the platform's
// own pow, at run time.
float platformPower(int code, float gamma) {
    volatile int32_t c = code;
    volatile float g = gamma;
    const float q = static_cast<float>(c) / 255.0f;
    return static_cast<float>(std::pow(static_cast<double>(q), static_cast<double>(g)));
}

// The table entry of power `p` at real gray level `level`.
int32_t entryOf(float p, int32_t level) {
    const float product = p * static_cast<float>(level);
    return static_cast<int32_t>(static_cast<float>(static_cast<double>(product) + 0.5));
}

TEST(PowPins, PlatformPowAgreementIsCountedAndTheCurveGivesThePins) {
    std::size_t agree = 0;
    for (const PowPin &pin : kPowPins) {
        const float gamma = floatOf(pin.gammaBits);
        const uint32_t platform = bitsOf(platformPower(pin.code, gamma));
        if (platform == pin.powerBits) {
            ++agree;
        } else {
            std::cout << "platform pow differs at " << describe(pin) << ": " << hex8(platform)
                      << "\n";
        }
        EXPECT_EQ(hex8(bitsOf(standardPower(pin.code, gamma))), hex8(pin.powerBits))
            << describe(pin);
    }
    std::cout << "pinned pairs: " << std::size(kPowPins) << ", platform pow agrees at " << agree
              << "\n";
    RecordProperty("pinned_pairs", static_cast<int>(std::size(kPowPins)));
    RecordProperty("platform_pow_agrees", static_cast<int>(agree));
}

// The whole table of every pinned gamma: the pinned P at its pinned codes,
// the platform's pow at all the others.
TEST(PowPins, CurveOfAPinnedGammaTakesThePinsAndThePlatformPowElsewhere) {
    const int32_t level = 65535;
    Table t;
    for (const PowPin *pin = std::begin(kPowPins); pin != std::end(kPowPins);) {
        const float gamma = floatOf(pin->gammaBits);
        buildStandardCurve(gamma, level, t);
        ASSERT_EQ(t.size(), static_cast<std::size_t>(kInputCodes));
        for (int code = 0; code < kInputCodes; ++code) {
            float p = platformPower(code, gamma);
            if (pin != std::end(kPowPins) && pin->gammaBits == bitsOf(gamma) &&
                pin->code == code) {
                p = floatOf(pin->powerBits);
                ++pin;
            }
            EXPECT_EQ(t[static_cast<std::size_t>(code)], entryOf(p, level))
                << "gamma " << hex8(bitsOf(gamma)) << ", code " << code;
        }
    }
}

// Pins that differ from every correct pow, so the check cannot pass by the
// platform's pow agreeing with them: each pinned code takes its P, and only
// those codes do, also at the first and last code.
TEST(PowPins, CurveTakesThePinnedPowerWhateverThePlatformGives) {
    const float gamma = 2.2f;
    const int32_t level = 4095;
    ASSERT_TRUE(powPinsOf(gamma).empty());
    struct Case {
        const char *name;
        std::vector<PowPin> pins;
    };
    const uint32_t half = bitsOf(0.5f);
    const uint32_t quarter = bitsOf(0.25f);
    const Case cases[] = {
        {"none", {}},
        {"one inner code", {{0, 100, half}}},
        {"first and last code", {{0, 0, half}, {0, 255, quarter}}},
        {"neighbours", {{0, 17, quarter}, {0, 18, half}, {0, 19, quarter}}},
    };
    Table plain;
    buildStandardCurve(gamma, level, std::span<const PowPin>{}, plain);
    for (const Case &c : cases) {
        Table t;
        buildStandardCurve(gamma, level, c.pins, t);
        ASSERT_EQ(t.size(), static_cast<std::size_t>(kInputCodes)) << c.name;
        Table expected = plain;
        for (const PowPin &pin : c.pins) {
            expected[static_cast<std::size_t>(pin.code)] =
                entryOf(floatOf(pin.powerBits), level);
        }
        EXPECT_EQ(t, expected) << c.name;
    }
    // 2.2f has no pins of its own: the plain curve is the library's.
    Table library;
    buildStandardCurve(gamma, level, library);
    EXPECT_EQ(library, plain);
}

// The pins of one gamma by a plain scan, to check the binary search against.
std::size_t pinsByScan(uint32_t gammaBits) {
    std::size_t n = 0;
    for (const PowPin &pin : kPowPins) {
        n += pin.gammaBits == gammaBits ? 1 : 0;
    }
    return n;
}

TEST(PowPins, LookupGivesExactlyTheGammasPins) {
    for (const PowPin &pin : kPowPins) {
        const float gamma = floatOf(pin.gammaBits);
        // The pinned gamma and its neighbouring floats, which are rarely pinned.
        for (const float g : {gamma, std::nextafter(gamma, 0.0f), std::nextafter(gamma, 6.0f)}) {
            const uint32_t bits = bitsOf(g);
            const std::span<const PowPin> pins = powPinsOf(g);
            EXPECT_EQ(pins.size(), pinsByScan(bits)) << hex8(bits);
            for (const PowPin &p : pins) {
                EXPECT_EQ(p.gammaBits, bits) << describe(p);
            }
        }
    }
    for (const float g : {std::nanf(""), 0.0f, 1.0f, 2.2f, 3.0f, 5.0f}) {
        EXPECT_EQ(powPinsOf(g).size(), pinsByScan(bitsOf(g))) << g;
    }
}

}  // namespace
}  // namespace gclkgamma
