// libFuzzer target: the bytes are a host session, a sequence of calls of the
// fifteen exported C functions and the thread-safe interface with their
// arguments, under floating-point environments the session chooses (see
// session_input.h).  After every call it checks what must hold for any
// arguments in any order, and aborts on a violation:
//   - a setter stores its argument unchanged and touches nothing else; a
//     getter changes nothing;
//   - get_ErrorInfo changes only the derived values, which follow the
//     derivation, and its code follows the checks in their order;
//   - the completion flag is true right after process, false right after a
//     fetch, and unchanged by every other call;
//   - process leaves the standard and optimized curves at 256 entries, the
//     cutoff table at 256 or, when the guard refuses, as it was; the result
//     is the cutoff table shifted left by 16 - bit depth; the tables are the
//     ones the pure computation (computeTables) gives for the settings the
//     derived values came from, so a process with unchanged parameters
//     repeats the previous tables; the delta lifts the inner entries of the
//     optimized curve only;
//   - a fetch copies 0 or 256 values, never more, the result table's;
//   - gclkgamma_settings_init gives the defaults; gclkgamma_compute gives
//     the code, the derived values and the tables computeTables gives for
//     the settings the session stored, zeros for the tables when the code is
//     not 0, -1 and nothing written for a null pointer, and leaves the
//     context alone; gclkgamma_error_text gives the library's text;
//   - under any environment the session chose (another rounding mode,
//     flush-to-zero, exceptions unmasked) nothing traps, the results are
//     those of the default environment, and each call returns with the
//     control state as it was and no unmasked exception flag pending.  The
//     environment holds only around the library calls: the fuzz target's
//     own reference computations run under the default one.
//
// The exported functions are compiled into this target with the core, so the
// process-wide context they work on is the one getContext() returns here and
// its tables can be inspected.  Each input starts from a context with the
// defaults, as a freshly loaded library, so that every input replays alone.
//
// The tables depend on five values only (the gamma, the two derived values,
// the merge-bit mode and the delta), so the reference for each distinct set
// of them is computed once and kept: a session that repeats a set, and the
// many inputs that share one, cost a lookup instead of a second pipeline.
//
// The diagnostic dump would write "test.gamma" into the working directory:
// codes that could match the time-derived code are shifted off by one, so
// the dump never triggers here.
#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>
#include <unordered_map>
#include <vector>

#include "common/int32_arith.h"
#include "context/gamma_correction.h"
#include "gclkgamma.h"
#include "pipeline/compute.h"
#include "pipeline/driver.h"
#include "pipeline/optimized_curve.h"
#include "pipeline/standard_curve.h"
#include "pipeline/validation.h"
#include "reference/cutoff_table.h"
#include "session_input.h"

#if !defined(__x86_64__)
#error "the fuzz target reads the x87 and SSE control registers"
#endif

namespace {

using gclkgamma::GammaCorrection;
using gclkgamma::Table;
using gclkgamma::fuzz::Op;
using gclkgamma::fuzz::SessionReader;

// Bounds on the process and gclkgamma_compute calls of one input, which keep
// an input's run time short; further such operations are skipped.
constexpr int kMaxProcessCalls = 12;
constexpr int kMaxComputeCalls = 12;

constexpr std::size_t kTableSize = GCLKGAMMA_TABLE_SIZE;
constexpr std::size_t kGuardEntries = 64;

// The floating-point environments a session can choose for the library
// calls.  Index 0 is the default: round to nearest, everything masked.
struct HostEnvironment {
    const char *name;
    int rounding;
    int unmasked;  // FE_ exceptions unmasked
    bool ftzDaz;   // MXCSR flush-to-zero and denormals-are-zero
};

constexpr std::array<HostEnvironment, gclkgamma::fuzz::kEnvironmentCount> kEnvironments = {{
    {"default", FE_TONEAREST, 0, false},
    {"round downward", FE_DOWNWARD, 0, false},
    {"round upward", FE_UPWARD, 0, false},
    {"round toward zero", FE_TOWARDZERO, 0, false},
    {"flush-to-zero and denormals-are-zero", FE_TONEAREST, 0, true},
    {"invalid, divide-by-zero and overflow unmasked", FE_TONEAREST,
     FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW, false},
    {"every exception unmasked", FE_TONEAREST, FE_ALL_EXCEPT, false},
    {"toward zero, FTZ and DAZ, every exception unmasked", FE_TOWARDZERO, FE_ALL_EXCEPT, true},
}};

// The session's environment for the library calls.
std::size_t hostEnvironment = 0;

[[noreturn]] void violated(const char *what, int line) {
    std::fprintf(stderr, "c_interface_fuzzer.cpp:%d: invariant violated: %s (environment: %s)\n",
                 line, what, kEnvironments[hostEnvironment].name);
    std::abort();
}

#define CHECK(cond)                                    \
    do {                                               \
        if (!(cond)) violated(#cond, __LINE__);        \
    } while (0)

// The context's scalar members, the gamma compared by its bits (NaN too).
struct Fields {
    int32_t gclk, frame, refresh;
    uint32_t gammaBits;
    int32_t bits, level, model, merge, delta;
    bool flag;
    int32_t reserveCode;
    bool operator==(const Fields &) const = default;
};

Fields fieldsOf(const GammaCorrection &g) {
    return {g.m_GCLK,         g.m_FrameFre,      g.m_RefreshFre,
            std::bit_cast<uint32_t>(g.m_GammaValue), g.m_GrayLevelBit, g.m_RealGrayLevel,
            g.m_GammaModel,   g.m_MergeBit,      g.m_GammaDelta,
            g.m_OverFlag,     g.m_Reserve};
}

// What the tables of process depend on.
struct Inputs {
    int32_t gclk, frame, refresh;
    uint32_t gammaBits;
    int32_t bits, level, merge, delta;
    bool operator==(const Inputs &) const = default;
};

Inputs inputsOf(const Fields &f) {
    return {f.gclk, f.frame, f.refresh, f.gammaBits, f.bits, f.level, f.merge, f.delta};
}

struct Tables {
    Table standard, optimize, cutoff, result;
    bool operator==(const Tables &) const = default;
};

Tables tablesOf(const GammaCorrection &g) {
    return {g.m_gamma_Standard, g.m_gamma_Optimize, g.m_gamma_Cutoff, g.m_gamma_Result};
}

constexpr unsigned kMxcsrFlags = 0x3F;
constexpr unsigned kMxcsrFtzDaz = 0x8040;

unsigned readMxcsr() {
    unsigned value;
    __asm__ volatile("stmxcsr %0" : "=m"(value)::"memory");
    return value;
}

void writeMxcsr(unsigned value) { __asm__ volatile("ldmxcsr %0" ::"m"(value) : "memory"); }

unsigned readX87Control() {
    unsigned short value;
    __asm__ volatile("fnstcw %0" : "=m"(value)::"memory");
    return value;
}

// The session's environment from construction to destruction, around one
// library call; the destructor checks what the call left and goes back to
// the default environment.
class HostFloatingPoint {
public:
    HostFloatingPoint() : env_(kEnvironments[hostEnvironment]) {
        std::feclearexcept(FE_ALL_EXCEPT);
        std::fesetround(env_.rounding);
        if (env_.unmasked != 0) feenableexcept(env_.unmasked);
        if (env_.ftzDaz) writeMxcsr(readMxcsr() | kMxcsrFtzDaz);
        mxcsrControl_ = readMxcsr() & ~kMxcsrFlags;
        x87Control_ = readX87Control();
    }
    ~HostFloatingPoint() {
        CHECK((readMxcsr() & ~kMxcsrFlags) == mxcsrControl_);
        CHECK(readX87Control() == x87Control_);
        CHECK((std::fetestexcept(FE_ALL_EXCEPT) & fegetexcept()) == 0);
        fedisableexcept(FE_ALL_EXCEPT);
        std::feclearexcept(FE_ALL_EXCEPT);
        std::fesetround(FE_TONEAREST);
        writeMxcsr(readMxcsr() & ~kMxcsrFtzDaz);
    }
    HostFloatingPoint(const HostFloatingPoint &) = delete;
    HostFloatingPoint &operator=(const HostFloatingPoint &) = delete;

private:
    const HostEnvironment &env_;
    unsigned mxcsrControl_ = 0;
    unsigned x87Control_ = 0;
};

// Runs one library call under the session's environment.
template <typename F>
auto lib(F &&call) {
    const HostFloatingPoint environment;
    return call();
}

// A code the host could pass to make process write the dump at some minute
// of some day, moved off by one.
int32_t harmlessCode(int32_t code) {
    for (int32_t sum = 1; sum <= 31 + 23 + 59; ++sum) {
        if (code == gclkgamma::wrapMul(sum, gclkgamma::kDiagnosticMultiplier)) {
            return gclkgamma::wrapAdd(code, 1);
        }
    }
    return code;
}

int32_t bitDepthFor(int32_t level) {
    for (int32_t bits = 11; bits < 16; ++bits) {
        if (level <= (int32_t{1} << bits)) return bits;
    }
    return 16;
}

// The expected real gray level: trunc(float(refresh * GCLK) / float(frame)) - 1
// with the product wrapping and anything not representable giving INT32_MIN.
int32_t realGrayLevelFor(int32_t refresh, int32_t gclk, int32_t frame) {
    const auto product = static_cast<int32_t>(static_cast<uint32_t>(refresh) *
                                              static_cast<uint32_t>(gclk));
    const float quotient = static_cast<float>(product) / static_cast<float>(frame);
    int32_t truncated = INT32_MIN;
    if (quotient >= -2147483648.0f && quotient < 2147483648.0f) {
        truncated = static_cast<int32_t>(quotient);
    }
    return static_cast<int32_t>(static_cast<uint32_t>(truncated) - 1u);
}

// The code get_ErrorInfo() gives: the gamma first (a NaN refused as one out
// of range), then the real gray level.
int expectedCodeFor(uint32_t gammaBits, int32_t level) {
    const float gamma = std::bit_cast<float>(gammaBits);
    if (!(gamma > 1.0f && gamma < 5.0f)) return GCLKGAMMA_ERR_GAMMA;
    if (level > 65536 || level < 10) return GCLKGAMMA_ERR_GRAY_LEVEL;
    return GCLKGAMMA_OK;
}

// The timing a validation derived the context's current real gray level
// from.  A frame frequency of 0 keeps the earlier level, so such a
// validation only counts when there was none before (the level is then the
// initial 0, which computeTables derives from a frame frequency of 0 too).
struct Timing {
    int32_t gclk, frame, refresh;
};

// What the tables of process() are a function of.
struct ReferenceKey {
    uint32_t gammaBits;
    int32_t bits, level, merge, delta;
    bool operator==(const ReferenceKey &) const = default;
};

struct ReferenceKeyHash {
    std::size_t operator()(const ReferenceKey &k) const noexcept {
        uint64_t h = 0xCBF29CE484222325ull;
        for (const uint32_t v : {k.gammaBits, static_cast<uint32_t>(k.bits),
                                 static_cast<uint32_t>(k.level), static_cast<uint32_t>(k.merge),
                                 static_cast<uint32_t>(k.delta)}) {
            h = (h ^ v) * 0x100000001B3ull;
        }
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

// The reference tables for the context's values after a process() call;
// the cutoff and result tables are empty where the cutoff stage refuses.
// `timing` is where the derived values came from, none before the first
// validation.
const gclkgamma::Tables &referenceFor(const Fields &after, const std::optional<Timing> &timing) {
    static std::unordered_map<ReferenceKey, gclkgamma::Tables, ReferenceKeyHash> cache;
    const ReferenceKey key{after.gammaBits, after.bits, after.level, after.merge, after.delta};
    if (const auto found = cache.find(key); found != cache.end()) {
        return found->second;
    }
    // A bound on the memory (about 4 KiB a set); a full cache starts over.
    if (cache.size() >= 4096) cache.clear();

    const float gamma = std::bit_cast<float>(after.gammaBits);
    gclkgamma::Tables reference;
    if (timing) {
        const gclkgamma::Settings settings{timing->gclk, timing->frame, timing->refresh,
                                           gamma,        after.merge,   after.delta};
        const int32_t code = gclkgamma::computeTables(settings, reference);
        CHECK(reference.realGrayLevel == after.level);
        CHECK(reference.grayLevelBit == after.bits);
        CHECK(code == expectedCodeFor(after.gammaBits, after.level));
    } else {
        // Before the first validation the bit depth is 0, which no timing
        // derives: the driver's two halves on a new context's values.
        CHECK(after.bits == 0 && after.level == 0);
        gclkgamma::runCurveStages(gamma, after.level, after.delta, reference.standard,
                                  reference.optimized);
        static Table scanOrder;
        gclkgamma::runCutoffStagesByWalking(after.merge, after.level, after.bits,
                                            reference.optimized, reference.cutoff,
                                            reference.result, scanOrder);
    }

    // The delta lifts the inner entries of the optimized curve, wrapping,
    // and leaves the first and the last alone.
    Table standard;
    Table undelta;
    gclkgamma::buildStandardCurve(gamma, after.level, standard);
    gclkgamma::buildOptimizedCurve(standard, undelta);
    CHECK(reference.standard == standard);
    CHECK(undelta.size() == kTableSize);
    CHECK(reference.optimized.size() == kTableSize);
    for (std::size_t i = 0; i < kTableSize; ++i) {
        const bool inner = i != 0 && i != kTableSize - 1;
        CHECK(reference.optimized[i] ==
              (inner ? gclkgamma::wrapAdd(undelta[i], after.delta) : undelta[i]));
    }
    return cache.emplace(key, std::move(reference)).first->second;
}

class Session {
public:
    void run(SessionReader &in) {
        GammaCorrection &context = gclkgamma::getContext();
        context = GammaCorrection{};
        hostEnvironment = 0;
        while (!in.done()) {
            step(in, context);
        }
    }

private:
    void step(SessionReader &in, GammaCorrection &context) {
        const Fields before = fieldsOf(context);
        Fields expected = before;
        switch (in.op()) {
        case Op::setGCLK:
            expected.gclk = in.intArg();
            lib([&] { setGCLK(expected.gclk); });
            break;
        case Op::doubleFre: {
            const int32_t multiple = in.intArg();
            switch (multiple) {
            case 1: expected.gclk = 1024; break;
            case 2: expected.gclk = 512; break;
            case 4: expected.gclk = 256; break;
            case 8: expected.gclk = 128; break;
            default: break;
            }
            lib([&] { doubleFre(multiple); });
            break;
        }
        case Op::setFrameFre:
            expected.frame = in.intArg();
            lib([&] { setFrameFre(expected.frame); });
            break;
        case Op::setRefreshFre:
            expected.refresh = in.intArg();
            lib([&] { setRefreshFre(expected.refresh); });
            break;
        case Op::setGammaValue: {
            const float gamma = in.floatArg();
            expected.gammaBits = std::bit_cast<uint32_t>(gamma);
            lib([&] { setGammaValue(gamma); });
            break;
        }
        case Op::set_GammaModel:
            expected.model = in.intArg();
            lib([&] { set_GammaModel(expected.model); });
            break;
        case Op::set_MergeBit:
            expected.merge = in.intArg();
            lib([&] { set_MergeBit(expected.merge); });
            break;
        case Op::setGammaDelta:
            expected.delta = in.intArg();
            lib([&] { setGammaDelta(expected.delta); });
            break;
        case Op::reserve:
            expected.reserveCode = harmlessCode(in.intArg());
            lib([&] { reserve(expected.reserveCode); });
            break;
        case Op::get_ErrorInfo:
            checkValidation(before, expected, context);
            if (before.frame != 0 || !timing_) {
                timing_ = Timing{before.gclk, before.frame, before.refresh};
            }
            break;
        case Op::getRealGrayLevel: CHECK(lib(getRealGrayLevel) == before.level); break;
        case Op::getGrayLevelBit: CHECK(lib(getGrayLevelBit) == before.bits); break;
        case Op::process:
            if (processCalls_ < kMaxProcessCalls) {
                ++processCalls_;
                checkProcess(context);
                expected.model = 1;
                expected.flag = true;
            }
            break;
        case Op::isGammaCorrectionOverFlag:
            CHECK(lib(isGammaCorrectionOverFlag) == before.flag);
            break;
        case Op::getCorrectedDataSet:
            checkFetch(in.nullBufferArg(), context);
            expected.flag = false;
            break;
        case Op::gclkgamma_settings_init: checkSettingsInit(in.pointersArg()); break;
        case Op::gclkgamma_compute: {
            const SessionReader::Pointers pointers = in.pointersArg();
            if (computeCalls_ < kMaxComputeCalls) {
                ++computeCalls_;
                checkCompute(pointers, before, context);
            }
            break;
        }
        case Op::gclkgamma_error_text: {
            const int32_t code = in.intArg();
            const char *text = lib([&] { return gclkgamma_error_text(code); });
            CHECK(text != nullptr && std::strcmp(text, gclkgamma::errorText(code)) == 0);
            break;
        }
        case Op::environment:
            hostEnvironment = in.environmentArg() % kEnvironments.size();
            break;
        }
        CHECK(fieldsOf(context) == expected);
    }

    static void checkValidation(const Fields &before, Fields &expected,
                                const GammaCorrection &context) {
        const int code = lib(get_ErrorInfo);
        if (before.frame != 0) {
            expected.level = realGrayLevelFor(before.refresh, before.gclk, before.frame);
        }
        expected.bits = bitDepthFor(expected.level);
        CHECK(fieldsOf(context) == expected);
        CHECK(code == expectedCodeFor(before.gammaBits, expected.level));
    }

    void checkProcess(const GammaCorrection &context) {
        const Table cutoffBefore = context.m_gamma_Cutoff;
        lib(process);
        const Fields after = fieldsOf(context);
        const Tables tables = tablesOf(context);

        CHECK(tables.standard.size() == kTableSize);
        CHECK(tables.optimize.size() == kTableSize);
        // The bit depth is 0 before any validation, else 11..16; the scan
        // order has 2^depth entries, and the cutoff stage refuses a level
        // beyond that, read as unsigned.
        CHECK(after.bits == 0 || (after.bits >= 11 && after.bits <= 16));
        const uint32_t scanLength = uint32_t{1} << after.bits;
        if (static_cast<uint32_t>(after.level) <= scanLength) {
            CHECK(tables.cutoff.size() == kTableSize);
        } else {
            CHECK(tables.cutoff == cutoffBefore);
        }
        CHECK(tables.result.size() == tables.cutoff.size());
        const int shift = 16 - after.bits;
        for (std::size_t i = 0; i < tables.cutoff.size(); ++i) {
            const auto shifted =
                static_cast<int32_t>(static_cast<uint32_t>(tables.cutoff[i]) << shift);
            CHECK(tables.result[i] == shifted);
        }

        // The pure computation on the timing the derived values came from
        // gives the same curves and, unless the guard refused (the cutoff
        // table then stays as it was, checked above), the same cutoff and
        // result tables.
        const gclkgamma::Tables &reference = referenceFor(after, timing_);
        CHECK(tables.standard == reference.standard);
        CHECK(tables.optimize == reference.optimized);
        const bool computed = !reference.cutoff.empty();
        CHECK(computed == (static_cast<uint32_t>(after.level) <= scanLength));
        if (computed) {
            CHECK(tables.cutoff == reference.cutoff);
            CHECK(tables.result == reference.result);
        }

        if (lastProcess_ && lastProcess_->inputs == inputsOf(after)) {
            CHECK(lastProcess_->tables == tables);
        }
        lastProcess_ = LastProcess{inputsOf(after), tables};
    }

    void checkFetch(bool nullBuffer, const GammaCorrection &context) {
        if (nullBuffer) {
            lib([] { getCorrectedDataSet(nullptr); });
            return;
        }
        // Two fetches into buffers pre-filled with different canaries: an
        // entry was written if it differs from its canary in either.  The
        // buffers are exactly 256 + guard entries long, so that AddressSanitizer
        // catches a write past the guard too.
        constexpr int kCanaryA = 0x5A5A5A5A;
        constexpr int kCanaryB = -0x21524111;
        std::vector<int> a(kTableSize + kGuardEntries, kCanaryA);
        std::vector<int> b(kTableSize + kGuardEntries, kCanaryB);
        lib([&] { getCorrectedDataSet(a.data()); });
        CHECK(!lib(isGammaCorrectionOverFlag));
        lib([&] { getCorrectedDataSet(b.data()); });
        std::size_t copied = 0;
        while (copied < a.size() && (a[copied] != kCanaryA || b[copied] != kCanaryB)) {
            ++copied;
        }
        for (std::size_t i = copied; i < a.size(); ++i) {
            CHECK(a[i] == kCanaryA && b[i] == kCanaryB);
        }
        CHECK(copied == 0 || copied == kTableSize);
        CHECK(copied == context.m_gamma_Cutoff.size());
        CHECK(std::equal(a.begin(), a.begin() + static_cast<long>(copied),
                         context.m_gamma_Result.begin()));
        CHECK(std::equal(a.begin(), a.begin() + static_cast<long>(copied), b.begin()));
        // Once a table has been computed, every later fetch copies one.
        if (copied == kTableSize) fetchedTable_ = true;
        CHECK(copied == kTableSize || !fetchedTable_);
    }

    static void checkSettingsInit(SessionReader::Pointers pointers) {
        if (pointers.nullSettings) {
            lib([] { gclkgamma_settings_init(nullptr); });
            return;
        }
        gclkgamma_settings s;
        std::memset(&s, 0xA5, sizeof s);
        lib([&] { gclkgamma_settings_init(&s); });
        const gclkgamma::Settings defaults;
        CHECK(s.gclk == defaults.gclk && s.frame_fre == defaults.frameFre &&
              s.refresh_fre == defaults.refreshFre && s.merge_bit == defaults.mergeBit &&
              s.delta == defaults.delta);
        CHECK(std::bit_cast<uint32_t>(s.gamma) == std::bit_cast<uint32_t>(defaults.gamma));
    }

    // The thread-safe call on the settings the session stored, against the
    // pure computation on the same settings.
    void checkCompute(SessionReader::Pointers pointers, const Fields &before,
                      const GammaCorrection &context) {
        const gclkgamma::Settings settings{before.gclk,
                                           before.frame,
                                           before.refresh,
                                           std::bit_cast<float>(before.gammaBits),
                                           before.merge,
                                           before.delta};
        gclkgamma_settings in;
        gclkgamma_settings_init(&in);
        in.gclk = settings.gclk;
        in.frame_fre = settings.frameFre;
        in.refresh_fre = settings.refreshFre;
        in.gamma = settings.gamma;
        in.merge_bit = settings.mergeBit;
        in.delta = settings.delta;
        // Canaries: a call that must not write leaves them.
        auto out = std::make_unique<gclkgamma_tables>();
        auto untouched = std::make_unique<gclkgamma_tables>();
        std::memset(out.get(), 0x5A, sizeof *out);
        std::memset(untouched.get(), 0x5A, sizeof *untouched);
        const Tables contextTables = tablesOf(context);

        const gclkgamma_settings *settingsArg = pointers.nullSettings ? nullptr : &in;
        gclkgamma_tables *tablesArg = pointers.nullTables ? nullptr : out.get();
        const int code = lib([&] { return gclkgamma_compute(settingsArg, tablesArg); });
        CHECK(tablesOf(context) == contextTables);
        if (settingsArg == nullptr || tablesArg == nullptr) {
            CHECK(code == GCLKGAMMA_ERR_NULL);
            CHECK(std::memcmp(out.get(), untouched.get(), sizeof *out) == 0);
            return;
        }

        gclkgamma::Tables reference;
        const int32_t referenceCode = gclkgamma::computeTables(settings, reference);
        CHECK(code == referenceCode);
        CHECK(code == expectedCodeFor(before.gammaBits, reference.realGrayLevel));
        CHECK(out->real_gray_level == reference.realGrayLevel);
        CHECK(out->gray_level_bit == reference.grayLevelBit);
        const auto matches = [&](const int (&table)[kTableSize], const Table &want) {
            if (code != GCLKGAMMA_OK) {
                return std::all_of(std::begin(table), std::end(table),
                                   [](int v) { return v == 0; });
            }
            return want.size() == kTableSize && std::equal(want.begin(), want.end(), table);
        };
        CHECK(matches(out->standard, reference.standard));
        CHECK(matches(out->optimized, reference.optimized));
        CHECK(matches(out->cutoff, reference.cutoff));
        CHECK(matches(out->result, reference.result));
    }

    struct LastProcess {
        Inputs inputs;
        Tables tables;
    };
    std::optional<LastProcess> lastProcess_;
    std::optional<Timing> timing_;
    int processCalls_ = 0;
    int computeCalls_ = 0;
    bool fetchedTable_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // process() prints its trace to standard output; libFuzzer reports on
    // standard error.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size) {
    SessionReader in({data, size});
    Session session;
    session.run(in);
    return 0;
}
