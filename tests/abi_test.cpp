// The exported C functions as a host calls them, through the shared library.
// The library keeps one context per process, so every test here runs in a
// process of its own and starts from the defaults.  Results are checked
// against a local GammaCorrection given the same calls, or against the pure
// computation.
#include <gtest/gtest.h>

#include <array>
#include <random>

#include "capture_stdout.h"
#include "context/gamma_correction.h"
#include "diagnostics/diagnostic_dump.h"
#include "gclkgamma.h"
#include "pipeline/compute.h"
#include "test_support.h"

namespace {

using gclkgamma::GammaCorrection;
using gclkgamma::Settings;
using gclkgamma::Table;
using gclkgamma::testing::processCapturingStdout;
using gclkgamma::testing::setLibraryParameters;
using gclkgamma::testing::readBytes;
using gclkgamma::testing::TempDir;

// Lies outside 0..65535, so an entry that fits a 16-bit register cannot be mistaken for an
// untouched one.
constexpr int kCanary = 0x5A5A5A5A;

// The result fetched through the library, with canaries behind the 256
// entries a host's buffer holds.
struct Fetched {
    // 44 places more than the table needs, to catch a copy that runs past its 256 entries.
    std::array<int, 300> values;
    Fetched() { values.fill(kCanary); }
    Table first256() const { return Table(values.begin(), values.begin() + 256); }
    // With `from` at 0 it checks that nothing at all was written.
    bool canariesIntact(std::size_t from = 256) const {
        for (std::size_t i = from; i < values.size(); ++i) {
            if (values[i] != kCanary) return false;
        }
        return true;
    }
};

// Runs the library's process and drops its trace, for tests that look only at the state it leaves.
void processQuietly() { (void)processCapturingStdout(); }

TEST(Abi, GettersCalledFirstReturnDefaults) {
    EXPECT_EQ(getRealGrayLevel(), 0);
    EXPECT_EQ(getGrayLevelBit(), 0);
    EXPECT_FALSE(isGammaCorrectionOverFlag());
}

TEST(Abi, ValidationCalledFirstReportsTheGrayLevel) {
    EXPECT_EQ(get_ErrorInfo(), GCLKGAMMA_ERR_GRAY_LEVEL);
    EXPECT_EQ(getRealGrayLevel(), 0);
    // The bit count was 0 before the call and is 11 after it: validation stores its derived values
    // even when it refuses the settings.
    EXPECT_EQ(getGrayLevelBit(), 11);
}

TEST(Abi, FetchBeforeAnyProcessCopiesNothing) {
    Fetched buffer;
    getCorrectedDataSet(buffer.values.data());
    EXPECT_TRUE(buffer.canariesIntact(0));
    EXPECT_FALSE(isGammaCorrectionOverFlag());
    // A null buffer has to be accepted before there is any table, too.
    getCorrectedDataSet(nullptr);
}

TEST(Abi, ClockCountSettersLastCallWins) {
    setFrameFre(1);
    setRefreshFre(1);
    // With both frequencies at 1 the gray level is the clock count minus one, which makes the
    // count visible although it has no getter here. The validation call is needed because only it
    // refreshes the gray level.
    const auto derivedClock = [] {
        get_ErrorInfo();
        return getRealGrayLevel() + 1;
    };
    EXPECT_EQ(derivedClock(), 0);
    doubleFre(3);  // leaves the count alone, also while it is still 0
    EXPECT_EQ(derivedClock(), 0);
    doubleFre(2);
    EXPECT_EQ(derivedClock(), 512);
    doubleFre(1);
    // The plain count replaces the one from the multiple just set, and the next multiple replaces
    // it in turn.
    setGCLK(700);
    EXPECT_EQ(derivedClock(), 700);
    doubleFre(8);
    EXPECT_EQ(derivedClock(), 128);
    // Neither 0 nor 16 is an accepted multiple, so the 128 from the call before must survive both.
    doubleFre(0);
    doubleFre(16);
    EXPECT_EQ(derivedClock(), 128);
}

TEST(Abi, DerivedValuesChangeOnlyInValidation) {
    setGCLK(130);
    setFrameFre(60);
    setRefreshFre(960);
    setGammaValue(2.2f);
    EXPECT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);
    // 130 * 960 / 60 is 2080, less one 2079. That needs 12 bits, as 11 reach only 2047.
    EXPECT_EQ(getRealGrayLevel(), 2079);
    EXPECT_EQ(getGrayLevelBit(), 12);
    setRefreshFre(3840);
    // The setter alone must not move the derived values; the new 130 * 3840 / 60 - 1 = 8319 shows
    // only after the next validation.
    EXPECT_EQ(getRealGrayLevel(), 2079);
    EXPECT_EQ(getGrayLevelBit(), 12);
    EXPECT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);
    EXPECT_EQ(getRealGrayLevel(), 8319);
    EXPECT_EQ(getGrayLevelBit(), 14);
    setGammaValue(-2.0f);
    EXPECT_EQ(get_ErrorInfo(), GCLKGAMMA_ERR_GAMMA);
    setGammaValue(5.0f);
    EXPECT_EQ(get_ErrorInfo(), GCLKGAMMA_ERR_GAMMA);
}

TEST(Abi, TypicalSessionGivesTheTableTraceAndFlag) {
    const Settings settings{130, 60, 960, 2.2f, 2, 4};
    setLibraryParameters(settings);
    // Settings has no gamma model, so the expected tables are computed without one; the test
    // therefore also shows that this call leaves the result alone.
    set_GammaModel(9);
    ASSERT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);
    gclkgamma::Tables expected;
    ASSERT_EQ(gclkgamma::computeTables(settings, expected), GCLKGAMMA_OK);

    // The flag is followed through its whole cycle: down before processing, up after it, and down
    // again with the fetch.
    EXPECT_FALSE(isGammaCorrectionOverFlag());
    const std::string trace = processCapturingStdout();
    std::string expectedTrace;
    gclkgamma::appendTrace(expected.optimized, expectedTrace);
    EXPECT_EQ(trace, expectedTrace);
    EXPECT_TRUE(isGammaCorrectionOverFlag());

    Fetched first;
    getCorrectedDataSet(first.values.data());
    EXPECT_FALSE(isGammaCorrectionOverFlag());
    EXPECT_EQ(first.first256(), expected.result);
    EXPECT_TRUE(first.canariesIntact());

    // A fetch does not use up the table; a second one gives the same 256 entries and leaves the
    // same canaries behind them.
    Fetched second;
    getCorrectedDataSet(second.values.data());
    EXPECT_EQ(second.values, first.values);

    processQuietly();
    EXPECT_TRUE(isGammaCorrectionOverFlag());
    // A fetch into null still lowers the flag, and the table stays there for the next fetch.
    getCorrectedDataSet(nullptr);
    EXPECT_FALSE(isGammaCorrectionOverFlag());
    Fetched third;
    getCorrectedDataSet(third.values.data());
    EXPECT_EQ(third.values, first.values);
}

// Random host sessions, valid and rejected, in one process: the library and
// a local context given the same calls hold the same tables after each.
TEST(Abi, RandomSessionsMatchTheCore) {
    // The fixed seed repeats the same sessions on each run with a given standard library, so a
    // failing session number can be found again.
    std::mt19937 rng(7);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const float gammas[] = {2.2f, 2.8f, 1.5f, 4.999f, 3.0f, 1.0f, 0.0f, -1.0f, 6.0f};
    GammaCorrection local;
    for (int session = 0; session < 200; ++session) {
        // About one session in ten takes a count around zero, negative ones included, so that
        // refused settings come between valid ones.
        const int gclk = pick(0, 9) == 0 ? pick(-5, 5) : pick(16, 1100);
        const int frame = pick(0, 9) == 0 ? 0 : pick(24, 120);
        // A whole multiple of the frame frequency, and 0 whenever that is 0.
        const int refresh = frame * pick(1, 64);
        const float gamma = gammas[pick(0, 8)];
        const int mergeBit = pick(-1, 4);
        const int delta = pick(0, 4) == 0 ? pick(-50, 50) : 0;

        setGCLK(gclk);
        setFrameFre(frame);
        setRefreshFre(refresh);
        setGammaValue(gamma);
        set_MergeBit(mergeBit);
        setGammaDelta(delta);
        // The local context is filled through its fields and, like the library's, lives on across
        // sessions, so anything left over from an earlier session is compared as well.
        local.m_GCLK = gclk;
        local.m_FrameFre = frame;
        local.m_RefreshFre = refresh;
        local.m_GammaValue = gamma;
        local.m_MergeBit = mergeBit;
        local.m_GammaDelta = delta;

        // Both sides validate before they process, since the derived values compared next are set
        // there. Processing then follows even when the settings were refused.
        ASSERT_EQ(get_ErrorInfo(), local.get_ErrorInfo());
        ASSERT_EQ(getRealGrayLevel(), local.m_RealGrayLevel);
        ASSERT_EQ(getGrayLevelBit(), local.m_GrayLevelBit);
        processQuietly();
        gclkgamma::testing::DiscardStream discard;
        local.process(discard, gclkgamma::noLocalTime, "unused");

        Fetched fetched;
        getCorrectedDataSet(fetched.values.data());
        // Either no entries or all 256. When there are none the library must leave the buffer
        // alone, and the canary check below, starting at `count`, then covers all of it.
        const std::size_t count = local.m_gamma_Cutoff.size();
        ASSERT_TRUE(count == 0 || count == 256) << count;
        ASSERT_EQ(Table(fetched.values.begin(), fetched.values.begin() + static_cast<long>(count)),
                  local.m_gamma_Result)
            << "session " << session;
        ASSERT_TRUE(fetched.canariesIntact(count));
    }
}

TEST(Abi, MatchingDiagnosticCodeWritesTheDumpIntoTheWorkingDirectory) {
    TempDir dir;
    const auto previous = std::filesystem::current_path();
    // The dump is written under a relative name, so the test moves into its temporary directory;
    // the old one is restored at the end because it belongs to the whole process.
    std::filesystem::current_path(dir.path());

    const Settings settings{130, 60, 960, 2.2f, 0, -3};
    setLibraryParameters(settings);
    ASSERT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);

    processQuietly();  // default code 0: never matches
    EXPECT_FALSE(std::filesystem::exists(gclkgamma::kDiagnosticDumpFileName));

    // The code is made from the local time, so setting it and processing stay together in one
    // callback that receives that time.
    ASSERT_TRUE(gclkgamma::testing::withinOneMinute([](const gclkgamma::LocalTime &now) {
        reserve(gclkgamma::diagnosticCode(now));
        processQuietly();
    }));
    ASSERT_TRUE(std::filesystem::exists(gclkgamma::kDiagnosticDumpFileName));

    gclkgamma::Tables t;
    gclkgamma::computeTables(settings, t);
    // The model is expected to be 1 although the test never sets one: that is the library's
    // default.
    const gclkgamma::DumpFields fields{.grayLevelBit = t.grayLevelBit,
                                       .realGrayLevel = t.realGrayLevel,
                                       .gclk = 130,
                                       .frameFre = 60,
                                       .refreshFre = 960,
                                       .gammaValue = 2.2f,
                                       .gammaModel = 1,
                                       .mergeBit = 0,
                                       .gammaDelta = -3};
    const std::string bytes = readBytes(gclkgamma::kDiagnosticDumpFileName);
    EXPECT_EQ(bytes, gclkgamma::formatDiagnosticDump(
                         fields, {t.standard, t.optimized, t.cutoff, t.result}));
    // The comparison above uses the project's own formatter on both sides; this literal pins the
    // field's name, the negative value and the CRLF line end independently.
    EXPECT_NE(bytes.find("  \"m_GammaDelta\": -3,\r\n"), std::string::npos);
    std::filesystem::current_path(previous);
}

// The first calls of a process, through the library, give what the
// thread-safe interface gives for the same settings.
TEST(Abi, FirstSessionOfAProcessMatchesTheThreadSafeInterface) {
    const Settings settings{1000, 50, 3000, 2.4f, 3, 7};
    setLibraryParameters(settings);
    ASSERT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);
    processQuietly();
    Fetched fetched;
    getCorrectedDataSet(fetched.values.data());

    // Filled by position, so the values must follow the order of the members in the C struct.
    const gclkgamma_settings c{settings.gclk,  settings.frameFre, settings.refreshFre,
                               settings.gamma, settings.mergeBit, settings.delta};
    gclkgamma_tables t;
    ASSERT_EQ(gclkgamma_compute(&c, &t), GCLKGAMMA_OK);
    EXPECT_EQ(getRealGrayLevel(), t.real_gray_level);
    EXPECT_EQ(getGrayLevelBit(), t.gray_level_bit);
    EXPECT_EQ(fetched.first256(), Table(std::begin(t.result), std::end(t.result)));
}

}  // namespace
