// The driver: stage order, delta, trace, scan-order choice, result scaling,
// diagnostic trigger and the completion flag.
#include <gtest/gtest.h>

#include <array>
#include <sstream>

#include "context/gamma_correction.h"
#include "diagnostics/diagnostic_dump.h"
#include "reference/cutoff_table.h"
#include "pipeline/driver.h"
#include "reference/scan_order.h"
#include "test_support.h"

namespace gclkgamma {
namespace {

using gclkgamma::testing::readBytes;
using gclkgamma::testing::TempDir;

constexpr LocalTime kNoon23rd{23, 12, 30};

// The lambda holds its own copy of the time, so the clock stays valid after this function returns
// and gives the same time at each call.
LocalTimeSource fixedClock(LocalTime t) {
    return [t] { return std::optional<LocalTime>(t); };
}

// get_ErrorInfo() derives m_RealGrayLevel and m_GrayLevelBit from the fields, so it must come
// after they are set. The level is gclk * refresh / frame - 1. Its return code is dropped here,
// which lets tests also build objects whose settings are refused. Note the argument order: refresh
// comes before frame.
GammaCorrection validated(int32_t gclk, int32_t refresh, int32_t frame, float gamma,
                          int32_t mergeBit = 0, int32_t delta = 0) {
    GammaCorrection g;
    g.m_GCLK = gclk;
    g.m_RefreshFre = refresh;
    g.m_FrameFre = frame;
    g.m_GammaValue = gamma;
    g.m_MergeBit = mergeBit;
    g.m_GammaDelta = delta;
    g.get_ErrorInfo();
    return g;
}

// Runs one process() call and returns what it wrote to the console. With the default clock, which
// gives no time, the diagnostic dump is not triggered, so the placeholder path is not written.
std::string run(GammaCorrection &g, const LocalTimeSource &clock = noLocalTime,
                const std::filesystem::path &dump = "unused") {
    std::ostringstream console;
    g.process(console, clock, dump);
    return console.str();
}

// The delta of -1000 makes inner entries negative, so the sign is covered too. The expected text
// is built from the curve after the delta, because that is what the trace shows.
TEST(Process, TraceIsOneLinePerOptimizedEntryTimesEight) {
    GammaCorrection g = validated(130, 960, 60, 2.2f, 0, -1000);
    const std::string trace = run(g);
    std::string expected;
    for (std::size_t i = 0; i < g.m_gamma_Optimize.size(); ++i) {
        expected += std::to_string(i) + " = " +
                    std::to_string(static_cast<int64_t>(g.m_gamma_Optimize[i]) * 8) + "\r\n";
    }
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(trace.substr(0, 7), "0 = 0\r\n");
    EXPECT_NE(trace.find("\r\n1 = -7992\r\n"), std::string::npos);  // (1 - 1000) * 8
}

TEST(Process, TraceProductWraps) {
    std::string out;
    // The products are taken modulo 2^32: INT32_MAX * 8 is 2^34 - 8, which leaves -8; 0x10000000 *
    // 8 is 2^31, which reads as INT32_MIN; and INT32_MIN * 8 leaves 0.
    appendTrace(Table{100, -3, INT32_MAX, 0x10000000, INT32_MIN}, out);
    EXPECT_EQ(out, "0 = 800\r\n1 = -24\r\n2 = -8\r\n3 = -2147483648\r\n4 = 0\r\n");
}

TEST(Process, DeltaLiftsInnerEntriesOnceAndNeverAccumulates) {
    GammaCorrection plain = validated(130, 960, 60, 2.2f);
    GammaCorrection lifted = validated(130, 960, 60, 2.2f, 0, 5);
    run(plain);
    run(lifted);
    const Table firstRun = lifted.m_gamma_Optimize;
    ASSERT_EQ(firstRun.size(), 256u);
    EXPECT_EQ(firstRun[0], plain.m_gamma_Optimize[0]);
    EXPECT_EQ(firstRun[255], plain.m_gamma_Optimize[255]);
    for (std::size_t i = 1; i <= 254; ++i) {
        EXPECT_EQ(firstRun[i], plain.m_gamma_Optimize[i] + 5) << i;
    }
    const Table cutoff = lifted.m_gamma_Cutoff;
    const Table result = lifted.m_gamma_Result;
    // The second run rebuilds the optimized curve before applying the delta. If it started from
    // the stored curve, the inner entries would end up 10 above the plain ones instead of 5.
    run(lifted);
    EXPECT_EQ(lifted.m_gamma_Optimize, firstRun);
    EXPECT_EQ(lifted.m_gamma_Cutoff, cutoff);
    EXPECT_EQ(lifted.m_gamma_Result, result);
}

// The delta goes to the entries strictly between the first and the last, so a curve of two entries
// has nothing to change.
TEST(Process, DeltaWrapsAndLeavesShortCurvesAlone) {
    Table curve{1, INT32_MAX, 3};
    applyDelta(curve, 1);
    EXPECT_EQ(curve, (Table{1, INT32_MIN, 3}));
    Table two{4, 5};
    applyDelta(two, 100);
    EXPECT_EQ(two, (Table{4, 5}));
}

TEST(Process, GammaModelIsAlwaysOneAndChangesNothing) {
    GammaCorrection a = validated(130, 960, 60, 2.2f);
    GammaCorrection b = validated(130, 960, 60, 2.2f);
    b.m_GammaModel = 7;
    run(a);
    run(b);
    EXPECT_EQ(a.m_GammaModel, 1);
    EXPECT_EQ(b.m_GammaModel, 1);
    EXPECT_EQ(a.m_gamma_Result, b.m_gamma_Result);
}

// Merge bits 0 to 3 are kept as they are, and the values outside that range, negative ones
// included, count as 3. The levels 2048, 4096, 8192, 16384 and 32768 force 0 instead. The
// exception does not reach the powers of two on either side: 1024 and 65536 still follow the merge
// bit.
TEST(Process, KeptLowBitsFollowMergeBitExceptAtPowersOfTwo) {
    struct {
        int32_t mergeBit, level, kept;
    } const cases[] = {
        {0, 4095, 0}, {1, 4095, 1}, {2, 4095, 2}, {3, 4095, 3}, {7, 4095, 3},
        {-1, 4095, 3}, {1, 4096, 0}, {2, 2048, 0}, {3, 8192, 0}, {1, 16384, 0},
        {2, 32768, 0}, {1, 65536, 1}, {2, 1024, 2}, {INT32_MIN, 2079, 3},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(keptLowBitsFor(c.mergeBit, c.level), c.kept)
            << "merge bit " << c.mergeBit << ", level " << c.level;
    }
}

TEST(Process, CutoffUsesTheChosenScanOrder) {
    for (const int32_t mergeBit : {0, 1, 2, 3}) {
        GammaCorrection g = validated(4096, 1, 1, 2.2f, mergeBit);  // R = 4095
        run(g);
        Table scan;
        // Level 4095 is not one of the powers of two that force 0, so the merge bit can be passed
        // directly as the number of kept low bits.
        buildScanOrder(12, mergeBit, scan);
        Table expected;
        ASSERT_TRUE(buildCutoffTableByWalking(scan, 4095, g.m_gamma_Optimize, expected));
        EXPECT_EQ(g.m_gamma_Cutoff, expected) << "merge bit " << mergeBit;
    }
}

TEST(Process, ResultIsCutoffScaledToSixteenBits) {
    // The level 2079 takes 12 bits, so the cutoff is shifted left by 16 - 12 = 4, a factor of 16.
    GammaCorrection twelve = validated(130, 960, 60, 2.2f);
    run(twelve);
    ASSERT_EQ(twelve.m_GrayLevelBit, 12);
    ASSERT_EQ(twelve.m_gamma_Result.size(), 256u);
    for (std::size_t i = 0; i < 256; ++i) {
        EXPECT_EQ(twelve.m_gamma_Result[i], twelve.m_gamma_Cutoff[i] * 16);
    }
    // Here the level is 1024 * 3840 / 60 - 1 = 65535, which takes all 16 bits, so the shift is 0
    // and the result equals the cutoff.
    GammaCorrection sixteen = validated(1024, 3840, 60, 2.2f);
    run(sixteen);
    ASSERT_EQ(sixteen.m_GrayLevelBit, 16);
    EXPECT_EQ(sixteen.m_gamma_Result, sixteen.m_gamma_Cutoff);
}

// With no scan values left behind the dropped ones, nothing pushes a level up and the cutoff
// equals the optimized curve. Level 4096 is still scaled as 12 bits, so the last entry becomes
// 4096 * 16 = 65536, one more than 16 bits can hold.
TEST(Process, PowerOfTwoLevelGivesTheOptimizedCurveScaled) {
    // R = 4096: the scan order has exactly R entries, all dropped.
    GammaCorrection g = validated(4097, 1, 1, 3.0f, 2);
    ASSERT_EQ(g.m_RealGrayLevel, 4096);
    run(g);
    EXPECT_EQ(g.m_gamma_Cutoff, g.m_gamma_Optimize);
    ASSERT_EQ(g.m_gamma_Result.size(), 256u);
    for (std::size_t i = 0; i <= 42; ++i) {
        EXPECT_EQ(g.m_gamma_Result[i], static_cast<int32_t>(i) * 16);
    }
    EXPECT_EQ(Table(g.m_gamma_Result.begin() + 251, g.m_gamma_Result.end()),
              (Table{3930 * 16, 3977 * 16, 4024 * 16, 4072 * 16, 4096 * 16}));
}

// Without get_ErrorInfo() the real gray level and the bit count are still 0, so the standard curve
// is flat at 0 and the shift is 16 - 0. Entry 1 is then (1 + 3) << 16 and entry 254 is (254 + 3)
// << 16.
TEST(Process, WithoutValidationEverythingIsShiftedBySixteen) {
    GammaCorrection g;
    g.m_GammaDelta = 3;
    run(g);
    EXPECT_EQ(g.m_gamma_Standard, Table(256, 0));
    // Optimized 0, 1, ..., 254, 0 plus the delta inside; cutoff equal to it.
    ASSERT_EQ(g.m_gamma_Cutoff, g.m_gamma_Optimize);
    EXPECT_EQ(g.m_gamma_Result[0], 0);
    EXPECT_EQ(g.m_gamma_Result[1], 4 << 16);
    EXPECT_EQ(g.m_gamma_Result[254], 257 << 16);
    EXPECT_EQ(g.m_gamma_Result[255], 0);
}

TEST(Process, RefusedCutoffKeepsThePreviousTableAndStillSetsTheFlag) {
    // A 16-bit scan order has 65536 entries, fewer than R = 69999, so the cutoff stage refuses and
    // leaves its output alone. On a new object that output is empty, so the fetch below copies
    // nothing, yet it still clears the flag.
    GammaCorrection fresh = validated(70000, 1, 1, 3.0f);  // R = 69999
    run(fresh);
    EXPECT_TRUE(fresh.m_OverFlag);
    EXPECT_TRUE(fresh.m_gamma_Cutoff.empty());
    EXPECT_TRUE(fresh.m_gamma_Result.empty());
    std::array<int32_t, 256> buffer;
    buffer.fill(-5);
    fresh.getCorrectedDataSet(buffer.data());
    EXPECT_EQ(buffer[0], -5);
    EXPECT_FALSE(fresh.m_OverFlag);

    GammaCorrection g = validated(130, 960, 60, 2.2f);
    run(g);
    const Table cutoff = g.m_gamma_Cutoff;
    g.m_GCLK = 70000;
    g.m_RefreshFre = 1;
    g.m_FrameFre = 1;
    EXPECT_EQ(g.get_ErrorInfo(), kRealGrayLevelOutOfRange);
    // The kept cutoff table comes from the 12-bit run, but it is scaled again with the new bit
    // count of 16. The result therefore changes from cutoff * 16 to the cutoff itself.
    run(g);
    EXPECT_EQ(g.m_gamma_Cutoff, cutoff);
    EXPECT_EQ(g.m_gamma_Result, cutoff);  // now shifted by 16 - 16
}

TEST(Process, FlagLifecycleAndFetch) {
    GammaCorrection g = validated(130, 960, 60, 2.2f);
    // One entry more than the table holds: the last one is a sentinel that shows a copy running
    // too far.
    std::array<int32_t, 257> buffer;
    buffer.fill(-1);
    g.getCorrectedDataSet(buffer.data());
    EXPECT_EQ(buffer[0], -1) << "nothing to copy before process()";
    EXPECT_FALSE(g.isGammaCorrectionOverFlag());

    run(g);
    EXPECT_TRUE(g.isGammaCorrectionOverFlag());
    g.getCorrectedDataSet(buffer.data());
    EXPECT_FALSE(g.isGammaCorrectionOverFlag());
    EXPECT_TRUE(std::equal(g.m_gamma_Result.begin(), g.m_gamma_Result.end(), buffer.begin()));
    EXPECT_EQ(buffer[256], -1) << "copied past 256 entries";

    // A fetch clears the flag but keeps the table, so a second fetch without another process()
    // gives the same entries.
    std::array<int32_t, 257> again;
    again.fill(-1);
    g.getCorrectedDataSet(again.data());
    EXPECT_EQ(again, buffer);

    run(g);
    EXPECT_TRUE(g.isGammaCorrectionOverFlag());
    // A null destination skips the copy but still counts as a fetch, so the flag is cleared.
    g.getCorrectedDataSet(nullptr);
    EXPECT_FALSE(g.isGammaCorrectionOverFlag());
}

// The code is the sum of the three time fields times the second argument: (23 + 12 + 30) * 1000 =
// 65000. In the second case the sum is 113; since 113 is odd, 113 * 2^31 leaves 2^31 modulo 2^32,
// and 2^31 - 113 = 2147483535.
TEST(Process, DiagnosticCodeWraps) {
    EXPECT_EQ(diagnosticCode({23, 12, 30}, 1000), 65000);
    // 113 * (2^31 - 1) modulo 2^32.
    EXPECT_EQ(diagnosticCode({31, 23, 59}, INT32_MAX), 2147483535);
}

// A dump needs both a clock that gives a time and a reserve value equal to that time's code. The
// cases break one condition at a time.
TEST(Process, DumpIsWrittenOnlyWhenTheCodeMatches) {
    const int32_t code = diagnosticCode(kNoon23rd);
    struct {
        int32_t reserve;
        bool clockWorks;
        bool written;
    } const cases[] = {
        {code, true, true}, {0, true, false}, {code + 1, true, false}, {code, false, false},
    };
    for (const auto &c : cases) {
        // Each case gets its own directory, so a dump written by an earlier case cannot be
        // mistaken for one of this case.
        TempDir dir;
        const auto file = dir / kDiagnosticDumpFileName;
        GammaCorrection g = validated(130, 960, 60, 2.2f, 1, -3);
        g.m_Reserve = c.reserve;
        const LocalTimeSource clock = c.clockWorks ? fixedClock(kNoon23rd) : noLocalTime;
        const std::string console = run(g, clock, file);
        EXPECT_EQ(std::filesystem::exists(file), c.written) << "reserve " << c.reserve;
        if (c.written) {
            EXPECT_EQ(readBytes(file), formatDiagnosticDump(g.dumpFields(), g.dumpTables()));
        }
        // A missing time or a code that does not match is no failure: process() skips the dump
        // without a message and still sets the flag.
        EXPECT_EQ(console.find("it failed"), std::string::npos);
        EXPECT_TRUE(g.m_OverFlag);
    }
}

TEST(Process, UnwritableDumpOnlyAddsTheFailureLine) {
    TempDir dir;
    const auto file = dir / kDiagnosticDumpFileName;
    // A directory that already has the dump's name makes opening the file fail.
    std::filesystem::create_directory(file);
    GammaCorrection quiet = validated(130, 960, 60, 2.2f);
    GammaCorrection failing = validated(130, 960, 60, 2.2f);
    failing.m_Reserve = diagnosticCode(kNoon23rd);
    const std::string quietOut = run(quiet, fixedClock(kNoon23rd), file);
    const std::string failingOut = run(failing, fixedClock(kNoon23rd), file);
    // The failure line follows the complete trace, and the result table and the flag come out as
    // they do without a dump.
    EXPECT_EQ(failingOut, quietOut + "it failed to open file\r\n");
    EXPECT_TRUE(failing.m_OverFlag);
    EXPECT_EQ(failing.m_gamma_Result, quiet.m_gamma_Result);
}

}  // namespace
}  // namespace gclkgamma
