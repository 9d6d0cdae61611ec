// Once its tables have grown, neither process() nor the pure computation
// allocates anything: every table and
// every piece of working storage keeps its capacity from call to call.  The
// program counts every allocation through a replaced operator new
// (allocation_count.h), so this test lives in an executable of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>

#include "allocation_count.h"
#include "context/gamma_correction.h"
#include "gclkgamma.h"
#include "pipeline/compute.h"
#include "test_support.h"

namespace gclkgamma {
namespace {

using testing::DiscardStream;
using testing::g_allocations;

struct Parameters {
    int32_t gclk;
    int32_t mergeBit;
    int32_t delta;
};

// Every depth, merge-bit mode and path of the cutoff stage: distinct values
// (bitmap), the whole scan order dropped, a wrapping threshold (literal walk
// for the rest), and a refusal.
constexpr Parameters kSets[] = {
    {32770, 0, 0},  {32770, 3, -5},  {65537, 1, 0},     {16386, 2, 7},
    {8194, 1, 0},   {4098, 3, 0},    {2050, 0, 0},      {1026, 2, 0},
    {4097, 1, 0},   {2049, 0, 100},  {32770, 0, INT32_MAX - 20000},
    {70000, 0, 0},  {12000, 5, -40000},
};

TEST(Allocations, RepeatedProcessCallsAllocateNothing) {
    GammaCorrection g;
    g.m_RefreshFre = 60;
    g.m_FrameFre = 60;
    g.m_GammaValue = 2.2f;
    DiscardStream console;
    const LocalTimeSource clock = noLocalTime;
    const std::filesystem::path dumpFile = "unused";
    const auto runAll = [&] {
        for (const Parameters &p : kSets) {
            g.m_GCLK = p.gclk;
            g.m_MergeBit = p.mergeBit;
            g.m_GammaDelta = p.delta;
            g.get_ErrorInfo();
            g.process(console, clock, dumpFile);
        }
    };
    runAll();  // the tables and working storage grow to their largest
    const std::uint64_t before = g_allocations;
    runAll();
    runAll();
    EXPECT_EQ(g_allocations - before, 0u);
    EXPECT_TRUE(g.m_OverFlag);
}

TEST(Allocations, RepeatedComputationsAllocateNothing) {
    Tables tables;
    const auto runAll = [&] {
        for (const Parameters &p : kSets) {
            computeTables(Settings{p.gclk, 60, 60, 2.2f, p.mergeBit, p.delta}, tables);
        }
    };
    runAll();
    const std::uint64_t before = g_allocations;
    runAll();
    runAll();
    EXPECT_EQ(g_allocations - before, 0u);
    EXPECT_EQ(tables.result.size(), 256u);
}

// The thread-safe call through the shared library: once a call has grown
// its pooled storage, further calls allocate nothing either.
TEST(Allocations, RepeatedThreadSafeCallsAllocateNothing) {
    gclkgamma_settings settings;
    gclkgamma_settings_init(&settings);
    gclkgamma_tables tables;
    const auto runAll = [&] {
        for (const Parameters &p : kSets) {
            settings.gclk = p.gclk;
            settings.frame_fre = 60;
            settings.refresh_fre = 60;
            settings.gamma = 2.2f;
            settings.merge_bit = p.mergeBit;
            settings.delta = p.delta;
            gclkgamma_compute(&settings, &tables);
        }
    };
    const std::uint64_t cold = g_allocations;
    runAll();
    if (g_allocations == cold) {
        // A DLL has its own operator new, which the counter does not see.
        GTEST_SKIP() << "the counter does not see the shared library's allocations here";
    }
    const std::uint64_t before = g_allocations;
    runAll();
    runAll();
    EXPECT_EQ(g_allocations - before, 0u);
    EXPECT_EQ(tables.real_gray_level, 11999);
}

}  // namespace
}  // namespace gclkgamma
