// libFuzzer target: the bytes are a host session, a sequence of calls of the
// fifteen exported C functions with their arguments (see session_input.h).
// After every call it checks what must hold for any arguments in any order,
// and aborts on a violation:
//   - a setter stores its argument unchanged and touches nothing else; a
//     getter changes nothing;
//   - get_ErrorInfo changes only the derived values, which follow the
//     derivation, and its code follows the checks in their order;
//   - the completion flag is true right after process, false right after a
//     fetch, and unchanged by every other call;
//   - process leaves the standard and optimized curves at 256 entries, the
//     cutoff table at 256 or, when the guard refuses, as it was; the result
//     is the cutoff table shifted left by 16 - bit depth; the tables are the
//     ones a fresh context with the same parameters gives, so a process with
//     unchanged parameters repeats the previous tables; the delta lifts the
//     inner entries of the optimized curve only;
//   - a fetch copies 0 or 256 values, never more, the result table's.
//
// The exported functions are compiled into this target with the core, so the
// process-wide context they work on is the one getContext() returns here and
// its tables can be inspected.  Each input starts from a context with the
// defaults, as a freshly loaded library, so that every input replays alone.
//
// The diagnostic dump would write "test.gamma" into the working directory:
// codes that could match the time-derived code are shifted off by one, so
// the dump never triggers here.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>
#include <streambuf>
#include <vector>

#include "common/int32_arith.h"
#include "context/gamma_correction.h"
#include "gclkgamma.h"
#include "pipeline/driver.h"
#include "session_input.h"

namespace {

using gclkgamma::GammaCorrection;
using gclkgamma::Table;
using gclkgamma::fuzz::Op;
using gclkgamma::fuzz::SessionReader;

// A bound on the process calls of one input, which keeps an input's run time
// short; further process operations are skipped.
constexpr int kMaxProcessCalls = 12;

constexpr std::size_t kTableSize = GCLKGAMMA_TABLE_SIZE;
constexpr std::size_t kGuardEntries = 64;

[[noreturn]] void violated(const char *what, int line) {
    std::fprintf(stderr, "c_interface_fuzzer.cpp:%d: invariant violated: %s\n", line, what);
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

class DiscardBuffer final : public std::streambuf {
protected:
    std::streamsize xsputn(const char *, std::streamsize count) override { return count; }
    int_type overflow(int_type ch) override { return traits_type::not_eof(ch); }
};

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

class Session {
public:
    void run(SessionReader &in) {
        GammaCorrection &context = gclkgamma::getContext();
        context = GammaCorrection{};
        while (!in.done()) {
            step(in, context);
        }
    }

private:
    void step(SessionReader &in, GammaCorrection &context) {
        const Fields before = fieldsOf(context);
        Fields expected = before;
        switch (in.op()) {
        case Op::setGCLK: expected.gclk = in.intArg(); setGCLK(expected.gclk); break;
        case Op::doubleFre: {
            const int32_t multiple = in.intArg();
            switch (multiple) {
            case 1: expected.gclk = 1024; break;
            case 2: expected.gclk = 512; break;
            case 4: expected.gclk = 256; break;
            case 8: expected.gclk = 128; break;
            default: break;
            }
            doubleFre(multiple);
            break;
        }
        case Op::setFrameFre: expected.frame = in.intArg(); setFrameFre(expected.frame); break;
        case Op::setRefreshFre:
            expected.refresh = in.intArg();
            setRefreshFre(expected.refresh);
            break;
        case Op::setGammaValue: {
            const float gamma = in.floatArg();
            expected.gammaBits = std::bit_cast<uint32_t>(gamma);
            setGammaValue(gamma);
            break;
        }
        case Op::set_GammaModel: expected.model = in.intArg(); set_GammaModel(expected.model); break;
        case Op::set_MergeBit: expected.merge = in.intArg(); set_MergeBit(expected.merge); break;
        case Op::setGammaDelta: expected.delta = in.intArg(); setGammaDelta(expected.delta); break;
        case Op::reserve:
            expected.reserveCode = harmlessCode(in.intArg());
            reserve(expected.reserveCode);
            break;
        case Op::get_ErrorInfo: checkValidation(before, expected, context); break;
        case Op::getRealGrayLevel: CHECK(getRealGrayLevel() == before.level); break;
        case Op::getGrayLevelBit: CHECK(getGrayLevelBit() == before.bits); break;
        case Op::process:
            if (processCalls_ < kMaxProcessCalls) {
                ++processCalls_;
                checkProcess(context);
                expected.model = 1;
                expected.flag = true;
            }
            break;
        case Op::isGammaCorrectionOverFlag: CHECK(isGammaCorrectionOverFlag() == before.flag); break;
        case Op::getCorrectedDataSet:
            checkFetch(in.nullBufferArg(), context);
            expected.flag = false;
            break;
        }
        CHECK(fieldsOf(context) == expected);
    }

    static void checkValidation(const Fields &before, Fields &expected,
                                const GammaCorrection &context) {
        const int code = get_ErrorInfo();
        if (before.frame != 0) {
            expected.level = realGrayLevelFor(before.refresh, before.gclk, before.frame);
        }
        expected.bits = bitDepthFor(expected.level);
        CHECK(fieldsOf(context) == expected);
        const float gamma = std::bit_cast<float>(before.gammaBits);
        int expectedCode = GCLKGAMMA_OK;
        if (gamma >= 5.0f || gamma <= 1.0f) {
            expectedCode = GCLKGAMMA_ERR_GAMMA;
        } else if (expected.level > 65536 || expected.level < 10) {
            expectedCode = GCLKGAMMA_ERR_GRAY_LEVEL;
        }
        CHECK(code == expectedCode);
    }

    void checkProcess(const GammaCorrection &context) {
        const Table cutoffBefore = context.m_gamma_Cutoff;
        process();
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

        // A fresh context given the same parameters (and the same earlier
        // cutoff table, which a refusing guard keeps) computes the same.
        GammaCorrection fresh;
        fresh.m_GCLK = after.gclk;
        fresh.m_FrameFre = after.frame;
        fresh.m_RefreshFre = after.refresh;
        fresh.m_GammaValue = std::bit_cast<float>(after.gammaBits);
        fresh.m_GrayLevelBit = after.bits;
        fresh.m_RealGrayLevel = after.level;
        fresh.m_MergeBit = after.merge;
        fresh.m_GammaDelta = after.delta;
        fresh.m_gamma_Cutoff = cutoffBefore;
        DiscardBuffer discardBuffer;
        std::ostream discard(&discardBuffer);
        fresh.process(discard, gclkgamma::noLocalTime, "unused");
        CHECK(tablesOf(fresh) == tables);

        // The delta lifts the inner entries of the freshly optimized curve,
        // wrapping, and leaves the first and the last alone.
        GammaCorrection undelta = fresh;
        undelta.buildStandardCurve();
        undelta.optimizeCurve();
        CHECK(undelta.m_gamma_Standard == tables.standard);
        CHECK(undelta.m_gamma_Optimize.size() == kTableSize);
        for (std::size_t i = 0; i < kTableSize; ++i) {
            const bool inner = i != 0 && i != kTableSize - 1;
            CHECK(tables.optimize[i] ==
                  (inner ? gclkgamma::wrapAdd(undelta.m_gamma_Optimize[i], after.delta)
                         : undelta.m_gamma_Optimize[i]));
        }

        if (lastProcess_ && lastProcess_->inputs == inputsOf(after)) {
            CHECK(lastProcess_->tables == tables);
        }
        lastProcess_ = LastProcess{inputsOf(after), tables};
    }

    void checkFetch(bool nullBuffer, const GammaCorrection &context) {
        if (nullBuffer) {
            getCorrectedDataSet(nullptr);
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
        getCorrectedDataSet(a.data());
        CHECK(!isGammaCorrectionOverFlag());
        getCorrectedDataSet(b.data());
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

    struct LastProcess {
        Inputs inputs;
        Tables tables;
    };
    std::optional<LastProcess> lastProcess_;
    int processCalls_ = 0;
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
