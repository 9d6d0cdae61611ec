// The thread-safe interface through the shared library: gclkgamma_compute()
// against what a fresh context gives for the fifteen-function sequence
// (setters, get_ErrorInfo(), and on 0 process() and getCorrectedDataSet()),
// its null and rejection cases, and many threads computing at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "gclkgamma.h"
#include "test_support.h"

namespace {

using gclkgamma::GammaCorrection;
using gclkgamma::Settings;
using gclkgamma::Table;

using gclkgamma::testing::toCSettings;

// The array reference fixes the length at compile time; a plain pointer or an array of another
// size does not compile.
Table tableOf(const int (&values)[GCLKGAMMA_TABLE_SIZE]) {
    return Table(std::begin(values), std::end(values));
}

// What a host that has just loaded the library sees for these settings.
struct Expected {
    int code;
    int realGrayLevel;
    int grayLevelBit;
    Table standard, optimized, cutoff, result;
};

Expected freshSequence(const Settings &s) {
    GammaCorrection g = gclkgamma::testing::validatedContext(s);
    // Braced initializers run left to right, so get_ErrorInfo() has stored the level and bit depth
    // before they are read. It is the second validation of this context and repeats the first,
    // since the settings have not changed.
    Expected e{g.get_ErrorInfo(), g.m_RealGrayLevel, g.m_GrayLevelBit, {}, {}, {}, {}};
    const Table zeros(GCLKGAMMA_TABLE_SIZE, 0);
    // Rejected settings keep these zeros, which is what gclkgamma_compute() has to write for them.
    e.standard = e.optimized = e.cutoff = e.result = zeros;
    if (e.code == GCLKGAMMA_OK) {
        gclkgamma::testing::DiscardStream console;
        g.process(console, gclkgamma::noLocalTime, "unused");
        std::array<int32_t, GCLKGAMMA_TABLE_SIZE> fetched{};
        g.getCorrectedDataSet(fetched.data());
        e.standard = g.m_gamma_Standard;
        e.optimized = g.m_gamma_Optimize;
        e.cutoff = g.m_gamma_Cutoff;
        e.result = Table(fetched.begin(), fetched.end());
    }
    return e;
}

// These checks are non-fatal, so one failing case reports each field that differs.
void expectSame(const gclkgamma_tables &t, int code, const Expected &e, const char *what) {
    EXPECT_EQ(code, e.code) << what;
    EXPECT_EQ(t.real_gray_level, e.realGrayLevel) << what;
    EXPECT_EQ(t.gray_level_bit, e.grayLevelBit) << what;
    EXPECT_EQ(tableOf(t.standard), e.standard) << what;
    EXPECT_EQ(tableOf(t.optimized), e.optimized) << what;
    EXPECT_EQ(tableOf(t.cutoff), e.cutoff) << what;
    EXPECT_EQ(tableOf(t.result), e.result) << what;
}

// Settings of every kind: accepted sets over all depths, merge-bit modes and
// deltas, and rejected ones (gamma, gray level, frame frequency 0, wrapping
// products, NaN).
Settings randomSettings(std::mt19937 &rng) {
    // Both bounds are inclusive, and each call advances the shared generator, so adding or
    // reordering draws changes the settings that follow.
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // The first five gammas lie strictly between 1 and 5 and pass validation; the other five are
    // refused. The draw further down uses indexes 0 to 9, so it must follow the length of this
    // list.
    const float gammas[] = {2.2f, 2.8f, 1.5f, 4.999f, 3.0f, 1.0f, 0.0f, -1.0f, 6.0f,
                            std::numeric_limits<float>::quiet_NaN()};
    Settings s;
    s.frameFre = pick(0, 12) == 0 ? 0 : pick(1, 120);
    // Where the refresh rate is a multiple k of a nonzero frame rate, the division is exact and
    // the level is gclk * k - 1. The default case thus runs from 16 * 1 - 1 = 15 to 1100 * 64 - 1
    // = 70399, crossing the upper limit of 65536.
    switch (pick(0, 9)) {
    case 0:  // tiny or negative clock counts
        s.gclk = pick(-5, 5);
        s.refreshFre = s.frameFre * pick(1, 64);
        break;
    case 1:  // any product, wrapping ones included
        s.gclk = pick(INT32_MIN, INT32_MAX);
        s.refreshFre = pick(INT32_MIN, INT32_MAX);
        break;
    case 2:  // every real gray level up to and past 65536
        s.gclk = pick(8, 70000);
        s.refreshFre = s.frameFre;
        break;
    default:  // real panels
        s.gclk = pick(16, 1100);
        s.refreshFre = s.frameFre * pick(1, 64);
        break;
    }
    s.gamma = gammas[pick(0, 9)];
    s.mergeBit = pick(-2, 5);
    // One draw in six gives a delta from -500 to 500. Of the rest, one in 31 lies within 9 of
    // INT32_MAX, where adding to it can overflow, and the others are 0.
    s.delta = pick(0, 5) == 0 ? pick(-500, 500) : pick(0, 30) == 0 ? INT32_MAX - pick(0, 9) : 0;
    return s;
}

TEST(ThreadSafeApi, SettingsInitGivesTheLibraryDefaults) {
    gclkgamma_settings s;
    // The fill pattern differs from each expected default, so a field that is left unwritten
    // fails.
    std::memset(&s, 0x7f, sizeof s);
    gclkgamma_settings_init(&s);
    EXPECT_EQ(s.gclk, 0);
    EXPECT_EQ(s.frame_fre, 0);
    EXPECT_EQ(s.refresh_fre, 0);
    EXPECT_EQ(s.gamma, 3.0f);
    EXPECT_EQ(s.merge_bit, 0);
    EXPECT_EQ(s.delta, 0);
    gclkgamma_settings_init(nullptr);
}

TEST(ThreadSafeApi, MatchesTheFifteenFunctionsOfAFreshProcess) {
    // The fixed seed makes a failing case number repeatable with the same standard library; the
    // distributions may draw differently in another one.
    std::mt19937 rng(2026);
    int accepted = 0;
    for (int i = 0; i < 600; ++i) {
        const Settings s = randomSettings(rng);
        const gclkgamma_settings c = toCSettings(s);
        gclkgamma_tables t;
        std::memset(&t, 0x5a, sizeof t);  // every field must be written
        const int code = gclkgamma_compute(&c, &t);
        const Expected e = freshSequence(s);
        accepted += code == GCLKGAMMA_OK;
        expectSame(t, code, e, ("case " + std::to_string(i)).c_str());
        // Stops at the first bad case, as one fault could otherwise be reported hundreds of times.
        if (::testing::Test::HasFailure()) {
            break;
        }
    }
    // Guards the generator itself: at least 101 cases must be accepted and at least 51 rejected,
    // or the comparison would say little about one of the two paths.
    EXPECT_GT(accepted, 100);
    EXPECT_LT(accepted, 550);
}

TEST(ThreadSafeApi, RejectedSettingsGiveDerivedValuesAndZeroedTables) {
    // The settings are positional: clock count, frame rate, refresh rate, gamma, merge bit, delta.
    // For example, 1 * 960 / 160 - 1 = 5 is below the minimum of 10. In the last row 65536 * 32768
    // wraps to INT32_MIN, and subtracting 1 wraps again to 2147483647.
    struct {
        Settings settings;
        int code, realGrayLevel, bits;
    } const cases[] = {
        {{0, 0, 0, 3.0f, 0, 0}, GCLKGAMMA_ERR_GRAY_LEVEL, 0, 11},     // the defaults
        {{130, 0, 960, 2.2f, 0, 0}, GCLKGAMMA_ERR_GRAY_LEVEL, 0, 11}, // frame 0: R stays 0
        {{130, 60, 960, 5.0f, 0, 0}, GCLKGAMMA_ERR_GAMMA, 2079, 12},
        {{130, 60, 960, std::nanf(""), 0, 0}, GCLKGAMMA_ERR_GAMMA, 2079, 12},
        {{1, 160, 960, 2.2f, 0, 0}, GCLKGAMMA_ERR_GRAY_LEVEL, 5, 11},
        {{65536, 1, 32768, 3.0f, 0, 0}, GCLKGAMMA_ERR_GRAY_LEVEL, 2147483647, 16},
    };
    for (const auto &c : cases) {
        const gclkgamma_settings in = toCSettings(c.settings);
        gclkgamma_tables t;
        std::memset(&t, 0x5a, sizeof t);
        EXPECT_EQ(gclkgamma_compute(&in, &t), c.code);
        EXPECT_EQ(t.real_gray_level, c.realGrayLevel);
        EXPECT_EQ(t.gray_level_bit, c.bits);
        const Table zeros(GCLKGAMMA_TABLE_SIZE, 0);
        EXPECT_EQ(tableOf(t.standard), zeros);
        EXPECT_EQ(tableOf(t.optimized), zeros);
        EXPECT_EQ(tableOf(t.cutoff), zeros);
        EXPECT_EQ(tableOf(t.result), zeros);
    }
}

TEST(ThreadSafeApi, NullPointersAreRefusedAndTouchNothing) {
    gclkgamma_settings s;
    gclkgamma_settings_init(&s);
    gclkgamma_tables t;
    std::memset(&t, 0x5a, sizeof t);
    gclkgamma_tables untouched;
    // Copied as bytes so that any padding matches too, since memcmp() below compares the whole
    // struct.
    std::memcpy(&untouched, &t, sizeof t);
    EXPECT_EQ(gclkgamma_compute(nullptr, &t), GCLKGAMMA_ERR_NULL);
    EXPECT_EQ(std::memcmp(&t, &untouched, sizeof t), 0);
    EXPECT_EQ(gclkgamma_compute(&s, nullptr), GCLKGAMMA_ERR_NULL);
    EXPECT_EQ(gclkgamma_compute(nullptr, nullptr), GCLKGAMMA_ERR_NULL);
}

TEST(ThreadSafeApi, EveryCodeHasASentence) {
    // Each code the calls return has a sentence of its own; any other code
    // the one for unknown codes.
    const std::string unknown = "Unknown code.";
    // A set drops duplicates, so six entries for the codes -2 to 3 prove that no two share a
    // sentence.
    std::set<std::string> sentences;
    for (int code = -2; code <= 3; ++code) {
        const char *text = gclkgamma_error_text(code);
        // Must be fatal, because the next lines build or compare a std::string from this pointer,
        // which is undefined for null.
        ASSERT_NE(text, nullptr) << code;
        EXPECT_NE(text, unknown) << code;
        sentences.insert(text);
    }
    EXPECT_EQ(sentences.size(), 6u);
    for (const int code : {4, 99, -3, INT32_MIN, INT32_MAX}) {
        ASSERT_NE(gclkgamma_error_text(code), nullptr) << code;
        EXPECT_EQ(gclkgamma_error_text(code), unknown) << code;
    }
    EXPECT_NE(std::strstr(gclkgamma_error_text(1), "gamma"), nullptr);
    EXPECT_NE(std::strstr(gclkgamma_error_text(-2), "memory"), nullptr);
}

// The global settings give 130 * 960 / 60 - 1 = 2079 at 12 bits, and the local ones 1024 * 3840 /
// 60 - 1 = 65535 at 16 bits. A leak between the two would therefore show in the getters, and the
// flag must stay down because process() was never called here.
TEST(ThreadSafeApi, LeavesTheProcessWideContextAlone) {
    setGCLK(130);
    setFrameFre(60);
    setRefreshFre(960);
    setGammaValue(2.2f);
    ASSERT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);
    gclkgamma_settings s;
    gclkgamma_settings_init(&s);
    s.gclk = 1024;
    s.frame_fre = 60;
    s.refresh_fre = 3840;
    gclkgamma_tables t;
    ASSERT_EQ(gclkgamma_compute(&s, &t), GCLKGAMMA_OK);
    EXPECT_EQ(getRealGrayLevel(), 2079);
    EXPECT_EQ(getGrayLevelBit(), 12);
    EXPECT_FALSE(isGammaCorrectionOverFlag());
}

// Eight threads at once on different settings, each result compared with the
// same settings computed on one thread beforehand.
TEST(ThreadSafeApi, EightThreadsAtOnceGiveTheSingleThreadedTables) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    GTEST_SKIP() << "skipped in WebAssembly: this build has no threads (they need "
                    "SharedArrayBuffer and a build with -pthread)";
#endif
    constexpr int kThreads = 8;
    constexpr int kPerThread = 40;
    std::mt19937 rng(99);
    std::vector<gclkgamma_settings> inputs;
    for (int i = 0; i < kThreads * kPerThread; ++i) {
        inputs.push_back(toCSettings(randomSettings(rng)));
    }
    std::vector<gclkgamma_tables> expected(inputs.size());
    std::vector<int> expectedCodes(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        expectedCodes[i] = gclkgamma_compute(&inputs[i], &expected[i]);
    }

    // Sized before the threads start and not resized while they run. Each thread writes only the
    // elements whose index leaves its own number as remainder modulo kThreads, so no lock is
    // needed.
    std::vector<gclkgamma_tables> got(inputs.size());
    std::vector<int> codes(inputs.size());
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it; the vectors
        // go by reference and outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            // Each thread takes every kThreads-th input, so that neighbouring
            // inputs run on different threads at the same time.
            for (int round = 0; round < 3; ++round) {
                // Thread 1 takes inputs 1, 9, 17 and so on up to 313. Later rounds overwrite the
                // same elements, so the comparison sees the last round.
                for (std::size_t i = static_cast<std::size_t>(t); i < inputs.size();
                     i += kThreads) {
                    codes[i] = gclkgamma_compute(&inputs[i], &got[i]);
                }
            }
        });
    }
    // Joining must come before the comparison: it makes the threads' writes visible here, and
    // destroying a thread that is still joinable ends the program.
    for (std::thread &t : threads) {
        t.join();
    }
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        EXPECT_EQ(codes[i], expectedCodes[i]) << i;
        EXPECT_EQ(std::memcmp(&got[i], &expected[i], sizeof got[i]), 0) << "input " << i;
    }
}

}  // namespace
