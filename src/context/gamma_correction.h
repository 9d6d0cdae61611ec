// The library's state: one GammaCorrection holds the display parameters the
// host sets, the values get_ErrorInfo() derives from them, the completion
// flag, the diagnostic code and the four tables of the pipeline.
//
// The exported C functions work on the single process-wide instance that
// getContext() returns; tests may create as many instances as they like.
// What process() adds to the computation is the context's own: the trace on
// the console, the tables kept from call to call, the diagnostic dump and
// the completion flag.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

#include "common/table.h"
#include "context/local_time.h"
#include "diagnostics/diagnostic_dump.h"
#include "pipeline/compute.h"
#include "pipeline/driver.h"
#include "pipeline/validation.h"

namespace gclkgamma {

class GammaCorrection {
public:
    // Parameters, derived values and tables, in this order, with these
    // defaults.  They are public: the C shim writes them directly, as the
    // host does through the setters.
    int32_t m_GCLK = 0;
    int32_t m_FrameFre = 0;
    int32_t m_RefreshFre = 0;
    float m_GammaValue = 3.0f;
    int32_t m_GrayLevelBit = 0;
    int32_t m_RealGrayLevel = 0;
    int32_t m_GammaModel = 0;
    int32_t m_MergeBit = 0;
    int32_t m_GammaDelta = 0;
    bool m_OverFlag = false;
    int32_t m_Reserve = 0;
    Table m_gamma_Standard;
    Table m_gamma_Optimize;
    Table m_gamma_Cutoff;
    Table m_gamma_Result;

    // doubleFre(): 1 -> 1024, 2 -> 512, 4 -> 256, 8 -> 128, else unchanged.
    void doubleFre(int32_t multiple) noexcept;

    // Derives m_RealGrayLevel (unless m_FrameFre is 0) and m_GrayLevelBit and
    // returns the validation code.
    int32_t get_ErrorInfo() noexcept;

    // Runs the whole pipeline.  `console` receives what the exported process()
    // prints to standard output (the trace, and the dump's failure line);
    // `clock` gives the local time for the diagnostic trigger; the dump, when
    // triggered, is written to `dumpFile`.
    void process(std::ostream &console, const LocalTimeSource &clock,
                 const std::filesystem::path &dumpFile);

    bool isGammaCorrectionOverFlag() const noexcept { return m_OverFlag; }

    // Copies the result table (as many entries as m_gamma_Cutoff holds) into
    // `buffer`, unless it is null, and clears m_OverFlag.
    void getCorrectedDataSet(int32_t *buffer) noexcept;

    // What the diagnostic dump writes of this context.
    DumpFields dumpFields() const noexcept;
    DumpTables dumpTables() const noexcept;

private:
    // The trace's text, kept so that repeated calls reuse its storage.
    std::string m_traceText;
};

// The process-wide context of the exported functions, created with the
// defaults on first use and never destroyed.
GammaCorrection &getContext();

// Appends the trace of `curve` to `out`: "i = entry*8\r\n" per entry, the
// product wrapping in 32 bits.
void appendTrace(std::span<const int32_t> curve, std::string &out);

// The multiplier M of the diagnostic code, fixed when the library is built.
#ifndef GCLKGAMMA_DIAG_MULTIPLIER
#define GCLKGAMMA_DIAG_MULTIPLIER 1000
#endif
inline constexpr int32_t kDiagnosticMultiplier = GCLKGAMMA_DIAG_MULTIPLIER;
static_assert(kDiagnosticMultiplier > 0, "GCLKGAMMA_DIAG_MULTIPLIER must be positive");
static_assert(kDiagnosticMultiplier % (int32_t{1} << 26) != 0,
              "GCLKGAMMA_DIAG_MULTIPLIER must not be a multiple of 2^26: the code could "
              "wrap to 0 and match the default diagnostic code");

// (day of month + hour + minute) * M, wrapping in 32 bits.
int32_t diagnosticCode(const LocalTime &time, int32_t multiplier = kDiagnosticMultiplier) noexcept;

}  // namespace gclkgamma
