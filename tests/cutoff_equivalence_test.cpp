// The fast cutoff method against the literal walk at the sizes the driver
// uses: real scan orders of 11..16 bits, curves the pipeline makes and curves
// it never makes (falls, repeats, negatives, values where o + c wraps), large
// value lists that take the general path, and whole process() calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/int32_arith.h"
#include "context/gamma_correction.h"
#include "pipeline/cutoff_table.h"
#include "pipeline/driver.h"
#include "pipeline/optimized_curve.h"
#include "pipeline/scan_order.h"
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
    Table scan;
    for (int32_t bits = 11; bits <= 16; ++bits) {
        const std::vector<int32_t> levels = levelsFor(bits, rng_);
        for (int32_t kept = 0; kept <= 3; ++kept) {
            buildScanOrder(bits, kept, scan);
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
                expectSame(scan, level, driverCurve(gamma, level, delta));
            }
        }
    }
}

TEST_F(Equivalence, RealScanOrdersWithWildCurves) {
    Table scan;
    for (int32_t bits = 11; bits <= 16; ++bits) {
        const int32_t n = int32_t{1} << bits;
        for (int32_t kept = 0; kept <= 3; ++kept) {
            buildScanOrder(bits, kept, scan);
            for (const int32_t level : {n / 2 + 1, pick(0, n)}) {
                SCOPED_TRACE(::testing::Message()
                             << bits << " bits, k " << kept << ", R " << level);
                expectSame(scan, level, wildCurve(pick(-50, 50), n));
            }
        }
    }
}

// The fast method settles an entry itself only while o + (values left)
// cannot pass INT32_MAX; from the first entry where it could, the literal
// walk takes over with the values left.  Both sides of that line, after
// every count of values taken so far from none to all.
TEST_F(Equivalence, ThresholdWrapBoundary) {
    Table scan;
    buildScanOrder(12, 1, scan);
    const int32_t level = 2049;
    const int32_t remaining = static_cast<int32_t>(scan.size()) - (level + 1);
    for (const int32_t offset : {0, 1, 2, remaining / 2, remaining}) {
        // The edge lies where o + remaining just reaches INT32_MAX.
        const int32_t edge = kMax - remaining + offset;
        for (int32_t before = 0; before <= level + 2; before += offset == 1 ? 1 : 7) {
            // `before` takes some of the values (or all), then values on
            // both sides of the line and beyond it.
            const Table optimize{0, before, edge - 1, edge, edge, kMax, kMin, 3, kMax};
            SCOPED_TRACE(::testing::Message() << "offset " << offset << ", before " << before);
            expectSame(scan, level, optimize);
            if (HasFailure()) {
                return;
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

// Whole process() calls, fast against literal, on one context each over a
// sequence of parameter sets: the trace and all four tables must be the same
// after every call, also where the cutoff stage refuses and the previous
// table stays.
TEST(ProcessEquivalence, FastAndLiteralCutoffGiveTheSameTables) {
    std::mt19937 rng(424242);
    const auto pick = [&](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(rng);
    };
    GammaCorrection fast;
    GammaCorrection literal;
    for (int round = 0; round < 160; ++round) {
        int32_t gclk = 0;
        int32_t refresh = 0;
        int32_t frame = 0;
        switch (round % 8) {
        case 0:  // just above a power of two, the costliest levels
            gclk = (int32_t{1} << pick(10, 15)) + 2;
            refresh = frame = pick(1, 240);
            break;
        case 1:  // exactly a power of two: the whole scan order is dropped
            gclk = (int32_t{1} << pick(11, 16)) + 1;
            refresh = frame = 1;
            break;
        case 2:  // above 65536 or negative: the stage refuses
            gclk = pick(0, 1) != 0 ? pick(65538, 200000) : pick(-50, 0);
            refresh = frame = 1;
            break;
        case 3:  // the doubled-frequency presets with typical rates
            gclk = 128 << pick(0, 3);
            refresh = 60 * pick(1, 64);
            frame = 60;
            break;
        default:
            gclk = pick(2, 70000);
            refresh = pick(1, 4000);
            frame = pick(1, 4000);
            break;
        }
        float gamma = std::uniform_real_distribution<float>(1.01f, 4.99f)(rng);
        if (round % 16 == 5) {
            gamma = 0.4f;  // outside the accepted range, still computed
        }
        const int32_t delta = std::array<int32_t, 6>{
            0, 0, pick(-100, 100), pick(kMin, kMax), kMax - pick(0, 40000),
            -pick(0, 70000)}[static_cast<std::size_t>(pick(0, 5))];
        const int32_t mergeBit = pick(-1, 7);
        for (GammaCorrection *g : {&fast, &literal}) {
            g->m_GCLK = gclk;
            g->m_RefreshFre = refresh;
            g->m_FrameFre = frame;
            g->m_GammaValue = gamma;
            g->m_MergeBit = mergeBit;
            g->m_GammaDelta = delta;
            g->get_ErrorInfo();
        }
        std::ostringstream fastTrace;
        std::ostringstream literalTrace;
        fast.process(fastTrace, noLocalTime, "unused", CutoffMethod::kFast);
        literal.process(literalTrace, noLocalTime, "unused", CutoffMethod::kLiteralWalk);
        SCOPED_TRACE(::testing::Message()
                     << "round " << round << ": GCLK " << gclk << ", refresh " << refresh
                     << ", frame " << frame << ", gamma " << gamma << ", merge bit " << mergeBit
                     << ", delta " << delta << ", R " << fast.m_RealGrayLevel);
        EXPECT_EQ(fastTrace.str(), literalTrace.str());
        EXPECT_TRUE(sameTable(fast.m_gamma_Standard, literal.m_gamma_Standard));
        EXPECT_TRUE(sameTable(fast.m_gamma_Optimize, literal.m_gamma_Optimize));
        EXPECT_TRUE(sameTable(fast.m_gamma_Cutoff, literal.m_gamma_Cutoff));
        EXPECT_TRUE(sameTable(fast.m_gamma_Result, literal.m_gamma_Result));
        if (::testing::Test::HasFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace gclkgamma
