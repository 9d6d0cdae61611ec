// Once its tables have grown, process() allocates nothing: every table and
// every piece of working storage keeps its capacity from call to call.  The
// program counts every allocation through a replaced operator new, so this
// test lives in an executable of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <ostream>
#include <streambuf>

#include "context/gamma_correction.h"

namespace {

std::uint64_t g_allocations = 0;

}  // namespace

// GCC inlines these into callers whose pointer came from operator new and
// then takes the free() for a mismatched deallocation.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void *operator new(std::size_t size) {
    ++g_allocations;
    if (void *p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace gclkgamma {
namespace {

class DiscardBuffer final : public std::streambuf {
protected:
    std::streamsize xsputn(const char *, std::streamsize count) override { return count; }
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
};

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
    DiscardBuffer discard;
    std::ostream console(&discard);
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

}  // namespace
}  // namespace gclkgamma
