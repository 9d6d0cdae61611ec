// get_ErrorInfo(): the derived real gray level and bit depth, and the codes.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "context/gamma_correction.h"

namespace gclkgamma {
namespace {

struct DerivationCase {
    int32_t gclk, refresh, frame;
    float gamma;
    int32_t realGrayLevel, bits, code;
};

void PrintTo(const DerivationCase &c, std::ostream *os) {
    *os << "GCLK " << c.gclk << ", refresh " << c.refresh << ", frame " << c.frame << ", gamma "
        << c.gamma;
}

class Derivation : public ::testing::TestWithParam<DerivationCase> {};

TEST_P(Derivation, StoresDerivedValuesAndReturnsCode) {
    const DerivationCase &c = GetParam();
    GammaCorrection g;
    g.m_GCLK = c.gclk;
    g.m_RefreshFre = c.refresh;
    g.m_FrameFre = c.frame;
    g.m_GammaValue = c.gamma;
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(g.get_ErrorInfo(), c.code);
    // Not even a signalling NaN raises invalid: a host may trap on it.
    // (WebAssembly has no floating-point exception flags, nor FE_INVALID.)
#ifdef FE_INVALID
    EXPECT_FALSE(std::fetestexcept(FE_INVALID));
#endif
    EXPECT_EQ(g.m_RealGrayLevel, c.realGrayLevel);
    EXPECT_EQ(g.m_GrayLevelBit, c.bits);
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kSignallingNaN = std::numeric_limits<float>::signaling_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, Derivation,
    ::testing::Values(
        DerivationCase{130, 960, 60, 2.2f, 2079, 12, 0},
        DerivationCase{1024, 3840, 60, 2.2f, 65535, 16, 0},
        // Quotients 2049 and 2050 straddle the 11-bit limit.
        DerivationCase{2049, 60, 60, 2.2f, 2048, 11, 0},
        DerivationCase{2050, 60, 60, 2.2f, 2049, 12, 0},
        DerivationCase{4097, 1, 1, 2.2f, 4096, 12, 0},
        DerivationCase{4098, 1, 1, 2.2f, 4097, 13, 0},
        DerivationCase{8193, 1, 1, 2.2f, 8192, 13, 0},
        DerivationCase{16385, 1, 1, 2.2f, 16384, 14, 0},
        DerivationCase{16386, 1, 1, 2.2f, 16385, 15, 0},
        DerivationCase{32769, 1, 1, 2.2f, 32768, 15, 0},
        DerivationCase{32770, 1, 1, 2.2f, 32769, 16, 0},
        // Gray-level range 10..65536 inclusive.
        DerivationCase{11, 1, 1, 3.0f, 10, 11, 0},
        DerivationCase{10, 1, 1, 3.0f, 9, 11, 2},
        DerivationCase{65537, 1, 1, 3.0f, 65536, 16, 0},
        DerivationCase{65538, 1, 1, 3.0f, 65537, 16, 2},
        // Gamma strictly between 1 and 5; a NaN of either kind and sign is
        // refused, with the derived values stored all the same.
        DerivationCase{130, 960, 60, 1.0f, 2079, 12, 1},
        DerivationCase{130, 960, 60, 5.0f, 2079, 12, 1},
        DerivationCase{130, 960, 60, 4.999f, 2079, 12, 0},
        DerivationCase{130, 960, 60, 1.0001f, 2079, 12, 0},
        DerivationCase{130, 960, 60, -3.0f, 2079, 12, 1},
        DerivationCase{130, 960, 60, kInf, 2079, 12, 1},
        DerivationCase{130, 960, 60, kNaN, 2079, 12, 1},
        DerivationCase{130, 960, 60, -kNaN, 2079, 12, 1},
        DerivationCase{130, 960, 60, kSignallingNaN, 2079, 12, 1},
        DerivationCase{130, 960, 60, -kSignallingNaN, 2079, 12, 1},
        DerivationCase{6, 1, 1, kNaN, 5, 11, 1},
        // The gamma check comes first.
        DerivationCase{6, 1, 1, 6.0f, 5, 11, 1},
        // A frame frequency that does not divide the product truncates.
        DerivationCase{100, 100, 30, 3.0f, 332, 11, 0},
        // The product wraps: 65536 * 32768 = 2^31 wraps to INT32_MIN.
        DerivationCase{65536, 32768, 1, 3.0f, 2147483647, 16, 2},
        // 100000 * 100000 wraps to 1410065408, exactly representable.
        DerivationCase{100000, 100000, 1, 3.0f, 1410065407, 16, 2},
        // 2^31 / 1 is out of the int32 range: INT32_MIN - 1 wraps to INT32_MAX.
        DerivationCase{INT32_MIN, 1, -1, 3.0f, 2147483647, 16, 2},
        // Negative quotients truncate toward zero.
        DerivationCase{1000, 1, -3, 3.0f, -334, 11, 2},
        // The product rounds to single precision before the division:
        // 16777217 becomes 16777216.
        DerivationCase{16777217, 1, 1, 3.0f, 16777215, 16, 2}));

TEST(Validation, FirstCallWithDefaultsKeepsGrayLevelAndReportsIt) {
    GammaCorrection g;
    EXPECT_EQ(g.get_ErrorInfo(), kRealGrayLevelOutOfRange);
    EXPECT_EQ(g.m_RealGrayLevel, 0);
    EXPECT_EQ(g.m_GrayLevelBit, 11);
}

TEST(Validation, FrameFrequencyZeroKeepsThePreviousGrayLevel) {
    GammaCorrection g;
    g.m_GCLK = 130;
    g.m_RefreshFre = 960;
    g.m_FrameFre = 60;
    ASSERT_EQ(g.get_ErrorInfo(), kOk);
    g.m_FrameFre = 0;
    g.m_GCLK = 1;
    EXPECT_EQ(g.get_ErrorInfo(), kOk);
    EXPECT_EQ(g.m_RealGrayLevel, 2079);
    EXPECT_EQ(g.m_GrayLevelBit, 12);
}

TEST(Validation, BitDepthFollowsSignedGrayLevel) {
    struct {
        int32_t level, bits;
    } const cases[] = {{INT32_MIN, 11}, {-1, 11}, {0, 11}, {2048, 11}, {2049, 12},
                       {4096, 12},      {4097, 13}, {32768, 15}, {32769, 16}, {INT32_MAX, 16}};
    for (const auto &c : cases) {
        EXPECT_EQ(gclkgamma::grayLevelBitFor(c.level), c.bits) << "real gray level " << c.level;
    }
}

TEST(Context, DoubleFreMapsMultiplesAndIgnoresOthers) {
    GammaCorrection g;
    struct {
        int32_t arg, gclk;
    } const steps[] = {{3, 0}, {0, 0}, {16, 0}, {2, 512}, {1, 1024}, {4, 256},
                       {8, 128}, {-1, 128}, {5, 128}};
    for (const auto &s : steps) {
        g.doubleFre(s.arg);
        EXPECT_EQ(g.m_GCLK, s.gclk) << "after doubleFre(" << s.arg << ")";
    }
}

}  // namespace
}  // namespace gclkgamma
