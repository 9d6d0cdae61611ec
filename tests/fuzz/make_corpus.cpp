// Writes the seed corpus of the C interface fuzzer: typical host sessions,
// sessions that hand the library what a careless host might, the
// thread-safe interface, and sessions under the floating-point environments
// of other hosts.
//
//     make_fuzz_corpus DIR            writes the seeds into DIR
//     make_fuzz_corpus --check DIR    fails unless DIR holds exactly them
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "session_input.h"

namespace {

using gclkgamma::fuzz::Op;
using gclkgamma::fuzz::SessionWriter;

struct Seed {
    const char *name;
    SessionWriter session;
};

// A seed for each of the fuzz target's environments but the default, by
// index (c_interface_fuzzer.cpp lists them).
constexpr const char *kEnvironmentSeedNames[gclkgamma::fuzz::kEnvironmentCount] = {
    "",
    "fp-round-downward",
    "fp-round-upward",
    "fp-round-toward-zero",
    "fp-ftz-daz",
    "fp-invalid-divide-overflow-unmasked",
    "fp-all-unmasked",
    "fp-toward-zero-ftz-daz-all-unmasked",
};

SessionWriter timing(int32_t gclk, int32_t frame, int32_t refresh, float gamma) {
    SessionWriter s;
    s.call(Op::setGCLK, gclk).call(Op::setFrameFre, frame).call(Op::setRefreshFre, refresh);
    s.call(Op::setGammaValue, gamma);
    return s;
}

// validate, compute, poll, fetch, poll: what a careful host does.
SessionWriter &computeAndFetch(SessionWriter &s) {
    s.call(Op::get_ErrorInfo).call(Op::getRealGrayLevel).call(Op::getGrayLevelBit);
    s.call(Op::process).call(Op::isGammaCorrectionOverFlag).fetch();
    return s.call(Op::isGammaCorrectionOverFlag);
}

std::vector<Seed> seeds() {
    std::vector<Seed> out;
    {
        SessionWriter s = timing(130, 60, 960, 2.2f);
        s.call(Op::set_MergeBit, 0).call(Op::setGammaDelta, 0);
        out.push_back({"typical-12bit", computeAndFetch(s)});
    }
    {
        SessionWriter s;
        s.call(Op::doubleFre, 1).call(Op::setFrameFre, 60).call(Op::setRefreshFre, 3840);
        s.call(Op::setGammaValue, 2.8f).call(Op::set_MergeBit, 1).call(Op::setGammaDelta, 5);
        computeAndFetch(s).call(Op::process).fetch().fetch();
        out.push_back({"16bit-delta-twice", s});
    }
    {
        SessionWriter s;
        for (const int32_t multiple : {2, 4, 8}) {
            s.call(Op::doubleFre, multiple).call(Op::setFrameFre, 60).call(Op::setRefreshFre, 1920);
            s.call(Op::set_MergeBit, multiple == 8 ? 7 : 2);
            computeAndFetch(s);
        }
        out.push_back({"doublefre-merge-modes", s});
    }
    {
        // Real gray levels that are exact powers of two.
        SessionWriter s = timing(4097, 1, 1, 3.0f);
        s.call(Op::set_MergeBit, 1);
        computeAndFetch(s);
        s.call(Op::setGCLK, 2049);
        computeAndFetch(s);
        s.call(Op::setGCLK, 65537);
        out.push_back({"power-of-two-levels", computeAndFetch(s)});
    }
    {
        // Calls in any order: getters and a fetch first, process without
        // validation, process twice, fetch twice and with no buffer.
        SessionWriter s;
        s.call(Op::getRealGrayLevel).call(Op::getGrayLevelBit).call(Op::isGammaCorrectionOverFlag);
        s.fetch().fetch(true).call(Op::process).call(Op::isGammaCorrectionOverFlag).fetch(true);
        s.call(Op::process).call(Op::process).fetch().fetch();
        s.call(Op::get_ErrorInfo).call(Op::process).fetch();
        out.push_back({"any-order", s});
    }
    {
        // Rejected values of every kind, processed all the same.
        SessionWriter s = timing(130, 60, 960, std::numeric_limits<float>::quiet_NaN());
        computeAndFetch(s);
        s.call(Op::setGammaValue, std::numeric_limits<float>::infinity());
        computeAndFetch(s);
        s.call(Op::setGammaValue, 1.0f).call(Op::setFrameFre, 0);
        computeAndFetch(s);
        s.call(Op::setGCLK, 65536).call(Op::setRefreshFre, 65536).call(Op::setFrameFre, 1);
        computeAndFetch(s);
        s.call(Op::setGCLK, INT32_MIN).call(Op::setRefreshFre, -1).call(Op::setFrameFre, -1);
        s.call(Op::setGammaValue, -0.0f);
        out.push_back({"rejected-values", computeAndFetch(s)});
    }
    {
        // An accepted set, then a level beyond the scan order: the cutoff
        // stage refuses and the earlier table stays.
        SessionWriter s = timing(1024, 60, 3840, 2.2f);
        computeAndFetch(s);
        s.call(Op::setGCLK, 70000);
        computeAndFetch(s);
        s.call(Op::setGCLK, 1024);
        out.push_back({"accepted-then-refused", computeAndFetch(s)});
    }
    {
        // Deltas and gammas at the ends of their ranges.
        SessionWriter s = timing(1024, 60, 3840, std::nextafter(1.0f, 2.0f));
        s.call(Op::setGammaDelta, INT32_MAX);
        computeAndFetch(s);
        s.call(Op::setGammaDelta, INT32_MIN).call(Op::setGammaValue, std::nextafter(5.0f, 0.0f));
        computeAndFetch(s);
        s.call(Op::setGammaDelta, -65536).call(Op::setGammaValue, 1e30f);
        computeAndFetch(s);
        s.call(Op::setGammaDelta, 70000).call(Op::setGammaValue, 1e-30f);
        out.push_back({"extreme-deltas", computeAndFetch(s)});
    }
    {
        // The thread-safe interface: the defaults, a computation on the
        // stored settings, refused ones, null pointers, every code's text.
        SessionWriter s;
        s.threadSafe(Op::gclkgamma_settings_init).threadSafe(Op::gclkgamma_settings_init, true);
        s.threadSafe(Op::gclkgamma_compute);
        s.call(Op::setGCLK, 130).call(Op::setFrameFre, 60).call(Op::setRefreshFre, 960);
        s.call(Op::setGammaValue, 2.2f).call(Op::setGammaDelta, 3);
        s.threadSafe(Op::gclkgamma_compute).threadSafe(Op::gclkgamma_compute, true);
        s.threadSafe(Op::gclkgamma_compute, false, true).threadSafe(Op::gclkgamma_compute, true, true);
        s.call(Op::setGammaValue, std::numeric_limits<float>::quiet_NaN());
        s.threadSafe(Op::gclkgamma_compute);
        s.call(Op::setGammaValue, 2.2f).call(Op::setFrameFre, 0).threadSafe(Op::gclkgamma_compute);
        for (const int32_t code : {0, 1, 2, 3, -1, -2, 4, INT32_MIN}) {
            s.call(Op::gclkgamma_error_text, code);
        }
        out.push_back({"thread-safe-interface", s});
    }
    // One session per floating-point environment other than the default:
    // an accepted 16-bit panel, gammas that are signalling NaN, subnormal
    // or negative, a quotient of 2^31, a delta at the int32 limit, through
    // the fifteen functions and the thread-safe interface.
    for (uint8_t environment = 1; environment < gclkgamma::fuzz::kEnvironmentCount; ++environment) {
        SessionWriter s;
        s.environment(environment);
        s.call(Op::setGCLK, 1024).call(Op::setFrameFre, 60).call(Op::setRefreshFre, 3840);
        s.call(Op::setGammaValue, 2.35f).call(Op::set_MergeBit, 2);
        computeAndFetch(s).threadSafe(Op::gclkgamma_compute);
        for (const uint32_t gamma : {0x7FA00000u, 0x00000001u, 0xC00CCCCDu}) {
            s.call(Op::setGammaValue, std::bit_cast<float>(gamma));
            computeAndFetch(s).threadSafe(Op::gclkgamma_compute);
        }
        s.call(Op::setGCLK, INT32_MAX).call(Op::setFrameFre, 1).call(Op::setRefreshFre, 1);
        s.call(Op::get_ErrorInfo).threadSafe(Op::gclkgamma_compute);
        s.call(Op::setGCLK, 130).call(Op::setFrameFre, 60).call(Op::setRefreshFre, 960);
        s.call(Op::setGammaValue, 2.2f).call(Op::setGammaDelta, INT32_MAX);
        computeAndFetch(s).threadSafe(Op::gclkgamma_compute);
        s.threadSafe(Op::gclkgamma_settings_init).call(Op::gclkgamma_error_text, 1);
        out.push_back({kEnvironmentSeedNames[environment], s});
    }
    {
        // Every function once, the model and the diagnostic code included.
        SessionWriter s = timing(256, 120, 960, 4.999f);
        s.call(Op::set_GammaModel, -8).call(Op::set_MergeBit, -1).call(Op::setGammaDelta, -3);
        s.call(Op::reserve, 1000).call(Op::doubleFre, 3);
        out.push_back({"every-function", computeAndFetch(s)});
    }
    return out;
}

std::string bytesOf(const SessionWriter &s) {
    return std::string(s.bytes().begin(), s.bytes().end());
}

std::string readFile(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char **argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (argc != 2 && !check) {
        std::fprintf(stderr, "usage: %s [--check] DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    const std::vector<Seed> all = seeds();
    if (!check) {
        std::filesystem::create_directories(dir);
        for (const Seed &seed : all) {
            std::ofstream(dir / seed.name, std::ios::binary) << bytesOf(seed.session);
        }
        return 0;
    }
    int failures = 0;
    std::size_t files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        (void)entry;
        ++files;
    }
    if (files != all.size()) {
        std::fprintf(stderr, "%s holds %zu files, the generator writes %zu\n", dir.c_str(), files,
                     all.size());
        ++failures;
    }
    for (const Seed &seed : all) {
        if (readFile(dir / seed.name) != bytesOf(seed.session)) {
            std::fprintf(stderr, "%s differs from the generator's; run %s %s\n", seed.name,
                         argv[0], dir.c_str());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
