/*
 * Checks buildOptimizedCurve on short hand-worked tables, on a flat curve and on curves from
 * buildStandardCurve. The expected values fix one rule: an entry equal to its predecessor raises a
 * running lift, which is added to the inner entries. The first output is 0 and the last keeps its
 * standard value.
 */
#include <gtest/gtest.h>

#include "pipeline/optimized_curve.h"
#include "pipeline/standard_curve.h"

namespace gclkgamma {
namespace {

Table optimized(const Table &standard) {
    Table t{99, 99, 99};  // earlier content must not matter
    buildOptimizedCurve(standard, t);
    return t;
}

struct CurveCase {
    Table standard;
    Table expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the size instead of the raw bytes
// of the struct.
void PrintTo(const CurveCase &c, std::ostream *os) {
    *os << "standard curve of " << c.standard.size() << " entries";
}

class Optimized : public ::testing::TestWithParam<CurveCase> {};

TEST_P(Optimized, LiftsEveryRepeatAndKeepsTheEnds) {
    EXPECT_EQ(optimized(GetParam().standard), GetParam().expected);
}

// In the first case the repeats at indexes 1, 2, 4 and 7 raise the lift to 4, so index 6 gives 5 +
// 3 = 8 and index 7 gives 5 + 4 = 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, Optimized,
    ::testing::Values(
        CurveCase{{0, 0, 0, 1, 1, 2, 5, 5, 9}, {0, 1, 2, 3, 4, 5, 8, 9, 9}},
        // The table ends with a drop.
        CurveCase{{0, 0, 0, 0, 2}, {0, 1, 2, 3, 2}},
        CurveCase{{0, 0, 10, 20}, {0, 1, 11, 20}},
        // A falling step neither resets nor changes the counter.
        CurveCase{{0, 0, 5, 3, 3, 9}, {0, 1, 6, 4, 5, 9}},
        // The first entry is the constant 0, not a copy.
        CurveCase{{7}, {0, 7}}, CurveCase{{3, 9}, {0, 9}}, CurveCase{{3, 9, 12}, {0, 9, 12}},
        // The lift wraps like every sum.
        CurveCase{{0, INT32_MAX, INT32_MAX, 5}, {0, INT32_MAX, INT32_MIN, 5}},
        CurveCase{{}, {}}));

TEST(OptimizedCurve, FlatStandardCurveRisesByOnePerEntry) {
    const Table t = optimized(Table(256, 4096));
    ASSERT_EQ(t.size(), 256u);
    EXPECT_EQ(t[0], 0);
    for (int i = 1; i <= 254; ++i) {
        EXPECT_EQ(t[static_cast<std::size_t>(i)], 4096 + i);
    }
    EXPECT_EQ(t[255], 4096);
}

TEST(OptimizedCurve, DefaultGammaCurves) {
    Table s;
    buildStandardCurve(3.0f, 4096, s);
    Table t = optimized(s);
    ASSERT_EQ(t.size(), 256u);
    // Up to code 42 the standard curve either repeats or rises by one, and both move the lifted
    // value up by exactly one.
    for (int i = 0; i <= 42; ++i) {
        EXPECT_EQ(t[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(Table(t.begin() + 43, t.begin() + 50), (Table{44, 45, 47, 48, 50, 51, 53}));
    EXPECT_EQ(Table(t.begin() + 251, t.end()), (Table{3930, 3977, 4024, 4072, 4096}));

    buildStandardCurve(3.0f, 2048, s);
    t = optimized(s);
    // The last entry gets no lift, so the lifted 2059 before it ends above 2048.
    EXPECT_EQ(Table(t.begin() + 251, t.end()), (Table{1988, 2012, 2035, 2059, 2048}));
}

}  // namespace
}  // namespace gclkgamma
