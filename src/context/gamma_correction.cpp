// The context's own steps around the computation: validation into its
// members, process() with the trace and the diagnostic dump, and the fetch.
#include "context/gamma_correction.h"

#include <algorithm>
#include <charconv>
#include <ostream>

#include "common/int32_arith.h"
#include "pipeline/validation.h"

namespace gclkgamma {

void GammaCorrection::doubleFre(int32_t multiple) noexcept {
    m_GCLK = gclkFromDoubleFre(multiple, m_GCLK);
}

int32_t GammaCorrection::get_ErrorInfo() noexcept {
    m_RealGrayLevel = deriveRealGrayLevel(m_GCLK, m_FrameFre, m_RefreshFre, m_RealGrayLevel);
    m_GrayLevelBit = grayLevelBitFor(m_RealGrayLevel);
    return validationCode(m_GammaValue, m_RealGrayLevel, m_GrayLevelBit);
}

void appendTrace(std::span<const int32_t> curve, std::string &out) {
    // Longest line: "4294967295 = -2147483648\r\n".
    constexpr std::size_t kMaxLine = 11 + 3 + 11 + 2;
    const std::size_t start = out.size();
    out.resize(start + curve.size() * kMaxLine);
    char *at = out.data() + start;
    char *const end = out.data() + out.size();
    for (std::size_t i = 0; i < curve.size(); ++i) {
        at = std::to_chars(at, end, static_cast<int32_t>(i)).ptr;
        *at++ = ' ';
        *at++ = '=';
        *at++ = ' ';
        at = std::to_chars(at, end, wrapShl(curve[i], 3)).ptr;
        *at++ = '\r';
        *at++ = '\n';
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
}

int32_t diagnosticCode(const LocalTime &time, int32_t multiplier) noexcept {
    const int32_t sum = wrapAdd(wrapAdd(time.dayOfMonth, time.hour), time.minute);
    return wrapMul(sum, multiplier);
}

void GammaCorrection::process(std::ostream &console, const LocalTimeSource &clock,
                              const std::filesystem::path &dumpFile) {
    m_GammaModel = 1;
    runCurveStages(m_GammaValue, m_RealGrayLevel, m_GammaDelta, m_gamma_Standard,
                   m_gamma_Optimize);

    // The trace is formatted whole and written at once, before the cutoff
    // stage runs.
    m_traceText.clear();
    appendTrace(m_gamma_Optimize, m_traceText);
    console.write(m_traceText.data(), static_cast<std::streamsize>(m_traceText.size()));
    console.flush();

    runCutoffStages(m_MergeBit, m_RealGrayLevel, m_GrayLevelBit, m_gamma_Optimize,
                    m_gamma_Cutoff, m_gamma_Result);

    const std::optional<LocalTime> now = clock ? clock() : std::nullopt;
    if (now && m_Reserve == diagnosticCode(*now)) {
        writeDiagnosticDump(dumpFields(), dumpTables(), dumpFile, console);
    }
    m_OverFlag = true;
}

void GammaCorrection::getCorrectedDataSet(int32_t *buffer) noexcept {
    if (buffer != nullptr) {
        // As many entries as the cutoff table holds; the result table always
        // has the same number after a process() call.
        const std::size_t count = std::min(m_gamma_Cutoff.size(), m_gamma_Result.size());
        std::copy_n(m_gamma_Result.begin(), count, buffer);
    }
    m_OverFlag = false;
}

DumpFields GammaCorrection::dumpFields() const noexcept {
    return DumpFields{.grayLevelBit = m_GrayLevelBit,
                      .realGrayLevel = m_RealGrayLevel,
                      .gclk = m_GCLK,
                      .frameFre = m_FrameFre,
                      .refreshFre = m_RefreshFre,
                      .gammaValue = m_GammaValue,
                      .gammaModel = m_GammaModel,
                      .mergeBit = m_MergeBit,
                      .gammaDelta = m_GammaDelta};
}

DumpTables GammaCorrection::dumpTables() const noexcept {
    return DumpTables{m_gamma_Standard, m_gamma_Optimize, m_gamma_Cutoff, m_gamma_Result};
}

GammaCorrection &getContext() {
    // Created on first use and never destroyed: hosts may call the library
    // from their own static destructors.  The initialization of a local
    // static runs once even when several threads make the first call at
    // the same time; the others wait for it.
    static GammaCorrection *const context = new GammaCorrection();
    return *context;
}

}  // namespace gclkgamma
