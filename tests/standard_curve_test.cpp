/*
 * Checks buildStandardCurve() entry by entry against worked values, then by the shape of whole
 * curves. The tests get their table from standard(), except the rebuild test, which calls the
 * builder on a table it has already filled. The expected values fit one formula: (i / 255)^gamma
 * times the level, plus one half, cut toward zero. Gammas and levels outside the range validation
 * accepts are used on purpose, since the builder is called directly here with no validation before
 * it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "pipeline/standard_curve.h"

namespace gclkgamma {
namespace {

Table standard(float gamma, int32_t level) {
    Table t;
    buildStandardCurve(gamma, level, t);
    return t;
}

struct EntryCase {
    float gamma;
    int32_t level;
    int index;
    int32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// EntryCase; without it a failing case is shown as raw bytes.
void PrintTo(const EntryCase &c, std::ostream *os) {
    *os << "gamma " << c.gamma << ", level " << c.level << ", entry " << c.index;
}

class StandardEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(StandardEntry, MatchesSinglePrecisionDefinition) {
    const EntryCase &c = GetParam();
    const Table t = standard(c.gamma, c.level);
    // Fatal on purpose: the index below is unchecked and would read past a shorter table.
    ASSERT_EQ(t.size(), 256u);
    EXPECT_EQ(t[static_cast<std::size_t>(c.index)], c.expected);
}

// Neighbouring entries pin where a value steps. At gamma 3 and level 4096, entry 12 is 0.43 and
// becomes 0, while entry 13 is 0.54 and becomes 1. At level -100 the top entry is -100 + 0.5 =
// -99.5, cut to -99.
INSTANTIATE_TEST_SUITE_P(
    Cases, StandardEntry,
    ::testing::Values(
        // Single-precision steps decide these; an all-double evaluation
        // gives 7954 and 3920.
        EntryCase{2.8f, 16384, 197, 7955}, EntryCase{2.8f, 8191, 196, 3921},
        EntryCase{3.0f, 4096, 12, 0}, EntryCase{3.0f, 4096, 13, 1}, EntryCase{3.0f, 4096, 18, 1},
        EntryCase{3.0f, 4096, 19, 2}, EntryCase{3.0f, 4096, 21, 2}, EntryCase{3.0f, 4096, 22, 3},
        EntryCase{3.0f, 4096, 24, 3}, EntryCase{3.0f, 4096, 25, 4}, EntryCase{3.0f, 4096, 26, 4},
        EntryCase{3.0f, 4096, 27, 5}, EntryCase{3.0f, 4096, 28, 5}, EntryCase{3.0f, 4096, 29, 6},
        EntryCase{3.0f, 4096, 30, 7}, EntryCase{3.0f, 4096, 31, 7}, EntryCase{3.0f, 4096, 64, 65},
        EntryCase{3.0f, 4096, 128, 518}, EntryCase{3.0f, 4096, 192, 1748},
        EntryCase{3.0f, 4096, 251, 3906}, EntryCase{3.0f, 4096, 252, 3953},
        EntryCase{3.0f, 4096, 253, 4000}, EntryCase{3.0f, 4096, 254, 4048},
        EntryCase{3.0f, 4096, 255, 4096},
        // Negative full scale: truncation goes toward zero.
        EntryCase{3.0f, -100, 255, -99}, EntryCase{3.0f, -100, 0, 0},
        // Negative exponent: 0^-1 is infinite and converts to INT32_MIN.
        EntryCase{-1.0f, 4096, 0, std::numeric_limits<int32_t>::min()},
        EntryCase{-1.0f, 4096, 1, 1044480}, EntryCase{-1.0f, 4096, 254, 4112},
        EntryCase{-1.0f, 4096, 255, 4096}));

// Entry 32 is 8.09 before rounding and entry 39 is 14.65, which rounds to 8 and 15.
TEST(StandardCurve, DefaultGammaAt4096RisesByOneFrom32To39) {
    const Table t = standard(3.0f, 4096);
    for (int i = 32; i <= 39; ++i) {
        EXPECT_EQ(t[static_cast<std::size_t>(i)], i - 24) << "entry " << i;
    }
}

// Entry 93 is 0.485 before rounding and stays 0. Entry 250 is 9.42 and gives 9, while entry 251 is
// 9.54 and is the first to give 10.
TEST(StandardCurve, SmallFullScaleReachesItOnlyAtTheTop) {
    const Table t = standard(3.0f, 10);
    for (int i = 0; i <= 93; ++i) {
        EXPECT_EQ(t[static_cast<std::size_t>(i)], 0) << "entry " << i;
    }
    for (int i = 0; i < 251; ++i) {
        EXPECT_LT(t[static_cast<std::size_t>(i)], 10) << "entry " << i;
    }
    for (int i = 251; i <= 255; ++i) {
        EXPECT_EQ(t[static_cast<std::size_t>(i)], 10) << "entry " << i;
    }
}

TEST(StandardCurve, UnitGammaIsTheIdentityAt255) {
    const Table t = standard(1.0f, 255);
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(t[static_cast<std::size_t>(i)], i);
    }
}

TEST(StandardCurve, ConstantCurves) {
    EXPECT_EQ(standard(3.0f, 0), Table(256, 0));
    // Every power is 1 for exponent 0, 0^0 included.
    EXPECT_EQ(standard(0.0f, 4096), Table(256, 4096));
}

// Plain C++ leaves the conversion of NaN to an integer undefined, so this pins the value the
// builder settles on.
TEST(StandardCurve, NaNExponentGivesMinimumExceptWherePowIsOne) {
    const Table t = standard(std::numeric_limits<float>::quiet_NaN(), 4096);
    // pow(1, NaN) is 1; every other power is NaN.
    EXPECT_EQ(t[255], 4096);
    for (int i = 0; i < 255; ++i) {
        EXPECT_EQ(t[static_cast<std::size_t>(i)], std::numeric_limits<int32_t>::min());
    }
}

// The table starts longer than 256 and filled with 7, so leftover entries or appending would show;
// the second build starts from a finished table.
TEST(StandardCurve, RebuildsTheTableWhole) {
    Table t(1000, 7);
    buildStandardCurve(2.2f, 2079, t);
    const Table first = t;
    buildStandardCurve(2.2f, 2079, t);
    EXPECT_EQ(t.size(), 256u);
    EXPECT_EQ(t, first);
    EXPECT_EQ(t.front(), 0);
    EXPECT_EQ(t.back(), 2079);
}

}  // namespace
}  // namespace gclkgamma
