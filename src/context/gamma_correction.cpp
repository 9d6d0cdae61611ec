#include "context/gamma_correction.h"

#include <algorithm>

#include "diagnostics/diagnostic_dump.h"
#include "pipeline/optimized_curve.h"
#include "pipeline/standard_curve.h"

namespace gclkgamma {

void GammaCorrection::doubleFre(int32_t multiple) noexcept {
    switch (multiple) {
    case 1: m_GCLK = 1024; break;
    case 2: m_GCLK = 512; break;
    case 4: m_GCLK = 256; break;
    case 8: m_GCLK = 128; break;
    default: break;
    }
}

void GammaCorrection::buildStandardCurve() {
    gclkgamma::buildStandardCurve(m_GammaValue, m_RealGrayLevel, m_gamma_Standard);
}

void GammaCorrection::optimizeCurve() {
    buildOptimizedCurve(m_gamma_Standard, m_gamma_Optimize);
}

void GammaCorrection::buildCutoffTable(Table scan) {
    gclkgamma::buildCutoffTable(scan, m_RealGrayLevel, m_gamma_Optimize, m_gamma_Cutoff,
                                m_cutoffScratch);
}

void GammaCorrection::writeDiagnosticDump(std::ostream &console) const {
    gclkgamma::writeDiagnosticDump(*this, kDiagnosticDumpFileName, console);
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

GammaCorrection &getContext() {
    // Created on first use and never destroyed: hosts may call the library
    // from their own static destructors.  The initialization of a local
    // static runs once even when several threads make the first call at
    // the same time; the others wait for it.
    static GammaCorrection *const context = new GammaCorrection();
    return *context;
}

}  // namespace gclkgamma
