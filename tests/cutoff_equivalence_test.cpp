// The fast cutoff methods against the literal walk at the sizes the driver
// uses: the table from the shape of the order (no order built) and the table
// from a given order, on real scan orders of 11..16 bits with every number
// of kept bits, every small order with every real gray level, curves the
// pipeline makes and curves it never makes (falls, repeats, negatives, jumps,
// values where o + c wraps), large value lists that take the general path,
// and the driver's cutoff stages over sequences of parameter sets.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "common/int32_arith.h"
#include "pipeline/compute.h"
#include "reference/cutoff_table.h"
#include "pipeline/driver.h"
#include "pipeline/optimized_curve.h"
#include "reference/scan_order.h"
#include "pipeline/standard_curve.h"

namespace gclkgamma {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Tables compared entry by entry, naming the first difference.
::testing::AssertionResult sameTable(const Table &fast, const Table &literal) {
    if (fast.size() != literal.size()) {
        return ::testing::AssertionFailure()
               << "sizes differ: fast " << fast.size() << ", literal " << literal.size();
    }
    const auto diff = std::mismatch(fast.begin(), fast.end(), literal.begin());
    if (diff.first != fast.end()) {
        return ::testing::AssertionFailure()
               << "entry " << (diff.first - fast.begin()) << ": fast " << *diff.first
               << ", literal " << *diff.second;
    }
    return ::testing::AssertionSuccess();
}

// Runs both methods into tables that held something before; they must agree
// on whether they ran and on every entry.  One scratch serves every call, as
// in the driver, so nothing may leak from one call into the next.
class Equivalence : public ::testing::Test {
protected:
    void expectSame(std::span<const int32_t> scan, int32_t level, const Table &optimize,
                    bool freshScratch = false) {
        Table fast{-7, 7};
        Table literal{-7, 7};
        CutoffScratch fresh;
        const bool ranFast =
            buildCutoffTable(scan, level, optimize, fast, freshScratch ? fresh : scratch_);
        const bool ranLiteral = buildCutoffTableByWalking(scan, level, optimize, literal);
        EXPECT_EQ(ranFast, ranLiteral);
        EXPECT_TRUE(sameTable(fast, literal));
    }

    // The order of `bits` bits with `kept` low bits kept, three ways: the
    // table from its shape, the table from the order itself, and the walk.
    void expectSameForOrder(int32_t bits, int32_t kept, int32_t level, const Table &optimize) {
        buildScanOrder(bits, kept, order_);
        Table shaped{-7, 7};
        Table literal{-7, 7};
        const bool ranShaped =
            buildCutoffTableFromOrder(bits, kept, level, optimize, shaped);
        const bool ranLiteral = buildCutoffTableByWalking(order_, level, optimize, literal);
        EXPECT_EQ(ranShaped, ranLiteral);
        EXPECT_TRUE(sameTable(shaped, literal)) << "from the shape of the order";
        Table fromOrder{-7, 7};
        EXPECT_EQ(buildCutoffTable(order_, level, optimize, fromOrder, scratch_), ranLiteral);
        EXPECT_TRUE(sameTable(fromOrder, literal)) << "from the order";
    }

    int32_t pick(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng_);
    }

    // A curve as the pipeline makes it, with the delta added inside.
    Table driverCurve(float gamma, int32_t level, int32_t delta) {
        Table standard;
        Table optimize;
        buildStandardCurve(gamma, level, standard);
        buildOptimizedCurve(standard, optimize);
        applyDelta(optimize, delta);
        return optimize;
    }

    // 256 values that mostly rise from `start`, with repeats, falls and
    // negative stretches, and in the last quarter jumps to the top of the
    // range (a jump there takes every value left) and back.
    Table wrapCurve(std::size_t n, int32_t size, int32_t remaining);

    Table wildCurve(int32_t start, int32_t span) {
        Table curve(256);
        int32_t value = start;
        for (std::size_t i = 0; i < curve.size(); ++i) {
            int32_t &o = curve[i];
            switch (pick(i < 192 ? 1 : 0, 15)) {
            case 0: value = pick(kMax - 2 * span, kMax); break;
            case 1: value = pick(kMin, kMin + 100); break;
            case 2: value = wrapSub(value, pick(1, span / 8 + 1)); break;
            case 3: break;  // repeat
            case 4: value = pick(-span, 0); break;
            default: value = wrapAdd(value, pick(0, span / 64 + 2)); break;
            }
            o = value;
        }
        return curve;
    }

    std::mt19937 rng_{0x5eed2025};
    CutoffScratch scratch_;
    Table order_;
};

// The real gray levels that matter for a depth: just above the power of two
// below (the most values remain), the exact power (all dropped), one below
// it, and a random one.
std::vector<int32_t> levelsFor(int32_t bits, std::mt19937 &rng) {
    const int32_t n = int32_t{1} << bits;
    return {n / 2 + 1, n, n - 1,
            std::uniform_int_distribution<int32_t>(n / 2 + 2, n - 2)(rng)};
}

TEST_F(Equivalence, RealScanOrdersWithDriverCurves) {
    for (int32_t bits = 11; bits <= 16; ++bits) {
        const std::vector<int32_t> levels = levelsFor(bits, rng_);
        for (int32_t kept = 0; kept <= 3; ++kept) {
            for (const int32_t level : levels) {
                const float gamma = std::uniform_real_distribution<float>(1.05f, 4.95f)(rng_);
                // No delta or a small one at the costliest level; elsewhere
                // also one that pushes the inner entries below zero, and one
                // that puts them where o + c wraps.
                const int32_t delta = std::array<int32_t, 4>{
                    0, pick(-20, 20), -level, kMax - level / 2}[static_cast<std::size_t>(
                    pick(0, level == levels.front() ? 1 : 3))];
                SCOPED_TRACE(::testing::Message() << bits << " bits, k " << kept << ", R "
                                                  << level << ", gamma " << gamma
                                                  << ", delta " << delta);
                expectSameForOrder(bits, kept, level, driverCurve(gamma, level, delta));
            }
        }
    }
}

TEST_F(Equivalence, RealScanOrdersWithWildCurves) {
    for (int32_t bits = 11; bits <= 16; ++bits) {
        const int32_t n = int32_t{1} << bits;
        for (int32_t kept = 0; kept <= 3; ++kept) {
            for (const int32_t level : {n / 2 + 1, pick(0, n)}) {
                SCOPED_TRACE(::testing::Message()
                             << bits << " bits, k " << kept << ", R " << level);
                expectSameForOrder(bits, kept, level, wildCurve(pick(-50, 50), n));
            }
        }
    }
}

// The fast method settles an entry itself only while o + (values left)
// cannot pass INT32_MAX; from the first entry where it could, the literal
// walk takes over with the values left.  Both sides of that line, after
// every count of values taken so far from none to all.
TEST_F(Equivalence, ThresholdWrapBoundary) {
    const int32_t level = 2049;
    const int32_t remaining = 4096 - (level + 1);
    for (const int32_t offset : {0, 1, 2, remaining / 2, remaining}) {
        // The edge lies where o + remaining just reaches INT32_MAX.
        const int32_t edge = kMax - remaining + offset;
        for (int32_t before = 0; before <= level + 2; before += offset == 1 ? 1 : 7) {
            // `before` takes some of the values (or all), then values on
            // both sides of the line and beyond it.
            const Table optimize{0, before, edge - 1, edge, edge, kMax, kMin, 3, kMax};
            SCOPED_TRACE(::testing::Message() << "offset " << offset << ", before " << before);
            expectSameForOrder(12, 1, level, optimize);
            if (HasFailure()) {
                return;
            }
        }
    }
}

// n values for an order of `size` values of which `remaining` stay behind the
// dropped ones: some ordinary ones first, then a mix around the line where
// o + (values left) reaches INT32_MAX, so that some entries take the
// smallest values left, some take values by place until the threshold wraps,
// some find it wrapped already, and some fall back below the line.
Table Equivalence::wrapCurve(std::size_t n, int32_t size, int32_t remaining) {
    Table curve(n);
    const int32_t spread = remaining + 2;
    for (std::size_t i = 0; i < n; ++i) {
        int32_t &o = curve[i];
        if (i < n / 8) {
            o = pick(-2, size / 2);
            continue;
        }
        switch (pick(0, 7)) {
        case 0: o = kMax - pick(0, 3); break;
        case 1: o = pick(kMin, size); break;
        case 2: o = wrapAdd(curve[i - 1], pick(0, 2)); break;
        default:
            o = static_cast<int32_t>(
                std::min<int64_t>(int64_t{kMax} - remaining + pick(-spread, spread), kMax));
            break;
        }
    }
    return curve;
}

// Every order of up to 7 bits with every number of kept bits (more than the
// depth too) and every real gray level from -1 to N + 1, and orders of 8 to
// 10 bits at the levels around the edges and a sample between: curves that
// rise, wild ones and ones on the wrap line.
TEST_F(Equivalence, SmallOrdersWithEveryLevel) {
    for (int32_t bits = -1; bits <= 10; ++bits) {
        const int32_t n = bits <= 0 ? 1 : int32_t{1} << bits;
        std::vector<int32_t> levels;
        for (int32_t level = -1; level <= n + 1; ++level) {
            if (bits <= 7 || level <= 2 || level >= n - 2 || pick(0, n / 16) == 0) {
                levels.push_back(level);
            }
        }
        levels.push_back(kMin);
        levels.push_back(kMax);
        for (int32_t kept = 0; kept <= std::max(bits, 0) + 1; ++kept) {
            for (const int32_t level : levels) {
                const int32_t remaining = level < 0 || level > n ? 0 : n - std::min(level + 1, n);
                Table rising(48);
                for (std::size_t i = 0; i < rising.size(); ++i) {
                    rising[i] = static_cast<int32_t>(i) * (n + 8) / 47 - 2;
                }
                SCOPED_TRACE(::testing::Message()
                             << bits << " bits, k " << kept << ", R " << level);
                expectSameForOrder(bits, kept, level, rising);
                expectSameForOrder(bits, kept, level, wildCurve(pick(-5, 5), n));
                expectSameForOrder(bits, kept, level, wrapCurve(64, n, remaining));
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

// Real scan orders with the curves around the wrap line, and the driver's
// curves with deltas that put the inner entries there (INT32_MAX - 5 among
// them, which makes every threshold wrap).
TEST_F(Equivalence, RealScanOrdersOnTheWrapLine) {
    for (int32_t bits = 11; bits <= 16; ++bits) {
        const int32_t n = int32_t{1} << bits;
        for (int32_t kept = 0; kept <= 3; ++kept) {
            const int32_t level = bits == 16 || kept == 1 ? n / 2 + 1 : pick(n / 2 + 1, n - 2);
            const int32_t remaining = n - (level + 1);
            SCOPED_TRACE(::testing::Message() << bits << " bits, k " << kept << ", R " << level);
            expectSameForOrder(bits, kept, level, wrapCurve(256, n, remaining));
            for (const int32_t delta :
                 {kMax - 5, kMax - remaining, kMax - remaining - 40, kMax - level / 2}) {
                SCOPED_TRACE(::testing::Message() << "delta " << delta);
                expectSameForOrder(bits, kept, level, driverCurve(2.2f, level, delta));
            }
        }
    }
}

// Deeper orders than the library uses, where the walk would take minutes:
// against the table from the built order, which the tests above hold to the
// walk, with rising curves that take some values, all, or none.
TEST_F(Equivalence, DeeperOrdersAgainstTheBuiltOrder) {
    for (int32_t bits = 17; bits <= 20; ++bits) {
        const int32_t n = int32_t{1} << bits;
        for (int32_t kept = 0; kept <= 4; ++kept) {
            const int32_t level = pick(n / 2, n - 1);
            buildScanOrder(bits, kept, order_);
            for (const int32_t top : {level / 3, level + 1, n + 5}) {
                Table optimize(256);
                for (std::size_t i = 0; i < optimize.size(); ++i) {
                    optimize[i] =
                        static_cast<int32_t>(int64_t{top} * static_cast<int64_t>(i) / 255);
                }
                Table shaped;
                Table fromOrder;
                SCOPED_TRACE(::testing::Message() << bits << " bits, k " << kept << ", R "
                                                  << level << ", top " << top);
                EXPECT_TRUE(buildCutoffTableFromOrder(bits, kept, level, optimize, shaped));
                EXPECT_TRUE(buildCutoffTable(order_, level, optimize, fromOrder, scratch_));
                EXPECT_TRUE(sameTable(shaped, fromOrder));
            }
        }
    }
}

// Lists that are not scan orders: the bitmap path must hand every one it
// cannot take (out of range, repeated) to the general path, and both must
// match the walk.
TEST_F(Equivalence, LargeValueListsOfEveryKind) {
    for (int round = 0; round < 140; ++round) {
        const int32_t size = round % 14 == 2 ? 64 * pick(8, 90) : pick(500, 6000);
        Table scan(static_cast<std::size_t>(size));
        std::iota(scan.begin(), scan.end(), 0);
        std::shuffle(scan.begin(), scan.end(), rng_);
        int32_t level = pick(-1, size + 1);
        const auto anyBehind = [&] {
            return static_cast<std::size_t>(pick(size / 2, size - 1));
        };
        switch (round % 7) {
        case 0:  // a shuffled permutation
            break;
        case 1:  // one value repeated behind the drop
            level = pick(0, size / 2 - 2);
            scan[anyBehind()] = scan[static_cast<std::size_t>(size / 2 - 1)];
            break;
        case 2:  // one value just outside 0 .. N-1 behind the drop
            // (N a multiple of 64 half the time: N itself lies past the
            // last word of a bitmap of N bits, which a fresh scratch holds
            // no more of, for a memory checker to see)
            level = pick(0, size / 2 - 2);
            scan[anyBehind()] = pick(0, 1) != 0 ? -1 : size;
            break;
        case 3:  // many repeats of few values
            for (auto &v : scan) v = pick(-20, 200);
            break;
        case 4:  // spread over the whole range, near both ends too
            for (auto &v : scan) v = pick(0, 3) == 0 ? pick(kMax - 100, kMax) : pick(kMin, kMax);
            break;
        case 5:  // distinct, but one of them is N
            for (auto &v : scan) v = v >= size / 3 ? v + 1 : v;
            break;
        default:  // anything in the dropped places, distinct values behind
            level = pick(0, size - 1);
            for (int32_t i = 0; i <= level; ++i) {
                scan[static_cast<std::size_t>(i)] = pick(kMin, kMax);
            }
            break;
        }
        const Table optimize =
            round % 4 == 0 ? driverCurve(2.2f, size, pick(-3, 3)) : wildCurve(pick(-5, 5), size);
        SCOPED_TRACE(::testing::Message() << "round " << round << ", size " << size << ", R "
                                          << level);
        expectSame(scan, level, optimize, round % 7 == 2);
        if (HasFailure()) {
            return;
        }
    }
}

// The driver's cutoff stages, fast against literal, over a sequence of
// parameter sets, each method keeping its own cutoff and result tables from
// set to set: they must agree after every set, also where the stage refuses
// and the previous table stays; and the pure computation must give what the
// literal stages give on fresh tables.
TEST(DriverEquivalence, FastAndLiteralCutoffStagesGiveTheSameTables) {
    std::mt19937 rng(424242);
    const auto pick = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    Tables tables;
    Table scanOrder;
    Table fastCutoff;
    Table fastResult;
    Table literalCutoff;
    Table literalResult;
    for (int round = 0; round < 160; ++round) {
        Settings settings;
        switch (round % 8) {
        case 0:  // just above a power of two, the costliest levels
            settings.gclk = (int32_t{1} << pick(10, 15)) + 2;
            settings.refreshFre = settings.frameFre = pick(1, 240);
            break;
        case 1:  // exactly a power of two: the whole scan order is dropped
            settings.gclk = (int32_t{1} << pick(11, 16)) + 1;
            settings.refreshFre = settings.frameFre = 1;
            break;
        case 2:  // above 65536 or negative: the stage refuses
            settings.gclk = pick(0, 1) != 0 ? pick(65538, 200000) : pick(-50, 0);
            settings.refreshFre = settings.frameFre = 1;
            break;
        case 3:  // the doubled-frequency presets with typical rates
            settings.gclk = 128 << pick(0, 3);
            settings.refreshFre = 60 * pick(1, 64);
            settings.frameFre = 60;
            break;
        default:
            settings.gclk = pick(2, 70000);
            settings.refreshFre = pick(1, 4000);
            settings.frameFre = pick(1, 4000);
            break;
        }
        settings.gamma = std::uniform_real_distribution<float>(1.01f, 4.99f)(rng);
        if (round % 16 == 5) {
            settings.gamma = 0.4f;  // outside the accepted range, still computed
        }
        settings.delta = std::array<int32_t, 6>{
            0, 0, pick(-100, 100), pick(kMin, kMax), kMax - pick(0, 40000),
            -pick(0, 70000)}[static_cast<std::size_t>(pick(0, 5))];
        settings.mergeBit = pick(-1, 7);
        computeTables(settings, tables);
        const int32_t level = tables.realGrayLevel;
        const int32_t bits = tables.grayLevelBit;
        runCutoffStages(settings.mergeBit, level, bits, tables.optimized, fastCutoff, fastResult);
        runCutoffStagesByWalking(settings.mergeBit, level, bits, tables.optimized, literalCutoff,
                                 literalResult, scanOrder);
        Table freshCutoff;
        Table freshResult;
        runCutoffStagesByWalking(settings.mergeBit, level, bits, tables.optimized, freshCutoff,
                                 freshResult, scanOrder);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": GCLK " << settings.gclk << ", refresh "
                     << settings.refreshFre << ", frame " << settings.frameFre << ", gamma "
                     << settings.gamma << ", merge bit " << settings.mergeBit << ", delta "
                     << settings.delta << ", R " << level);
        EXPECT_TRUE(sameTable(fastCutoff, literalCutoff));
        EXPECT_TRUE(sameTable(fastResult, literalResult));
        EXPECT_TRUE(sameTable(tables.cutoff, freshCutoff));
        EXPECT_TRUE(sameTable(tables.result, freshResult));
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace gclkgamma
