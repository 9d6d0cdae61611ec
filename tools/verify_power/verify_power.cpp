// verify_power: the standard curve's power against the platform's pow.
//
// For every float gamma strictly between 1 and 5 (18,874,367 of them; with
// --sample K, K of them spread evenly over the range plus every pinned
// gamma) and every code 1 to 254, the single power the standard curve uses
// (standardPowers) must equal single(pow(double(single(code) / 255),
// double(gamma))) from the platform's C library, except at the pinned pairs
// (pow_pins.inc), where it must equal the pin.  It prints the counts and
// every mismatch (at most 100 lines of them) and exits with status 1 if
// there is any.  It also counts, for information, at how many pinned pairs
// the library's own power before the pins and the platform's pow already
// give the pin.
//
// usage: verify_power [--jobs N] [--sample K]
//        verify_power --speed
// --speed instead times, on one thread, the 256 powers of one gamma (the
// library's and the platform pow's) and the computation of a 16-bit table,
// for the platforms the benchmarks do not run on (Wine, node).
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/float_bits.h"
#include "pipeline/exact_power.h"
#include "pipeline/compute.h"
#include "pipeline/exact_power_kernels.h"
#include "pipeline/pow_pins.h"
#include "pipeline/standard_curve.h"

namespace {

using gclkgamma::bitsOf;
using gclkgamma::floatOf;

// Positive floats keep their numeric order when their bits are read as integers, so the range can
// be walked by adding 1 to the bits, with no float arithmetic. Both ends are included.
constexpr uint32_t kGammaAboveOne = 0x3f800001u;  // next float above 1
constexpr uint32_t kGammaBelowFive = 0x409fffffu;  // last float below 5
// The + 1 counts both ends: 0x409fffff - 0x3f800001 + 1 = 0x011fffff = 18,874,367. It also caps
// --sample.
constexpr uint32_t kGammaCount = kGammaBelowFive - kGammaAboveOne + 1;
constexpr int kFirstCode = 1;
constexpr int kLastCode = 254;
// The full range makes 4608 units, the last of them one gamma short at 4095.
constexpr std::size_t kChunk = 4096;  // gammas per unit of work
constexpr std::size_t kMaxListed = 100;

// The two powers are held as float bits, so the report shows exact values. The expected one is the
// pin when pinned is true and the platform's power otherwise.
struct Mismatch {
    uint32_t gammaBits;
    int code;
    uint32_t library;
    uint32_t expected;
    bool pinned;
};

// Each worker fills its own copy, and the copies are summed at the end. The fields need 64 bits: a
// full run checks 18,874,367 * 254 = 4,794,089,218 pairs, more than 32 bits hold.
struct Counts {
    uint64_t pairs = 0;
    uint64_t pinned = 0;
    // This and the next field grow only at pinned pairs, so each is a share of pinned. Neither
    // affects the exit status.
    uint64_t kernelGivesPin = 0;
    uint64_t platformGivesPin = 0;
    uint64_t mismatches = 0;
};

[[noreturn]] void usage(int status) {
    std::fputs("usage: verify_power [--jobs N] [--sample K] | --speed\n"
               "  --jobs N    threads (default: all cores)\n"
               "  --sample K  K gammas spread evenly over (1, 5) and every pinned gamma,\n"
               "              instead of all 18874367\n"
               "  --speed     time the powers and a 16-bit table instead\n",
               status == 0 ? stdout : stderr);
    std::exit(status);
}

long parsePositive(const char *name, const char *text, long high) {
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // An empty text leaves end at text, and trailing characters leave *end nonzero. A number too
    // large for long comes back as LONG_MAX, which is above the limits main passes, so errno need
    // not be read.
    if (end == text || *end != '\0' || v < 1 || v > high) {
        std::fprintf(stderr, "verify_power: %s %s: must be an integer from 1 to %ld\n", name, text,
                     high);
        std::exit(2);
    }
    return v;
}

// The platform's pow, at run time (the arguments are not constants).
float platformPower(double base, double exponent) {
    // The power is computed in double and only then rounded to single. Calling the float overload
    // of pow instead would compare against a different function.
    return static_cast<float>(std::pow(base, exponent));
}

class Verifier {
public:
    explicit Verifier(std::vector<uint32_t> gammas) : gammas_(std::move(gammas)) {
        for (int code = kFirstCode; code <= kLastCode; ++code) {
            // The division is done in single and its result widened. Dividing in double would give
            // a slightly different base for most codes, and so other powers than the curve
            // defines.
            base_[static_cast<std::size_t>(code)] =
                static_cast<double>(static_cast<float>(code) / 255.0f);
        }
    }

    // Worker body, run by one or more threads on the same object. It claims ranges of gammas_
    // until none are left, counts into locals, and takes the lock once at the end, so the pair
    // loop shares nothing but the read-only tables.
    void run() {
        Counts counts;
        std::vector<Mismatch> found;
        std::array<float, 256> powers;
        std::array<float, 256> unpinned;
        for (;;) {
            // The atomic add hands each range to exactly one worker. The counter is an index into
            // gammas_, not a chunk number, and it runs past the end as each worker makes its last
            // claim.
            const std::size_t first = next_.fetch_add(kChunk);
            if (first >= gammas_.size()) {
                break;
            }
            const std::size_t last = std::min(first + kChunk, gammas_.size());
            for (std::size_t g = first; g < last; ++g) {
                const float gamma = floatOf(gammas_[g]);
                const double exponent = static_cast<double>(gamma);
                gclkgamma::standardPowers(gamma, powers);
                const std::span<const gclkgamma::PowPin> pins = gclkgamma::powPinsOf(gamma);
                // The powers before pinning are needed only where a pin exists. For other gammas
                // the array keeps old or unset values, which is harmless because it is read only
                // in the pinned branch below.
                if (!pins.empty()) {
                    gclkgamma::exactPowers(gamma, unpinned);
                }
                // One forward pass pairs pins with codes, which relies on the pins of a gamma
                // being in ascending code order. With pins at codes 17 and 90, the iterator waits
                // at 17, moves on there, then waits at 90. A pin out of order would never match
                // and would block those after it.
                auto pin = pins.begin();
                for (int code = kFirstCode; code <= kLastCode; ++code) {
                    const std::size_t c = static_cast<std::size_t>(code);
                    const uint32_t library = bitsOf(powers[c]);
                    const uint32_t platform = bitsOf(platformPower(base_[c], exponent));
                    uint32_t expected = platform;
                    const bool pinned = pin != pins.end() && pin->code == code;
                    if (pinned) {
                        expected = pin->powerBits;
                        ++counts.pinned;
                        counts.kernelGivesPin += bitsOf(unpinned[c]) == expected ? 1 : 0;
                        counts.platformGivesPin += platform == expected ? 1 : 0;
                        ++pin;
                    }
                    ++counts.pairs;
                    // Bits are compared rather than float values, so a difference in the last
                    // place counts and no tolerance applies.
                    if (library != expected) {
                        ++counts.mismatches;
                        if (found.size() < kMaxListed) {
                            found.push_back({gammas_[g], code, library, expected, pinned});
                        }
                    }
                }
            }
        }
        // Workers finish in no fixed order, so the merged mismatches are unordered until main
        // sorts them.
        const std::lock_guard<std::mutex> lock(mutex_);
        counts_.pairs += counts.pairs;
        counts_.pinned += counts.pinned;
        counts_.kernelGivesPin += counts.kernelGivesPin;
        counts_.platformGivesPin += counts.platformGivesPin;
        counts_.mismatches += counts.mismatches;
        mismatches_.insert(mismatches_.end(), found.begin(), found.end());
    }

    // Neither accessor takes the mutex, so call them only after every run() has returned. The
    // mismatches come back by mutable reference so that main can sort them in place.
    const Counts &counts() const { return counts_; }
    std::vector<Mismatch> &mismatches() { return mismatches_; }

private:
    std::vector<uint32_t> gammas_;
    std::array<double, 256> base_{};
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    Counts counts_;
    std::vector<Mismatch> mismatches_;
};

// Microseconds per call of `f`, the least of 5 rounds of `calls` calls.
template <typename F>
double microsecondsPerCall(long calls, F &&f) {
    // The starting value is larger than any real timing, so the first round replaces it. Taking
    // the least round drops those slowed by other work on the machine.
    double best = 1e300;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < calls; ++i) {
            f();
        }
        const double us =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
        best = std::min(best, us / static_cast<double>(calls));
    }
    return best;
}

int speed() {
    // Being volatile, the gamma is read afresh on each call, so the powers cannot be worked out
    // once and reused.
    volatile float gammaSource = 2.2f;
    std::array<float, 256> powers;
    std::array<double, 256> base;
    for (int code = 0; code < 256; ++code) {
        base[static_cast<std::size_t>(code)] =
            static_cast<double>(static_cast<float>(code) / 255.0f);
    }
    // Each timed body adds one of its results here, and the exit status depends on the sum, so the
    // timed work cannot be dropped as unused.
    float sink = 0;
    const double library = microsecondsPerCall(20000, [&] {
        gclkgamma::standardPowers(gammaSource, powers);
        sink += powers[100];
    });
    const double platform = microsecondsPerCall(20000, [&] {
        const double e = static_cast<double>(gammaSource);
        for (std::size_t c = 0; c < 256; ++c) {
            powers[c] = static_cast<float>(std::pow(base[c], e));
        }
        sink += powers[100];
    });
    std::printf("verify-power --speed: 256 powers of gamma 2.2: library (%s) %.2f us, "
                "platform pow %.2f us\n",
                gclkgamma::power::kernelName(gclkgamma::power::activeKernel()), library,
                platform);
    for (const int32_t level : {32769, 65535}) {
        gclkgamma::Settings settings;
        settings.gclk = level + 1;
        settings.frameFre = 60;
        settings.refreshFre = 60;
        settings.gamma = 2.2f;
        // Declared outside the timed body, so its construction is not measured and the line
        // printed below can read the fields of the last computation.
        gclkgamma::Tables tables;
        const double table = microsecondsPerCall(5000, [&] {
            gclkgamma::computeTables(settings, tables);
            sink += static_cast<float>(tables.result[255]);
        });
        std::printf("verify-power --speed: computeTables, R %d (%d bits), merge bit 0: %.2f us\n",
                    tables.realGrayLevel, tables.grayLevelBit, table);
    }
    return sink == 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char **argv) {
    long jobs = 0;
    long sample = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(0);
        } else if (arg == "--speed" && argc == 2) {
            return speed();
        } else if ((arg == "--jobs" || arg == "--sample") && i + 1 < argc) {
            const long v = parsePositive(argv[i], argv[i + 1], arg == "--jobs" ? 1024 : kGammaCount);
            (arg == "--jobs" ? jobs : sample) = v;
            ++i;
        } else {
            usage(2);
        }
    }
#if defined(__EMSCRIPTEN__)
    jobs = 1;  // built without threads
#endif
    if (jobs == 0) {
        // hardware_concurrency may return 0 when the count is unknown; at least one worker must
        // run, or no pair would be checked.
        jobs = std::max(1L, static_cast<long>(std::thread::hardware_concurrency()));
    }

    std::vector<uint32_t> gammas;
    if (sample == 0) {
        gammas.resize(kGammaCount);
        for (uint32_t k = 0; k < kGammaCount; ++k) {
            gammas[k] = kGammaAboveOne + k;
        }
    } else {
        for (long k = 0; k < sample; ++k) {
            // The product is taken in 64 bits, since it passes 32 bits from k = 228 on. For a
            // sample of 3 the offsets are 0, 6291455 and 12582911. As k stays below sample, the
            // offset stays below kGammaCount and the gamma inside the range.
            gammas.push_back(kGammaAboveOne +
                             static_cast<uint32_t>(static_cast<uint64_t>(k) * kGammaCount /
                                                   static_cast<uint64_t>(sample)));
        }
        for (const gclkgamma::PowPin &pin : gclkgamma::kPowPins) {
            gammas.push_back(pin.gammaBits);
        }
        // A gamma with several pinned codes is added once per pin, and may also be in the even
        // spread. Removing repeats, which unique finds only when they are adjacent, keeps pairs
        // from being counted twice.
        std::sort(gammas.begin(), gammas.end());
        gammas.erase(std::unique(gammas.begin(), gammas.end()), gammas.end());
    }

    const auto start = std::chrono::steady_clock::now();
    Verifier verifier(gammas);
    // A single job runs on the calling thread, so a build without thread support never creates
    // one.
    if (jobs == 1) {
        verifier.run();
    } else {
        std::vector<std::thread> threads;
        for (long j = 0; j < jobs; ++j) {
            threads.emplace_back([&verifier] { verifier.run(); });
        }
        for (std::thread &t : threads) {
            t.join();
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::vector<Mismatch> &list = verifier.mismatches();
    // Gammas are distinct, so gamma bits and code identify an entry and the order does not depend
    // on thread timing.
    std::sort(list.begin(), list.end(), [](const Mismatch &a, const Mismatch &b) {
        return a.gammaBits != b.gammaBits ? a.gammaBits < b.gammaBits : a.code < b.code;
    });
    for (const Mismatch &m : list) {
        std::printf("mismatch: code %d, gamma %08" PRIx32 " (%.9g): library %08" PRIx32
                    ", %s %08" PRIx32 "\n",
                    m.code, m.gammaBits, static_cast<double>(floatOf(m.gammaBits)), m.library,
                    m.pinned ? "pin" : "platform pow", m.expected);
    }
    const Counts &c = verifier.counts();
    std::printf("verify-power: %zu gammas%s, codes %d to %d: %" PRIu64 " pairs, %" PRIu64
                " pinned; mismatches: %" PRIu64 "\n",
                gammas.size(), sample == 0 ? " (all strictly between 1 and 5)" : " (sample)",
                kFirstCode, kLastCode, c.pairs, c.pinned, c.mismatches);
    std::printf("verify-power: at the pinned pairs the library's own power gives the pin at %" PRIu64
                ", the platform's pow at %" PRIu64 "\n",
                c.kernelGivesPin, c.platformGivesPin);
    std::printf("verify-power: kernel %s, %ld jobs, %.1f s\n",
                gclkgamma::power::kernelName(gclkgamma::power::activeKernel()), jobs, seconds);
    // A run that compared nothing also counts as a failure, so an empty gamma list cannot pass.
    return c.mismatches == 0 && c.pairs > 0 ? 0 : 1;
}
