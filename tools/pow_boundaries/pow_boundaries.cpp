// pow_boundaries: finds the (code, gamma) pairs of the standard curve whose
// single-precision power could depend on the C library's pow.
//
// The standard curve computes P = single(pow(double(Q), double(gamma))) with
// Q = single(code) / 255 in single.  Two correct libraries may return doubles
// one ulp apart, and rounding that double to single gives a different P only
// when it lies next to a single rounding midpoint: a double exactly halfway
// between two adjacent singles.  In a binade a single keeps the top 24 of the
// 53 significand bits, so the midpoints are the doubles whose low 29 bits are
// 1 followed by 28 zeros, and the distance of a double from the nearest
// midpoint in double ulps is |low29(bits) - 2^28| (no window of a few ulps
// around a midpoint crosses a binade boundary).
//
// A pair is listed when the correctly rounded double power (MPFR's pow,
// rounded to nearest double) lies at most U double ulps from a midpoint.  Its
// P is that double rounded to the nearest single, ties to even, which is the
// value the library pins.  The platform's pow serves only as a cheap filter:
// a pair goes to MPFR when the platform's double lies within U + 2 ulps, so a
// platform pow within 2 ulps of correct rounding finds every pair (at every
// candidate the program checks that the platform's double lies that close,
// and fails if not).
//
// The search covers every float gamma strictly between 1 and 5 and the codes
// 1 to 254 (codes 0 and 255 give exactly 0 and 1).  Output, one line per pair
// sorted by gamma bits and then code, is the same for any number of jobs:
//     CODE GAMMA P        e.g. "17 3fbc9553 3c9794e4"
// with GAMMA and P as the 8 hexadecimal digits of the floats' bits.
#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kGammaAboveOne = 0x3f800001u;   // next float above 1
constexpr uint32_t kGammaBelowFive = 0x409fffffu;  // last float below 5
constexpr int kFirstCode = 1;
constexpr int kLastCode = 254;
constexpr uint32_t kChunk = 1u << 16;  // gammas per unit of work
constexpr int64_t kMaxUlps = 1 << 20;
constexpr int kMaxJobs = 1024;

struct Pin {
    uint32_t gammaBits;
    int code;
    uint32_t powerBits;
};

struct Options {
    uint32_t from = kGammaAboveOne;
    uint32_t to = kGammaBelowFive;
    bool rangeGiven = false;
    int64_t ulps = 4;
    int jobs = 0;
    std::string source;  // the generated pins file, written without a range
    std::string rows;    // the listed pairs as the pins file's rows, any range
};

[[noreturn]] void usage(int status) {
    std::FILE *out = status == 0 ? stdout : stderr;
    std::fputs(
        "usage: pow-boundaries [--from G1 --to G2] [--ulps U] [--jobs N]\n"
        "\n"
        "Lists every (code, gamma) pair of the standard curve, codes 1 to 254 and float\n"
        "gammas strictly between 1 and 5 (and within G1..G2 inclusive when given), whose\n"
        "correctly rounded double power pow(double(single(code)/255), double(gamma)) lies\n"
        "at most U double ulps from a single-precision rounding midpoint.  One line per\n"
        "pair, sorted by gamma and then code:\n"
        "    CODE GAMMA P     e.g. \"17 3fbc9553 3c9794e4\"\n"
        "with GAMMA and P the 8 hexadecimal digits of the floats' bits; P is the\n"
        "correctly rounded double (MPFR) rounded to single, ties to even.\n"
        "\n"
        "  --from G1, --to G2  gamma bounds: a decimal number from 1 to 5 (the float\n"
        "                      nearest to it), or a float's bits as 8 hexadecimal\n"
        "                      digits (optionally after 0x)\n"
        "  --ulps U            distance in double ulps, 0 to 1048576 (default 4)\n"
        "  --jobs N            threads, 1 to 1024 (default: all cores)\n"
        "  --source FILE       without --from and --to, also write FILE, the pins source\n"
        "  --rows FILE         write the listed pairs to FILE as that source's rows\n"
        "\n"
        "A summary goes to standard error.\n",
        out);
    std::exit(status);
}

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "pow-boundaries: %s\n", message.c_str());
    std::exit(2);
}

std::string hex8(uint32_t v) {
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08" PRIx32, v);
    return buf;
}

bool isHexBits(const char *text) {
    if (std::strncmp(text, "0x", 2) == 0 || std::strncmp(text, "0X", 2) == 0) {
        text += 2;
    }
    if (std::strlen(text) != 8) {
        return false;
    }
    for (const char *p = text; *p != '\0'; ++p) {
        if (std::strchr("0123456789abcdefABCDEF", *p) == nullptr) {
            return false;
        }
    }
    return true;
}

// Parses a gamma bound: a decimal number means the float nearest to it, the
// gamma a host passing that number as a float gives (2.2 is 2.2f).
uint32_t parseGamma(const char *name, const char *text) {
    float value;
    if (isHexBits(text)) {
        value = std::bit_cast<float>(static_cast<uint32_t>(std::strtoul(text, nullptr, 16)));
    } else {
        char *end = nullptr;
        const double d = std::strtod(text, &end);
        if (end == text || *end != '\0' || !(d >= 1.0 && d <= 5.0)) {
            fail(std::string(name) + " " + text +
                 ": must be a number from 1 to 5 or 8 hexadecimal digits of a float");
        }
        value = static_cast<float>(d);
    }
    if (!(value >= 1.0f && value <= 5.0f)) {
        fail(std::string(name) + " " + text + ": the float must lie from 1 to 5");
    }
    return std::bit_cast<uint32_t>(value);
}

int64_t parseInt(const char *name, const char *text, int64_t low, int64_t high) {
    char *end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || v < low || v > high) {
        fail(std::string(name) + " " + text + ": must be an integer from " + std::to_string(low) +
             " to " + std::to_string(high));
    }
    return v;
}

Options parseOptions(int argc, char **argv) {
    Options o;
    bool fromGiven = false;
    bool toGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            usage(0);
        }
        if (i + 1 >= argc) {
            if (arg == "--from" || arg == "--to" || arg == "--ulps" || arg == "--jobs" ||
                arg == "--source" || arg == "--rows") {
                fail(arg + ": needs a value");
            }
            fail("unknown argument " + arg + " (see --help)");
        }
        const char *value = argv[++i];
        if (arg == "--from") {
            o.from = parseGamma("--from", value);
            fromGiven = true;
        } else if (arg == "--to") {
            o.to = parseGamma("--to", value);
            toGiven = true;
        } else if (arg == "--ulps") {
            o.ulps = parseInt("--ulps", value, 0, kMaxUlps);
        } else if (arg == "--jobs") {
            o.jobs = static_cast<int>(parseInt("--jobs", value, 1, kMaxJobs));
        } else if (arg == "--source") {
            o.source = value;
        } else if (arg == "--rows") {
            o.rows = value;
        } else {
            fail("unknown argument " + arg + " (see --help)");
        }
    }
    o.rangeGiven = fromGiven || toGiven;
    // Only gammas strictly between 1 and 5 are searched.
    o.from = std::max(o.from, kGammaAboveOne);
    o.to = std::min(o.to, kGammaBelowFive);
    if (o.from > o.to) {
        fail("--from " + hex8(o.from) + " lies above --to " + hex8(o.to) +
             ": the range holds no float gamma strictly between 1 and 5");
    }
    if (o.jobs == 0) {
        o.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u,
                                             static_cast<unsigned>(kMaxJobs)));
    }
    return o;
}

// Signed distance in double ulps from the single rounding midpoint nearest
// to a positive normal double.
int64_t midpointDistance(double d) {
    const uint64_t low = std::bit_cast<uint64_t>(d) & ((uint64_t{1} << 29) - 1);
    return static_cast<int64_t>(low) - (int64_t{1} << 28);
}

struct Counts {
    uint64_t candidates = 0;  // pairs evaluated with MPFR
    uint64_t platformAgrees = 0;  // listed pairs where single(platform pow) is the pin
};

class Searcher {
public:
    Searcher(const Options &o, std::vector<std::vector<Pin>> &chunks)
        : options_(o), chunks_(chunks) {
        for (int code = kFirstCode; code <= kLastCode; ++code) {
            const float q = static_cast<float>(code) / 255.0f;
            base_[code] = static_cast<double>(q);
        }
    }

    void run() {
        mpfr_t x, y, r;
        mpfr_inits2(53, x, y, r, static_cast<mpfr_ptr>(nullptr));
        Counts counts;
        const uint64_t total = uint64_t{options_.to} - options_.from + 1;
        const int64_t window = options_.ulps + 2;
        for (;;) {
            const uint64_t chunk = next_.fetch_add(1);
            if (chunk * kChunk >= total) {
                break;
            }
            const uint32_t first = options_.from + static_cast<uint32_t>(chunk * kChunk);
            const uint32_t last = static_cast<uint32_t>(
                std::min<uint64_t>(uint64_t{first} + kChunk - 1, options_.to));
            std::vector<Pin> &out = chunks_[chunk];
            for (uint64_t bits = first; bits <= last; ++bits) {
                const double e = static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bits)));
                for (int code = kFirstCode; code <= kLastCode; ++code) {
                    const double platform = std::pow(base_[code], e);
                    if (std::llabs(midpointDistance(platform)) > window) {
                        continue;
                    }
                    ++counts.candidates;
                    mpfr_set_d(x, base_[code], MPFR_RNDN);
                    mpfr_set_d(y, e, MPFR_RNDN);
                    mpfr_pow(r, x, y, MPFR_RNDN);
                    const double exact = mpfr_get_d(r, MPFR_RNDN);
                    if (std::fabs(exact - platform) > 2.0 * (std::nextafter(exact, 2.0) - exact)) {
                        fail("the platform's pow is more than 2 ulps off at code " +
                             std::to_string(code) + ", gamma bits " + std::to_string(bits) +
                             "; this search relies on it being closer");
                    }
                    if (std::llabs(midpointDistance(exact)) > options_.ulps) {
                        continue;
                    }
                    const float p = static_cast<float>(exact);
                    if (static_cast<float>(platform) == p) {
                        ++counts.platformAgrees;
                    }
                    out.push_back(Pin{static_cast<uint32_t>(bits), code, std::bit_cast<uint32_t>(p)});
                }
            }
        }
        mpfr_clears(x, y, r, static_cast<mpfr_ptr>(nullptr));
        mpfr_free_cache();
        const std::lock_guard<std::mutex> lock(mutex_);
        counts_.candidates += counts.candidates;
        counts_.platformAgrees += counts.platformAgrees;
    }

    Counts counts() const { return counts_; }

private:
    const Options &options_;
    std::vector<std::vector<Pin>> &chunks_;
    double base_[kLastCode + 1] = {};
    std::atomic<uint64_t> next_{0};
    std::mutex mutex_;
    Counts counts_;
};

// One row of the pins source: {gamma bits, code, P bits} and a readable comment.
std::string sourceRow(const Pin &p) {
    char comment[64];
    std::snprintf(comment, sizeof comment, "gamma %.9g, P %.9g",
                  static_cast<double>(std::bit_cast<float>(p.gammaBits)),
                  static_cast<double>(std::bit_cast<float>(p.powerBits)));
    return "{0x" + hex8(p.gammaBits) + "u, " + std::to_string(p.code) + ", 0x" + hex8(p.powerBits) +
           "u},  // " + comment + "\n";
}

std::string sourceText(const std::vector<Pin> &pins, int64_t ulps) {
    std::string text =
        "// Generated by scripts/pow-boundaries; do not edit by hand.  Rerun the\n"
        "// script without --from and --to to regenerate it.\n"
        "//\n"
        "// The (gamma, code) pairs of the standard curve, over every float gamma\n"
        "// strictly between 1 and 5 and the codes 1 to 254, whose correctly rounded\n"
        "// double power pow(double(single(code) / 255), double(gamma)) lies at most\n"
        "// " + std::to_string(ulps) +
        " double ulps (inclusive) from a single-precision rounding midpoint, and\n"
        "// the single P there: that double rounded to nearest single, ties to even.\n"
        "// Rows {gamma bits, code, P bits}, sorted by gamma bits then code; " +
        std::to_string(pins.size()) + " pairs.\n";
    for (const Pin &p : pins) {
        text += sourceRow(p);
    }
    return text;
}

// Writes `text` to `path` through a temporary file, so that a failed run
// leaves the old file whole.
void writeFile(const char *option, const std::string &path, const std::string &text) {
    const std::string tmp = path + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary);
        if (!out) {
            fail(std::string(option) + " " + path + ": cannot write " + tmp);
        }
        out << text;
        if (!out.flush()) {
            fail(std::string(option) + " " + path + ": writing " + tmp + " failed");
        }
    }
    std::error_code ec;
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        fail(std::string(option) + " " + path + ": cannot replace it: " + ec.message());
    }
}

}  // namespace

int main(int argc, char **argv) {
    const Options options = parseOptions(argc, argv);
    const auto start = std::chrono::steady_clock::now();

    const uint64_t total = uint64_t{options.to} - options.from + 1;
    std::vector<std::vector<Pin>> chunks((total + kChunk - 1) / kChunk);
    Searcher searcher(options, chunks);
    std::vector<std::thread> threads;
    for (int j = 0; j < options.jobs; ++j) {
        threads.emplace_back([&searcher] { searcher.run(); });
    }
    for (std::thread &t : threads) {
        t.join();
    }

    std::vector<Pin> pins;
    for (const std::vector<Pin> &c : chunks) {
        pins.insert(pins.end(), c.begin(), c.end());
    }
    for (const Pin &p : pins) {
        std::printf("%d %s %s\n", p.code, hex8(p.gammaBits).c_str(), hex8(p.powerBits).c_str());
    }
    if (std::fflush(stdout) != 0) {
        fail("writing the output failed");
    }
    if (!options.rangeGiven && !options.source.empty()) {
        writeFile("--source", options.source, sourceText(pins, options.ulps));
    }
    if (!options.rows.empty()) {
        std::string rows;
        for (const Pin &p : pins) {
            rows += sourceRow(p);
        }
        writeFile("--rows", options.rows, rows);
    }

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Counts counts = searcher.counts();
    std::fprintf(stderr,
                 "pow-boundaries: %" PRIu64 " gammas (%08" PRIx32 " to %08" PRIx32
                 "), %d codes each, %" PRIu64 " candidates checked with MPFR, %zu pairs within %" PRId64
                 " ulps; the platform's pow gives the same single at %" PRIu64
                 " of them; %.1f s with %d jobs\n",
                 total, options.from, options.to, kLastCode - kFirstCode + 1, counts.candidates,
                 pins.size(), options.ulps, counts.platformAgrees, seconds, options.jobs);
    return 0;
}
