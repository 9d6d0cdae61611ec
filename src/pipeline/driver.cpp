// process(): the stages in order, with the delta, the trace, the choice of
// scan order, the result scaling and the diagnostic trigger between them.
#include "pipeline/driver.h"

#include <charconv>
#include <ostream>

#include "common/int32_arith.h"
#include "context/gamma_correction.h"
#include "diagnostics/diagnostic_dump.h"
#include "pipeline/cutoff_table.h"
#include "pipeline/scan_order.h"

namespace gclkgamma {

void applyDelta(Table &curve, int32_t delta) noexcept {
    for (std::size_t i = 1; i + 1 < curve.size(); ++i) {
        curve[i] = wrapAdd(curve[i], delta);
    }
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

int32_t keptLowBitsFor(int32_t mergeBit, int32_t realGrayLevel) noexcept {
    switch (realGrayLevel) {
    case 2048:
    case 4096:
    case 8192:
    case 16384:
    case 32768:
        return 0;
    default:
        break;
    }
    switch (mergeBit) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    default: return 3;
    }
}

void buildResultTable(std::span<const int32_t> cutoff, int32_t grayLevelBit, Table &out) {
    const int32_t shift = wrapSub(16, grayLevelBit);
    out.clear();
    for (const int32_t entry : cutoff) {
        out.push_back(wrapShl(entry, shift));
    }
}

int32_t diagnosticCode(const LocalTime &time, int32_t multiplier) noexcept {
    const int32_t sum = wrapAdd(wrapAdd(time.dayOfMonth, time.hour), time.minute);
    return wrapMul(sum, multiplier);
}

void GammaCorrection::process(std::ostream &console, const LocalTimeSource &clock,
                              const std::filesystem::path &dumpFile,
                              CutoffMethod cutoffMethod) {
    buildStandardCurve();
    m_GammaModel = 1;
    optimizeCurve();
    applyDelta(m_gamma_Optimize, m_GammaDelta);

    // The whole trace is formatted first and written at once.
    m_traceText.clear();
    appendTrace(m_gamma_Optimize, m_traceText);
    console.write(m_traceText.data(), static_cast<std::streamsize>(m_traceText.size()));
    console.flush();

    buildScanOrder(m_GrayLevelBit, keptLowBitsFor(m_MergeBit, m_RealGrayLevel), m_scanOrder);
    // The cutoff stage only reads the scan order, so it is handed a view
    // instead of a copy; the driver's table stays as it was either way.
    if (cutoffMethod == CutoffMethod::kLiteralWalk) {
        buildCutoffTableByWalking(m_scanOrder, m_RealGrayLevel, m_gamma_Optimize, m_gamma_Cutoff);
    } else {
        gclkgamma::buildCutoffTable(m_scanOrder, m_RealGrayLevel, m_gamma_Optimize,
                                    m_gamma_Cutoff, m_cutoffScratch);
    }

    const std::optional<LocalTime> now = clock ? clock() : std::nullopt;
    buildResultTable(m_gamma_Cutoff, m_GrayLevelBit, m_gamma_Result);

    if (now && m_Reserve == diagnosticCode(*now)) {
        gclkgamma::writeDiagnosticDump(*this, dumpFile, console);
    }
    m_OverFlag = true;
}

}  // namespace gclkgamma
