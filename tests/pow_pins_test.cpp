// The pinned powers of the standard curve on the platform the test runs on:
// how often its own pow agrees with the pins (reported, not required), and
// that the library's curve gives the pinned single at every pinned pair.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <iterator>
#include <string>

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
        const float gamma = std::bit_cast<float>(pin.gammaBits);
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

TEST(PowPins, PlatformPowAgreementIsCountedAndTheCurveGivesThePins) {
    std::size_t agree = 0;
    for (const PowPin &pin : kPowPins) {
        // Through volatile, so the compiler cannot fold pow with the build
        // machine's library: this counts the platform's own pow.
        volatile uint32_t gammaBits = pin.gammaBits;
        volatile int32_t code = pin.code;
        const float gamma = std::bit_cast<float>(static_cast<uint32_t>(gammaBits));
        const float q = static_cast<float>(code) / 255.0f;
        const float platform =
            static_cast<float>(std::pow(static_cast<double>(q), static_cast<double>(gamma)));
        if (std::bit_cast<uint32_t>(platform) == pin.powerBits) {
            ++agree;
        } else {
            std::cout << "platform pow differs at " << describe(pin) << ": "
                      << hex8(std::bit_cast<uint32_t>(platform)) << "\n";
        }

        EXPECT_EQ(hex8(std::bit_cast<uint32_t>(standardPower(pin.code, gamma))), hex8(pin.powerBits))
            << describe(pin);

        // The table's entry at the pinned code comes from the pinned power.
        const int32_t level = 65535;
        Table t;
        buildStandardCurve(gamma, level, t);
        const float product = std::bit_cast<float>(pin.powerBits) * static_cast<float>(level);
        const int32_t expected =
            static_cast<int32_t>(static_cast<float>(static_cast<double>(product) + 0.5));
        EXPECT_EQ(t[static_cast<std::size_t>(pin.code)], expected) << describe(pin);
    }
    std::cout << "pinned pairs: " << std::size(kPowPins) << ", platform pow agrees at " << agree
              << "\n";
    RecordProperty("pinned_pairs", static_cast<int>(std::size(kPowPins)));
    RecordProperty("platform_pow_agrees", static_cast<int>(agree));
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
        const float gamma = std::bit_cast<float>(pin.gammaBits);
        // The pinned gamma and its neighbouring floats, which are rarely pinned.
        for (const float g : {gamma, std::nextafter(gamma, 0.0f), std::nextafter(gamma, 6.0f)}) {
            const uint32_t bits = std::bit_cast<uint32_t>(g);
            const std::span<const PowPin> pins = powPinsOf(g);
            EXPECT_EQ(pins.size(), pinsByScan(bits)) << hex8(bits);
            for (const PowPin &p : pins) {
                EXPECT_EQ(p.gammaBits, bits) << describe(p);
            }
        }
    }
    for (const float g : {std::nanf(""), 0.0f, 1.0f, 2.2f, 3.0f, 5.0f}) {
        EXPECT_EQ(powPinsOf(g).size(), pinsByScan(std::bit_cast<uint32_t>(g))) << g;
    }
}

}  // namespace
}  // namespace gclkgamma
