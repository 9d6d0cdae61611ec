// The exported C functions: each obtains the process-wide context and calls
// the matching member, under the library's floating-point environment.  No
// C++ exception crosses this boundary; should memory run out, the call
// returns without completing.
#include <cstdio>
#include <ostream>
#include <streambuf>

#include "context/console.h"
#include "context/gamma_correction.h"
#include "diagnostics/diagnostic_dump.h"
#include "float_env/float_env_guard.h"
#include "gclkgamma.h"

static_assert(sizeof(int) == 4, "the interface's int is a signed 32-bit integer");
static_assert(sizeof(float) == 4, "the interface's float is a 32-bit IEEE float");
static_assert(sizeof(bool) == 1, "the interface's bool is one byte");

namespace {

using gclkgamma::getContext;

// A stream over the C runtime's standard output, so that the bytes a host
// sees are those its own stdout settings give; a pipe without a reader is a
// failed write, not a SIGPIPE (console.h).
class StdoutBuffer final : public std::streambuf {
protected:
    std::streamsize xsputn(const char *text, std::streamsize count) override {
        return static_cast<std::streamsize>(
            gclkgamma::writeStdout(text, static_cast<std::size_t>(count)));
    }
    int_type overflow(int_type ch) override {
        if (traits_type::eq_int_type(ch, traits_type::eof())) {
            return traits_type::not_eof(ch);
        }
        const char c = traits_type::to_char_type(ch);
        return gclkgamma::writeStdout(&c, 1) == 1 ? ch : traits_type::eof();
    }
    int sync() override { return gclkgamma::flushStdout() == 0 ? 0 : -1; }
};

template <typename F>
void guarded(F &&body) noexcept {
    const gclkgamma::FloatEnvGuard floatEnv;
    try {
        body();
    } catch (...) {
        // Out of memory: the call does not complete.
    }
}

template <typename T, typename F>
T guardedValue(T fallback, F &&body) noexcept {
    const gclkgamma::FloatEnvGuard floatEnv;
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

}  // namespace

extern "C" {

GCLKGAMMA_API void setGCLK(int gclk) {
    guarded([&] { getContext().m_GCLK = gclk; });
}

GCLKGAMMA_API void doubleFre(int multiple) {
    guarded([&] { getContext().doubleFre(multiple); });
}

GCLKGAMMA_API void setFrameFre(int frameFrequency) {
    guarded([&] { getContext().m_FrameFre = frameFrequency; });
}

GCLKGAMMA_API void setRefreshFre(int refreshFrequency) {
    guarded([&] { getContext().m_RefreshFre = refreshFrequency; });
}

GCLKGAMMA_API void setGammaValue(float gamma) {
    guarded([&] { getContext().m_GammaValue = gamma; });
}

GCLKGAMMA_API void set_GammaModel(int model) {
    guarded([&] { getContext().m_GammaModel = model; });
}

GCLKGAMMA_API void set_MergeBit(int mode) {
    guarded([&] { getContext().m_MergeBit = mode; });
}

GCLKGAMMA_API void setGammaDelta(int delta) {
    guarded([&] { getContext().m_GammaDelta = delta; });
}

GCLKGAMMA_API void reserve(int code) {
    guarded([&] { getContext().m_Reserve = code; });
}

GCLKGAMMA_API int get_ErrorInfo(void) {
    // Without its state the library cannot vouch for anything: never 0.
    return guardedValue(GCLKGAMMA_ERR_GRAY_LEVEL_BIT, [] { return getContext().get_ErrorInfo(); });
}

GCLKGAMMA_API int getRealGrayLevel(void) {
    return guardedValue(0, [] { return getContext().m_RealGrayLevel; });
}

GCLKGAMMA_API int getGrayLevelBit(void) {
    return guardedValue(0, [] { return getContext().m_GrayLevelBit; });
}

GCLKGAMMA_API void process(void) {
    guarded([] {
        StdoutBuffer buffer;
        std::ostream console(&buffer);
        getContext().process(console, gclkgamma::systemLocalTime,
                             gclkgamma::kDiagnosticDumpFileName);
    });
}

GCLKGAMMA_API bool isGammaCorrectionOverFlag(void) {
    return guardedValue(false, [] { return getContext().isGammaCorrectionOverFlag(); });
}

GCLKGAMMA_API void getCorrectedDataSet(int *buffer) {
    guarded([&] { getContext().getCorrectedDataSet(buffer); });
}

}  // extern "C"
