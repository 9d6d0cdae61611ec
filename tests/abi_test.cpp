// The exported C functions as a host calls them, through the shared library.
// The library keeps one context per process, so every test here runs in a
// process of its own and starts from the defaults.  Results are checked
// against a local GammaCorrection given the same calls.
#include <gtest/gtest.h>

#include <array>
#include <ctime>
#include <random>
#include <sstream>

#include "context/gamma_correction.h"
#include "diagnostics/diagnostic_dump.h"
#include "gclkgamma.h"
#include "pipeline/driver.h"
#include "test_support.h"

namespace {

using gclkgamma::GammaCorrection;
using gclkgamma::Table;
using gclkgamma::testing::readBytes;
using gclkgamma::testing::TempDir;

constexpr int kCanary = 0x5A5A5A5A;

// The result fetched through the library, with canaries behind the 256
// entries a host's buffer holds.
struct Fetched {
    std::array<int, 300> values;
    Fetched() { values.fill(kCanary); }
    Table first256() const { return Table(values.begin(), values.begin() + 256); }
    bool canariesIntact(std::size_t from = 256) const {
        for (std::size_t i = from; i < values.size(); ++i) {
            if (values[i] != kCanary) return false;
        }
        return true;
    }
};

std::string processCapturingStdout() {
    ::testing::internal::CaptureStdout();
    process();
    return ::testing::internal::GetCapturedStdout();
}

void processQuietly() { (void)processCapturingStdout(); }

// Runs the same pipeline on a local context, with no dump.
void processLocally(GammaCorrection &g) {
    std::ostringstream discard;
    g.process(discard, gclkgamma::noLocalTime, "unused");
}

TEST(Abi, GettersCalledFirstReturnDefaults) {
    EXPECT_EQ(getRealGrayLevel(), 0);
    EXPECT_EQ(getGrayLevelBit(), 0);
    EXPECT_FALSE(isGammaCorrectionOverFlag());
}

TEST(Abi, ValidationCalledFirstReportsTheGrayLevel) {
    EXPECT_EQ(get_ErrorInfo(), GCLKGAMMA_ERR_GRAY_LEVEL);
    EXPECT_EQ(getRealGrayLevel(), 0);
    EXPECT_EQ(getGrayLevelBit(), 11);
}

TEST(Abi, FetchBeforeAnyProcessCopiesNothing) {
    Fetched buffer;
    getCorrectedDataSet(buffer.values.data());
    EXPECT_TRUE(buffer.canariesIntact(0));
    EXPECT_FALSE(isGammaCorrectionOverFlag());
    getCorrectedDataSet(nullptr);
}

TEST(Abi, ClockCountSettersLastCallWins) {
    setFrameFre(1);
    setRefreshFre(1);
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
    setGCLK(700);
    EXPECT_EQ(derivedClock(), 700);
    doubleFre(8);
    EXPECT_EQ(derivedClock(), 128);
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
    EXPECT_EQ(getRealGrayLevel(), 2079);
    EXPECT_EQ(getGrayLevelBit(), 12);
    setRefreshFre(3840);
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
    setGCLK(130);
    setFrameFre(60);
    setRefreshFre(960);
    setGammaValue(2.2f);
    set_MergeBit(2);
    setGammaDelta(4);
    set_GammaModel(9);
    ASSERT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);

    GammaCorrection local;
    local.m_GCLK = 130;
    local.m_FrameFre = 60;
    local.m_RefreshFre = 960;
    local.m_GammaValue = 2.2f;
    local.m_MergeBit = 2;
    local.m_GammaDelta = 4;
    local.get_ErrorInfo();
    processLocally(local);

    EXPECT_FALSE(isGammaCorrectionOverFlag());
    const std::string trace = processCapturingStdout();
    std::string expectedTrace;
    gclkgamma::appendTrace(local.m_gamma_Optimize, expectedTrace);
    EXPECT_EQ(trace, expectedTrace);
    EXPECT_TRUE(isGammaCorrectionOverFlag());

    Fetched first;
    getCorrectedDataSet(first.values.data());
    EXPECT_FALSE(isGammaCorrectionOverFlag());
    EXPECT_EQ(first.first256(), local.m_gamma_Result);
    EXPECT_TRUE(first.canariesIntact());

    Fetched second;
    getCorrectedDataSet(second.values.data());
    EXPECT_EQ(second.values, first.values);

    processQuietly();
    EXPECT_TRUE(isGammaCorrectionOverFlag());
    getCorrectedDataSet(nullptr);
    EXPECT_FALSE(isGammaCorrectionOverFlag());
    Fetched third;
    getCorrectedDataSet(third.values.data());
    EXPECT_EQ(third.values, first.values);
}

// Random host sessions, valid and rejected, in one process: the library and
// a local context given the same calls hold the same tables after each.
TEST(Abi, RandomSessionsMatchTheCore) {
    std::mt19937 rng(7);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const float gammas[] = {2.2f, 2.8f, 1.5f, 4.999f, 3.0f, 1.0f, 0.0f, -1.0f, 6.0f};
    GammaCorrection local;
    for (int session = 0; session < 200; ++session) {
        const int gclk = pick(0, 9) == 0 ? pick(-5, 5) : pick(16, 1100);
        const int frame = pick(0, 9) == 0 ? 0 : pick(24, 120);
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
        local.m_GCLK = gclk;
        local.m_FrameFre = frame;
        local.m_RefreshFre = refresh;
        local.m_GammaValue = gamma;
        local.m_MergeBit = mergeBit;
        local.m_GammaDelta = delta;

        ASSERT_EQ(get_ErrorInfo(), local.get_ErrorInfo());
        ASSERT_EQ(getRealGrayLevel(), local.m_RealGrayLevel);
        ASSERT_EQ(getGrayLevelBit(), local.m_GrayLevelBit);
        processQuietly();
        processLocally(local);

        Fetched fetched;
        getCorrectedDataSet(fetched.values.data());
        const std::size_t count = local.m_gamma_Cutoff.size();
        ASSERT_TRUE(count == 0 || count == 256) << count;
        ASSERT_EQ(Table(fetched.values.begin(), fetched.values.begin() + static_cast<long>(count)),
                  local.m_gamma_Result)
            << "session " << session;
        ASSERT_TRUE(fetched.canariesIntact(count));
    }
}

// The code the library compares m_Reserve with, for the local time now.
int currentDiagnosticCode(std::tm *when) {
    const std::time_t now = std::time(nullptr);
    *when = *std::localtime(&now);
    return gclkgamma::diagnosticCode({when->tm_mday, when->tm_hour, when->tm_min});
}

TEST(Abi, MatchingDiagnosticCodeWritesTheDumpIntoTheWorkingDirectory) {
    TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    setGCLK(130);
    setFrameFre(60);
    setRefreshFre(960);
    setGammaValue(2.2f);
    setGammaDelta(-3);
    ASSERT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);

    processQuietly();  // default code 0: never matches
    EXPECT_FALSE(std::filesystem::exists(gclkgamma::kDiagnosticDumpFileName));

    // The code changes every minute; try again if it changed around the call.
    bool written = false;
    for (int attempt = 0; attempt < 3 && !written; ++attempt) {
        std::tm before{};
        std::tm after{};
        reserve(currentDiagnosticCode(&before));
        processQuietly();
        currentDiagnosticCode(&after);
        written = std::filesystem::exists(gclkgamma::kDiagnosticDumpFileName);
        if (!written && before.tm_min == after.tm_min) {
            break;
        }
    }
    ASSERT_TRUE(written);

    GammaCorrection local;
    local.m_GCLK = 130;
    local.m_FrameFre = 60;
    local.m_RefreshFre = 960;
    local.m_GammaValue = 2.2f;
    local.m_GammaDelta = -3;
    local.get_ErrorInfo();
    processLocally(local);
    const std::string bytes = readBytes(gclkgamma::kDiagnosticDumpFileName);
    EXPECT_EQ(bytes, gclkgamma::formatDiagnosticDump(local.dumpFields(), local.dumpTables()));
    EXPECT_NE(bytes.find("  \"m_GammaDelta\": -3,\r\n"), std::string::npos);
    std::filesystem::current_path(previous);
}

}  // namespace
