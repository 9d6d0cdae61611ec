#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <utility>

#include "common/int32_arith.h"
#include "reference/cutoff_table.h"
#include "reference/scan_order.h"

namespace gclkgamma {
namespace {

const Table kScan3{0, 4, 2, 6, 1, 5, 3, 7};

// Both methods, which must agree; returns the fast one's table.
Table cutoff(const Table &scan, int32_t level, const Table &optimize,
             Table previous = {}) {
    Table fast = previous;
    Table walked = previous;
    CutoffScratch scratch;
    const bool ranFast = buildCutoffTable(scan, level, optimize, fast, scratch);
    const bool ranWalked = buildCutoffTableByWalking(scan, level, optimize, walked);
    EXPECT_EQ(ranFast, ranWalked);
    EXPECT_EQ(fast, walked) << "fast method and literal walk differ";
    return fast;
}

struct CutoffCase {
    const char *name;
    Table scan;
    int32_t level;
    Table optimize;
    Table expected;
};

void PrintTo(const CutoffCase &c, std::ostream *os) { *os << c.name; }

class Cutoff : public ::testing::TestWithParam<CutoffCase> {};

TEST_P(Cutoff, Table) {
    const CutoffCase &c = GetParam();
    EXPECT_EQ(cutoff(c.scan, c.level, c.optimize, {42}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cutoff,
    ::testing::Values(
        CutoffCase{"WorkedExample", kScan3, 2, {0, 1, 2, 3, 5}, {0, 1, 3, 5, 10}},
        // Three walks: 1 and 3, then 5, then 6 and 7.
        CutoffCase{"RepeatedWalks", kScan3, 2, {4}, {9}},
        CutoffCase{"FallingStepStaysFalling", kScan3, 2, {0, 1, 2, 3, 2}, {0, 1, 3, 5, 4}},
        CutoffCase{"EqualNeighboursStayEqual", kScan3, 2, {2, 2, 3, 3}, {3, 3, 5, 5}},
        // Nothing is left after the drop: the table is the optimized curve.
        CutoffCase{"NothingLeft", kScan3, 7, {0, 3, 9, -4}, {0, 3, 9, -4}},
        CutoffCase{"SingleEntryScanOrder", {0}, 0, {0, 5, 3}, {0, 5, 3}},
        // A scan order of exactly R entries: all of it is dropped.
        CutoffCase{"ExactlyREntries", kScan3, 8, {0, 2, 100}, {0, 2, 100}},
        CutoffCase{"EmptyOptimized", kScan3, 2, {}, {}},
        CutoffCase{"NonPositiveValuesTakeNothing", kScan3, 2, {-5, 0, -1, 3}, {-5, 0, -1, 5}},
        // Values above R + 1 take everything that remains.
        CutoffCase{"AboveFullScale", kScan3, 2, {0, 4, 100}, {0, 9, 105}},
        // The threshold o + c wraps past INT32_MAX after the first take, so
        // the walk's order decides what stays.
        CutoffCase{"WrappingThreshold", {0, 9, 7, 1, 3}, 0, {INT32_MAX, 5},
                   {INT32_MIN, 9}},
        CutoffCase{"DuplicatesAndNegatives", {0, 3, -2, 3, 8, -2, 1}, 0, {0, 2, 4, 20},
                   {3, 7, 10, 26}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(CutoffTable, RefusalLeavesThePreviousTable) {
    const Table previous{1, 2, 3};
    for (const int32_t level : {9, -1, INT32_MIN, INT32_MAX}) {
        Table out = previous;
        CutoffScratch scratch;
        EXPECT_FALSE(buildCutoffTable(kScan3, level, Table{0, 1}, out, scratch)) << level;
        EXPECT_EQ(out, previous);
    }
}

// The table from the shape of the order alone, on the cases above that use
// a real scan order (3 bits plain reversal, or the single entry 0 of depth
// 0), and its refusals.
TEST(CutoffTableFromOrder, CasesOfARealOrder) {
    struct ShapeCase {
        int32_t bits;
        int32_t level;
        Table optimize;
        Table expected;
    };
    const ShapeCase cases[] = {
        {3, 2, {0, 1, 2, 3, 5}, {0, 1, 3, 5, 10}},
        {3, 2, {4}, {9}},
        {3, 2, {0, 1, 2, 3, 2}, {0, 1, 3, 5, 4}},
        {3, 2, {-5, 0, -1, 3}, {-5, 0, -1, 5}},
        {3, 2, {0, 4, 100}, {0, 9, 105}},
        {3, 7, {0, 3, 9, -4}, {0, 3, 9, -4}},
        {3, 8, {0, 2, 100}, {0, 2, 100}},
        {3, 2, {}, {}},
        {0, 0, {0, 5, 3}, {0, 5, 3}},
        {-4, 1, {7}, {7}},
        // 0, 4 and 2 dropped; the first take wraps the threshold, so the
        // first value left by place (6) goes; the next entry takes the rest.
        {3, 2, {INT32_MAX, 5}, {INT32_MIN, 10}},
    };
    for (const ShapeCase &c : cases) {
        Table out{42};
        EXPECT_TRUE(buildCutoffTableFromOrder(c.bits, 0, c.level, c.optimize, out));
        EXPECT_EQ(out, c.expected) << c.bits << " bits, R " << c.level;
    }
    const Table previous{1, 2, 3};
    for (const auto &[bits, level] : {std::pair{3, 9}, {3, -1}, {16, 65537}, {16, INT32_MIN},
                                      {0, 2}, {11, INT32_MAX}}) {
        Table out = previous;
        EXPECT_FALSE(buildCutoffTableFromOrder(bits, 1, level, Table{0, 1}, out))
            << bits << " bits, R " << level;
        EXPECT_EQ(out, previous);
    }
    Table out;
    EXPECT_THROW(buildCutoffTableFromOrder(kMaxScanOrderBits + 1, 0, 5, Table{0}, out),
                 std::length_error);
}

TEST(CutoffTable, OnlyTheDroppedPlacesDecide) {
    const Table optimize{0, 1, 2, 3, 5};
    Table shuffled{0, 4, 2, 7, 3, 5, 1, 6};
    EXPECT_EQ(cutoff(shuffled, 2, optimize), cutoff(kScan3, 2, optimize));
    Table moved{0, 4, 1, 6, 2, 5, 3, 7};  // 1 moved into the first R + 1
    EXPECT_NE(cutoff(moved, 2, optimize), cutoff(kScan3, 2, optimize));
}

TEST(CutoffTable, SmallestRunHoldingTheOptimizedValue) {
    // For a permutation scan order and 0 <= O[b] <= R + 1, entry b is the
    // length of the shortest run 0..x-1 holding O[b] of the first R + 1
    // scan values.
    Table scan;
    buildScanOrder(12, 0, scan);
    const int32_t level = 2079;
    Table optimize(static_cast<std::size_t>(level) + 2);
    for (std::size_t i = 0; i < optimize.size(); ++i) {
        optimize[i] = static_cast<int32_t>(i);
    }
    const Table out = cutoff(scan, level, optimize);
    std::vector<char> used(scan.size(), 0);
    for (int32_t i = 0; i <= level; ++i) {
        used[static_cast<std::size_t>(scan[static_cast<std::size_t>(i)])] = 1;
    }
    int32_t held = 0;
    int32_t x = 0;
    for (std::size_t b = 0; b < optimize.size(); ++b) {
        while (held < optimize[b]) {
            held += used[static_cast<std::size_t>(x++)];
        }
        ASSERT_EQ(out[b], x) << "entry " << b;
    }
}

// The fast method against the literal walk on random inputs, including
// falls, repeats, negative and extreme values, and duplicates.
TEST(CutoffTable, FastMethodMatchesLiteralWalkOnRandomInputs) {
    std::mt19937 rng(20261223);
    const auto pick = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    for (int round = 0; round < 3000; ++round) {
        const int32_t size = pick(0, 64);
        Table scan(static_cast<std::size_t>(size));
        switch (round % 3) {
        case 0:  // a permutation, as the driver makes
            for (int32_t i = 0; i < size; ++i) scan[static_cast<std::size_t>(i)] = i;
            std::shuffle(scan.begin(), scan.end(), rng);
            break;
        case 1:  // small values with duplicates
            for (auto &v : scan) v = pick(-10, 40);
            break;
        default:  // anything
            for (auto &v : scan) v = pick(INT32_MIN, INT32_MAX);
            break;
        }
        const int32_t level = pick(-2, size + 1);
        Table optimize(static_cast<std::size_t>(pick(0, 40)));
        int32_t value = pick(-5, 5);
        for (auto &o : optimize) {
            switch (pick(0, 9)) {
            case 0: value = pick(INT32_MAX - 80, INT32_MAX); break;
            case 1: value = pick(INT32_MIN, INT32_MIN + 10); break;
            case 2: value = wrapSub(value, pick(0, 10)); break;
            default: value = wrapAdd(value, pick(0, 6)); break;
            }
            o = value;
        }
        SCOPED_TRACE(::testing::Message() << "round " << round);
        cutoff(scan, level, optimize, {7, 7});
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace gclkgamma
