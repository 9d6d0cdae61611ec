// Soak test: a long run of process() calls on the process-wide context over
// random parameter sets, accepted and rejected ones mixed, as a host that
// runs for days would make them.  It fails when a table leaves its size or
// when resident memory still grows after the first calls, and prints the
// call rate and the memory figures.
//
//     soak_test [CALLS]     (default 100000)
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include <unistd.h>

#include "context/gamma_correction.h"
#include "test_support.h"

namespace {

using gclkgamma::GammaCorrection;

constexpr std::size_t kTableSize = 256;
// Calls after which every working buffer has met its largest size.
constexpr long kWarmUpCalls = 1000;
// Growth of resident memory from the warm-up on that still counts as flat:
// a few pages of allocator bookkeeping.
constexpr long kAllowedGrowthBytes = 256 * 1024;

// AddressSanitizer's allocator (its quarantine of freed blocks) and shadow
// memory grow resident memory on their own, whatever the library does, so
// there the figures are printed but not judged.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kJudgeResidentMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kJudgeResidentMemory = false;
#else
constexpr bool kJudgeResidentMemory = true;
#endif
#else
constexpr bool kJudgeResidentMemory = true;
#endif

long residentBytes() {
    std::ifstream statm("/proc/self/statm");
    long sizePages = 0;
    long residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) {
        return -1;
    }
    return residentPages * sysconf(_SC_PAGESIZE);
}

// The high-water mark from the same accounting as residentBytes(); the
// getrusage() figure can lag behind it.
long peakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long kib = 0;
            status >> kib;
            return kib * 1024L;
        }
        status.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    return -1;
}

class ParameterSource {
public:
    explicit ParameterSource(uint32_t seed) : rng_(seed) {}

    // First the sets that need the most working memory, so that the warm-up
    // meets every buffer at its largest; then an accepted panel timing half
    // of the time, anything at all otherwise.
    void next(GammaCorrection &g) {
        if (worstCase_ < kWorstCases.size()) {
            const WorstCase &w = kWorstCases[worstCase_++];
            g.m_GCLK = w.gclk;
            g.m_FrameFre = 1;
            g.m_RefreshFre = 1;
            g.m_GammaValue = w.gamma;
            g.m_MergeBit = 3;
            g.m_GammaDelta = w.delta;
            return;
        }
        if (pick(0, 1) == 0) {
            const int32_t frame = std::array{30, 50, 60, 120}[pick(0, 3)];
            g.m_FrameFre = frame;
            g.m_RefreshFre = frame * pick(1, 64);
            g.m_GCLK = pick(0, 3) == 0 ? std::array{128, 256, 512, 1024}[pick(0, 3)] : pick(10, 1100);
            g.m_GammaValue = std::uniform_real_distribution<float>(1.01f, 4.99f)(rng_);
            g.m_MergeBit = std::array{0, 1, 2, 3, -1, 7}[pick(0, 5)];
            g.m_GammaDelta = pick(-50, 50);
        } else {
            g.m_FrameFre = anyInt();
            g.m_RefreshFre = anyInt();
            g.m_GCLK = anyInt();
            g.m_GammaValue = anyFloat();
            g.m_MergeBit = anyInt();
            g.m_GammaDelta = anyInt();
        }
        g.m_GammaModel = anyInt();
    }

    // Most calls validate first; some do not.
    bool validates() { return worstCase_ < kWorstCases.size() || pick(0, 9) != 0; }

private:
    int32_t pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng_); }

    int32_t anyInt() {
        switch (pick(0, 3)) {
        case 0: return pick(INT32_MIN, INT32_MAX);
        case 1: return std::array{INT32_MIN, -1, 0, 1, 65536, 65537, INT32_MAX}[pick(0, 6)];
        default: return pick(-70000, 70000);
        }
    }

    float anyFloat() {
        constexpr float kInf = std::numeric_limits<float>::infinity();
        switch (pick(0, 2)) {
        case 0: return std::array{std::numeric_limits<float>::quiet_NaN(), kInf, -kInf, 0.0f, -0.0f,
                                  1.0f, 5.0f, 1e-30f, 1e30f, -2.0f}[pick(0, 9)];
        case 1: return std::uniform_real_distribution<float>(-10.0f, 10.0f)(rng_);
        default: return std::uniform_real_distribution<float>(1.0f, 5.0f)(rng_);
        }
    }

    // Real gray levels (GCLK - 1 here) just above each power of two leave
    // the most scan values behind the dropped ones; deltas near the ends of
    // the range make the cutoff stage walk the values literally.
    struct WorstCase {
        int32_t gclk;
        float gamma;
        int32_t delta;
    };
    static constexpr std::array<WorstCase, 12> kWorstCases = {{
        {2050, 2.2f, 0}, {4098, 2.2f, 0}, {8194, 2.2f, 0}, {16386, 2.2f, 0},
        {32770, 2.2f, 0}, {32770, 1.01f, 0}, {65537, 2.2f, 0}, {32770, 2.2f, INT32_MAX},
        {32770, 4.99f, INT32_MAX - 40000}, {32770, 2.2f, INT32_MIN}, {65537, 1.01f, INT32_MAX},
        {11, 2.2f, 0},
    }};

    std::size_t worstCase_ = 0;
    std::mt19937 rng_;
};

}  // namespace

int main(int argc, char **argv) {
    const long calls = argc > 1 ? std::atol(argv[1]) : 100000;
    if (calls <= kWarmUpCalls) {
        std::fprintf(stderr, "usage: %s [CALLS], CALLS above %ld\n", argv[0], kWarmUpCalls);
        return 2;
    }
    GammaCorrection &context = gclkgamma::getContext();
    gclkgamma::testing::DiscardStream discard;
    ParameterSource parameters(20240611u);
    std::array<int32_t, kTableSize> fetched{};

    const long startRss = residentBytes();
    long warmRss = 0;
    long accepted = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long call = 1; call <= calls; ++call) {
        parameters.next(context);
        // Rejected sets are processed all the same, and now and then the
        // parameters go in without validation, on the derived values of the
        // set before.
        if (parameters.validates() && context.get_ErrorInfo() == gclkgamma::kOk) {
            ++accepted;
        }
        context.process(discard, gclkgamma::noLocalTime, "unused");
        const std::size_t cutoff = context.m_gamma_Cutoff.size();
        if (context.m_gamma_Standard.size() != kTableSize ||
            context.m_gamma_Optimize.size() != kTableSize || (cutoff != 0 && cutoff != kTableSize) ||
            context.m_gamma_Result.size() != cutoff || !context.m_OverFlag) {
            std::fprintf(stderr, "call %ld: table sizes %zu %zu %zu %zu, flag %d\n", call,
                         context.m_gamma_Standard.size(), context.m_gamma_Optimize.size(), cutoff,
                         context.m_gamma_Result.size(), context.m_OverFlag);
            return 1;
        }
        context.getCorrectedDataSet(fetched.data());
        if (call == kWarmUpCalls) {
            warmRss = residentBytes();
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long endRss = residentBytes();

    std::printf("%ld process calls (%ld on validated, accepted parameters) in %.2f s: %.0f calls/s\n", calls,
                accepted, seconds, static_cast<double>(calls) / seconds);
    std::printf("resident memory: %ld KiB at start, %ld KiB after %ld calls, %ld KiB after %ld "
                "calls, peak %ld KiB\n",
                startRss / 1024, warmRss / 1024, kWarmUpCalls, endRss / 1024, calls,
                peakResidentBytes() / 1024);
    if (startRss < 0 || warmRss <= 0 || endRss <= 0) {
        std::fprintf(stderr, "resident memory cannot be read from /proc/self/statm\n");
        return 1;
    }
    if (!kJudgeResidentMemory) {
        std::printf("resident memory not judged under AddressSanitizer\n");
    } else if (endRss - warmRss > kAllowedGrowthBytes) {
        std::fprintf(stderr, "resident memory grew by %ld KiB after the warm-up (allowed %ld KiB)\n",
                     (endRss - warmRss) / 1024, kAllowedGrowthBytes / 1024);
        return 1;
    }
    return 0;
}
