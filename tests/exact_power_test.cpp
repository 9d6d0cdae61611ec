// The library's own power: its variants agree bit for bit, its doubles lie
// within an ulp or two of the platform's pow, codes 0 and 255 are exact, and
// only exponents strictly between 1 and 5 use it.  The exhaustive check
// against the platform's pow is scripts/verify-power (a sample of it runs
// in the suite as verify_power_sample).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

#include "common/float_bits.h"
#include "pipeline/exact_power.h"
#include "pipeline/exact_power_kernels.h"
#include "pipeline/pow_pins.h"
#include "pipeline/standard_curve.h"

namespace gclkgamma {
namespace {

using power::Kernel;

uint64_t bitsOfDouble(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

// Gammas where faults would show: both ends of the range, the pinned ones,
// common settings and an even spread over the floats in between.
std::vector<float> testGammas() {
    std::vector<float> g = {std::nextafter(1.0f, 2.0f), std::nextafter(5.0f, 0.0f), 1.5f, 2.2f,
                            2.8f, 3.0f, 4.0f};
    for (const PowPin &pin : kPowPins) {
        g.push_back(floatOf(pin.gammaBits));
    }
    const uint32_t first = bitsOf(std::nextafter(1.0f, 2.0f));
    const uint32_t last = bitsOf(std::nextafter(5.0f, 0.0f));
    for (uint32_t bits = first; bits <= last; bits += 9973) {
        g.push_back(floatOf(bits));
    }
    return g;
}

// At run time, through volatile, so that the compiler cannot fold pow.
double platformPow(int code, float gamma) {
    volatile int32_t c = code;
    volatile float e = gamma;
    const float q = static_cast<float>(c) / 255.0f;
    return std::pow(static_cast<double>(q), static_cast<double>(e));
}

TEST(ExactPower, EveryVariantGivesTheScalarDoublesBitForBit) {
    std::vector<Kernel> others;
    for (const Kernel k : {Kernel::kSse2, Kernel::kAvx2}) {
        if (power::kernelAvailable(k)) {
            others.push_back(k);
        }
    }
    if (others.empty()) {
        GTEST_SKIP() << "only the scalar variant is built for this target";
    }
    alignas(32) double scalar[256];
    alignas(32) double other[256];
    for (const float gamma : testGammas()) {
        power::powersScalar(gamma, scalar);
        for (const Kernel k : others) {
            power::powersWith(k, gamma, other);
            for (int i = 1; i < 255; ++i) {
                ASSERT_EQ(bitsOfDouble(other[i]), bitsOfDouble(scalar[i]))
                    << power::kernelName(k) << ", gamma bits " << std::hex << bitsOf(gamma)
                    << std::dec << ", code " << i;
            }
        }
    }
}

// The bound is 0.52 ulp from the exact power, a correct pow's is similar:
// one ulp apart at most, two allowed for a platform pow of lesser accuracy.
TEST(ExactPower, DoublesLieWithinTwoUlpsOfThePlatformPow) {
    alignas(32) double d[256];
    int64_t worst = 0;
    for (const float gamma : testGammas()) {
        power::powersWith(power::activeKernel(), gamma, d);
        for (int i = 1; i < 255; ++i) {
            const int64_t ulps = static_cast<int64_t>(bitsOfDouble(d[i])) -
                                 static_cast<int64_t>(bitsOfDouble(platformPow(i, gamma)));
            worst = std::max(worst, ulps < 0 ? -ulps : ulps);
            ASSERT_LE(ulps < 0 ? -ulps : ulps, 2) << "gamma " << gamma << ", code " << i;
        }
    }
    RecordProperty("largest_ulp_difference", static_cast<int>(worst));
}

TEST(ExactPower, CodesZeroAndOneTwoFiftyFiveAreExact) {
    for (const float gamma : {std::nextafter(1.0f, 2.0f), 2.2f, std::nextafter(5.0f, 0.0f)}) {
        std::array<float, 256> p;
        exactPowers(gamma, p);
        EXPECT_EQ(bitsOf(p[0]), bitsOf(0.0f)) << gamma;
        EXPECT_EQ(bitsOf(p[255]), bitsOf(1.0f)) << gamma;
        Table t;
        buildStandardCurve(gamma, 65535, t);
        EXPECT_EQ(t.front(), 0) << gamma;
        EXPECT_EQ(t.back(), 65535) << gamma;
    }
}

TEST(ExactPower, ServesExactlyTheExponentsStrictlyBetweenOneAndFive) {
    EXPECT_FALSE(exactPowerServes(1.0f));
    EXPECT_TRUE(exactPowerServes(std::nextafter(1.0f, 2.0f)));
    EXPECT_TRUE(exactPowerServes(std::nextafter(5.0f, 0.0f)));
    EXPECT_FALSE(exactPowerServes(5.0f));
    EXPECT_FALSE(exactPowerServes(std::nanf("")));
    EXPECT_FALSE(exactPowerServes(-3.0f));
}

// Outside the range, and for NaN, the curve keeps the platform's pow: its
// singles bit for bit at every code.
TEST(ExactPower, OtherExponentsAndNanTakeThePlatformPow) {
    for (const float gamma : {1.0f, 5.0f, 0.45f, 7.5f, -1.0f, 0.0f, std::nanf("")}) {
        std::array<float, 256> p;
        standardPowers(gamma, p);
        for (int i = 0; i < 256; ++i) {
            EXPECT_EQ(bitsOf(p[static_cast<std::size_t>(i)]),
                      bitsOf(static_cast<float>(platformPow(i, gamma))))
                << "gamma " << gamma << ", code " << i;
        }
    }
}

TEST(ExactPower, ChosenVariantIsAvailableAndNamed) {
    const Kernel k = power::activeKernel();
    EXPECT_TRUE(power::kernelAvailable(k));
    EXPECT_TRUE(power::kernelAvailable(Kernel::kScalar));
    EXPECT_STREQ(power::kernelName(Kernel::kScalar), "scalar");
    EXPECT_STREQ(power::kernelName(Kernel::kSse2), "sse2");
    EXPECT_STREQ(power::kernelName(Kernel::kAvx2), "avx2");
    RecordProperty("power_kernel", power::kernelName(k));
}

}  // namespace
}  // namespace gclkgamma
