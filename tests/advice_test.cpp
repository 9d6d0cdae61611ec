// Settings advice: the rows listed meet the clock limit, the ranking agrees
// with one computed here from single runs of the same grid, refusals name
// the limit, and the nearest accepted timing is exactly the library's.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "pipeline/validation.h"
#include "shell/advice.h"
#include "shell/report.h"
#include "shell/table_figures.h"

namespace gclkgamma::shell {
namespace {

// Tests settings advice from both ends: the ranking that advise returns is compared row by row
// with one rebuilt from single computeRun calls, while refusal texts, megahertz conversions and
// nearest timings are checked against fixed or derived values. Most advice tests start from one
// small set of limits and change a few fields. The boundary tests need no grid; they feed refused
// timings to the nearest-value search and put its answers back through the library's derivation
// and validation.
AdviceLimits smallLimits(std::vector<float> gammas) {
    AdviceLimits l;
    l.frameFres = {60, 50};
    l.scanLines = 32;
    // The limit has to cut through the grid: at refresh 7680, GCLK 150 needs 150 * 32 * 7680 =
    // 36864000 Hz and fits, while GCLK 330 would need 81100800 Hz.
    l.maxClockHz = 45'500'000;
    l.minRefresh = 3000;
    l.maxRefresh = 7680;
    EXPECT_EQ(parseIntAxis("150:330:9", l.gclk), "");
    EXPECT_EQ(parseIntAxis("0:3", l.mergeBit), "");
    l.gammas = std::move(gammas);
    l.darkCodes = 24;
    // Far above the number of rows, so the whole ranking comes back and can be compared to its
    // end.
    l.top = 100000;
    return l;
}

struct Brute {
    int32_t gclk, frame, refresh, merge;
    // Fewest distinct values among the first darkCodes entries, taken over the channels.
    int dark;
    int64_t faintest;  // worst channel; INT64_MAX when some table has no nonzero entry
    int64_t largest;
    // Position in the grid walk, used only to break ties.
    uint64_t order;
};

// The ranking from single runs of the whole tool's computation, written out
// independently of the advice's code.
std::vector<Brute> bruteForce(const AdviceLimits &l) {
    // Reads neither lineOverhead nor refreshStep, so the result is comparable only for limits that
    // leave both unset.
    std::vector<Brute> rows;
    uint64_t order = 0;
    for (uint64_t g = 0; g < l.gclk.size(); ++g) {
        for (const int32_t frame : l.frameFres) {
            // Starting at the frame frequency and stepping by it yields its multiples only; the
            // frame must be positive or the loop would not advance.
            for (int32_t refresh = frame; refresh <= l.maxRefresh; refresh += frame) {
                if (refresh < l.minRefresh) {
                    continue;
                }
                for (uint64_t m = 0; m < l.mergeBit.size(); ++m) {
                    ++order;
                    const int32_t gclk = l.gclk.at(g);
                    // Widening the first factor makes the whole product 64-bit, so a large grid
                    // cannot overflow before the comparison.
                    if (int64_t{gclk} * l.scanLines * refresh > l.maxClockHz) {
                        continue;
                    }
                    Run run;
                    run.gclk = gclk;
                    run.frameFre = frame;
                    run.refreshFre = refresh;
                    run.mergeBit = l.mergeBit.at(m);
                    for (const float gamma : l.gammas) {
                        run.channels.push_back(Channel{gamma, "", 0, {}});
                    }
                    computeRun(run);
                    // A candidate must be accepted and also free of warnings to enter the ranking.
                    if (!run.accepted() || !warnings(run).empty()) {
                        continue;
                    }
                    // The start values are neutral for the folds below: 256 cannot be below a
                    // count of distinct entries, and the two zeros give way to larger values.
                    Brute b{gclk, frame, refresh, run.mergeBit, 256, 0, 0, order};
                    for (const Channel &c : run.channels) {
                        const std::vector<int32_t> dark(c.tables.result.begin(),
                                                        c.tables.result.begin() + l.darkCodes);
                        // std::unique drops only adjacent duplicates, so the copy is sorted first;
                        // 0, 16, 0, 16, 32 then counts as 3 levels.
                        std::vector<int32_t> sorted = dark;
                        std::sort(sorted.begin(), sorted.end());
                        b.dark = std::min(b.dark, static_cast<int>(std::unique(sorted.begin(), sorted.end()) -
                                                                  sorted.begin()));
                        // Zero entries are skipped. A table without a positive entry keeps
                        // INT64_MAX, which the maximum below carries into the row, placing it
                        // behind rows with equal dark levels and a real faintest value.
                        int64_t faint = INT64_MAX;
                        for (const int32_t v : c.tables.result) {
                            if (v > 0) {
                                faint = std::min<int64_t>(faint, v);
                            }
                        }
                        b.faintest = std::max(b.faintest, faint);
                        b.largest = std::max(b.largest, analyzeTable(c.tables.result).largestStep);
                    }
                    rows.push_back(b);
                }
            }
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Brute &a, const Brute &b) {
        // Negated keys sort descending: 20 dark levels become -20 and come before 18. Later keys
        // count only when the earlier ones are equal, and the unique order settles full ties,
        // which std::sort would otherwise leave in an unspecified order.
        return std::tuple(-a.dark, a.faintest, -a.refresh, a.largest, a.order) <
               std::tuple(-b.dark, b.faintest, -b.refresh, b.largest, b.order);
    });
    return rows;
}

TEST(Advice, RankingAgreesWithSingleRunsOfTheSameGrid) {
    // One channel first, then three, so that combining the worst values across channels is
    // exercised too.
    for (const std::vector<float> &gammas :
         {std::vector<float>{2.2f}, std::vector<float>{2.0f, 2.6f, 4.5f}}) {
        const AdviceLimits limits = smallLimits(gammas);
        const Advice advice = advise(limits, 3);
        ASSERT_EQ(advice.error, "");
        const std::vector<Brute> expected = bruteForce(limits);
        // Guards against an agreement that holds only because both lists are empty or tiny.
        ASSERT_GT(expected.size(), 20u);
        ASSERT_EQ(advice.rows.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const AdviceRow &r = advice.rows[i];
            SCOPED_TRACE(i);
            EXPECT_EQ(std::tuple(r.candidate.gclk, r.candidate.frameFre, r.candidate.refreshFre,
                                 r.candidate.mergeBit, r.darkLevels, r.largestStep),
                      std::tuple(expected[i].gclk, expected[i].frame, expected[i].refresh,
                                 expected[i].merge, expected[i].dark, expected[i].largest));
            // The advice marks a missing faintest value with a negative number, the brute force
            // with INT64_MAX; map one to the other before comparing.
            EXPECT_EQ(r.faintest < 0 ? INT64_MAX : r.faintest, expected[i].faintest);
            // Every row listed meets the clock limit.
            EXPECT_LE(int64_t{r.candidate.gclk} * limits.scanLines * r.candidate.refreshFre,
                      limits.maxClockHz);
            EXPECT_EQ(r.candidate.clockHz,
                      int64_t{r.candidate.gclk} * limits.scanLines * r.candidate.refreshFre);
        }
        // The top K are the first K of the whole ranking, on one thread too.
        AdviceLimits few = limits;
        few.top = 5;
        const Advice top = advise(few, 1);
        ASSERT_EQ(top.rows.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_EQ(top.rows[i].candidate.gridIndex, advice.rows[i].candidate.gridIndex);
        }
    }
}

TEST(Advice, LineOverheadAndRefreshStepShapeTheGrid) {
    AdviceLimits l = smallLimits({2.2f});
    l.lineOverhead = 20;
    l.refreshStep = 700;
    // A nonzero step counts from minRefresh regardless of the frame: 3000 + 6 * 700 = 7200, and
    // 7900 would pass the maximum of 7680.
    EXPECT_EQ(refreshValues(l, 60), (std::vector<int32_t>{3000, 3700, 4400, 5100, 5800, 6500, 7200}));
    // Step 0 goes back to multiples of the frame frequency, here ending at 7000 because 8000 is
    // too high.
    l.refreshStep = 0;
    EXPECT_EQ(refreshValues(l, 1000), (std::vector<int32_t>{3000, 4000, 5000, 6000, 7000}));
    const Advice advice = advise(l, 2);
    ASSERT_EQ(advice.error, "");
    for (const AdviceRow &r : advice.rows) {
        // The overhead is added to GCLK before multiplying by the lines, so GCLK 150 is charged as
        // 170 clocks per line.
        EXPECT_LE((int64_t{r.candidate.gclk} + 20) * 32 * r.candidate.refreshFre, l.maxClockHz);
    }
}

TEST(Advice, RefusalsNameTheLimitThatExcludesEverything) {
    AdviceLimits l = smallLimits({2.2f});
    l.maxClockHz = 1'000'000;
    // GCLK 150 x 32 lines x 3000 Hz (the first multiple of 60 from 3000).
    EXPECT_EQ(advise(l).error,
              "no candidate fits --max-gclk-mhz 1: the smallest clock needed is 14.4 MHz (GCLK 150 x 32 "
              "scan lines x refresh 3000 Hz); raise --max-gclk-mhz, or lower --gclk, --min-refresh or "
              "--scan-lines");
    l = smallLimits({2.2f});
    // The range falls between multiples of both frames: 7680 and 7740 for 60, 7650 and 7700 for
    // 50.
    l.minRefresh = 7690;
    l.maxRefresh = 7699;
    EXPECT_NE(advise(l).error.find("no refresh frequency lies between --min-refresh 7690"), std::string::npos);
    l = smallLimits({2.2f});
    EXPECT_EQ(parseIntAxis("1:3", l.gclk), "");  // real gray levels below 10
    EXPECT_NE(advise(l).error.find("rejected by the library"), std::string::npos);
    l = smallLimits({2.2f});
    l.darkCodes = 257;
    EXPECT_EQ(limitsProblem(l), "--dark-codes 257 is out of range: it must be 1..256");
    l = smallLimits({2.2f});
    l.minRefresh = 1;
    l.maxRefresh = 2147483647;
    l.refreshStep = 1;  // refused by its count, without listing 2^31 values
    EXPECT_EQ(limitsProblem(l), "the grid holds more than 50000000 candidates; narrow the refresh range");
    l = smallLimits({2.2f});
    // One bad entry refuses the limits even though 50 is usable.
    l.frameFres = {50, 0};
    EXPECT_EQ(limitsProblem(l), "frame frequency 0 is not positive: it must be at least 1");
}

TEST(Advice, MegahertzTextsAreExact) {
    EXPECT_EQ(parseMegahertz("25"), 25'000'000);
    EXPECT_EQ(parseMegahertz(" 12.5 "), 12'500'000);
    EXPECT_EQ(parseMegahertz("0.000001"), 1);
    // Seven decimals would be finer than 1 Hz, the smallest unit; zero, signs, exponents and a
    // point without digits on both sides are refused as well.
    for (const char *bad : {"0", "-1", "1.", ".5", "1.0000001", "1e6", "abc", ""}) {
        EXPECT_EQ(parseMegahertz(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(megahertzText(52'632'000), "52.632");
    EXPECT_EQ(megahertzText(60'000'000), "60");
    EXPECT_EQ(megahertzText(1), "0.000001");
}

TEST(Advice, NearestAcceptedTimingOfTheExample) {
    // 7680 * 427 / 50 truncates to 65587, giving level 65586. GCLK 426 gives 65432, refresh 7674
    // gives 65534 and frame 51 gives 64300, each within 65536.
    EXPECT_EQ(nearestAcceptedText(427, 50, 7680),
              "GCLK at most 426, or refresh at most 7674 Hz, or frame at least 51 Hz is accepted");
    shell::Run run;
    run.gclk = 427;
    run.frameFre = 50;
    run.refreshFre = 7680;
    run.channels = {Channel{2.2f, "", 0, {}}};
    computeRun(run);
    EXPECT_EQ(rejectionText(run, 0),
              "real gray level 65586 is out of range: refresh 7680 * GCLK 427 / frame 50 - 1 = 65586, but "
              "it must be 10..65536; GCLK at most 426, or refresh at most 7674 Hz, or frame at least 51 Hz "
              "is accepted");
    EXPECT_EQ(nearestAcceptedText(130, 60, 960), "");  // accepted already
}

// Each value offered is accepted by the library's own derivation and check,
// and the next value towards the refused setting is not.
TEST(Advice, NearestAcceptedValuesAreTheBoundaries) {
    // Levels both too low and too high, plus a zero GCLK, a negative refresh and a product of
    // 4000000000 that exceeds 32 bits.
    const struct { int32_t g, f, r; } cases[] = {
        {427, 50, 7680}, {1, 160, 960}, {10, 60, 60}, {4096, 60, 7680}, {1, 7, 1},
        {2000000, 60, 2000}, {130, 100000, 960}, {0, 60, 960}, {130, 60, -5},
    };
    // Gamma 2.2 and merge bit 0 stay fixed, so the timing alone decides the outcome.
    const auto levelOk = [](int32_t g, int32_t f, int32_t r) {
        const int32_t level = deriveRealGrayLevel(g, f, r, 0);
        return validationCode(2.2f, level, grayLevelBitFor(level)) == kOk;
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.g << "/" << c.f << "/" << c.r);
        ASSERT_FALSE(levelOk(c.g, c.f, c.r));
        const std::vector<NearestValue> values = nearestAccepted(c.g, c.f, c.r);
        EXPECT_FALSE(values.empty());
        for (const NearestValue &n : values) {
            const std::string p = n.parameter;
            // One step back towards the refused setting. For 10/60/60 the level is 9; GCLK at
            // least 11 gives 10 and passes, while 10 fails again.
            const int32_t beyond = n.atMost ? n.value + 1 : n.value - 1;
            // Replaces only the named parameter and keeps the other two at their refused values,
            // since each offer must work alone.
            const auto with = [&](int32_t v) {
                return levelOk(p == "gclk" ? v : c.g, p == "frame_fre" ? v : c.f, p == "refresh_fre" ? v : c.r);
            };
            EXPECT_TRUE(with(n.value)) << p;
            // A boundary of 1 has no positive neighbour below it, so there is nothing to test on
            // that side.
            if (beyond >= 1) {
                EXPECT_FALSE(with(beyond)) << p;
            }
        }
    }
}

}  // namespace
}  // namespace gclkgamma::shell
