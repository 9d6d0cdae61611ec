// The library's state: one GammaCorrection holds the display parameters the
// host sets, the values get_ErrorInfo() derives from them, the completion
// flag, the diagnostic code and the four tables of the pipeline.
//
// The exported C functions work on the single process-wide instance that
// getContext() returns; everything else (tests, the command-line tool, the
// benchmarks) may create as many instances as it likes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>

#include "common/table.h"
#include "pipeline/cutoff_table.h"
#include "pipeline/local_time.h"

namespace gclkgamma {

// Codes of get_ErrorInfo().
enum ErrorCode : int32_t {
    kOk = 0,
    kGammaOutOfRange = 1,
    kRealGrayLevelOutOfRange = 2,
    kGrayLevelBitOutOfRange = 3,
};

// How process() computes the cutoff stage.  Both give the same table; the
// literal walk is the slow reference that tests and benchmarks compare with.
enum class CutoffMethod {
    kFast,
    kLiteralWalk,
};

class GammaCorrection {
public:
    // Parameters, derived values and tables, in this order, with these
    // defaults.  They are public: the C shim, the dump and the tools read and
    // write them directly, as the host does through the setters.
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
    void deriveGrayLevelBit() noexcept;

    // Pipeline stages on this context's members.
    void buildStandardCurve();
    void optimizeCurve();
    void buildCutoffTable(Table scan);
    void writeDiagnosticDump(std::ostream &console) const;

    // Runs the whole pipeline.  `console` receives what the exported process()
    // prints to standard output (the trace, and the dump's failure line);
    // `clock` gives the local time for the diagnostic trigger; the dump, when
    // triggered, is written to `dumpFile`; `cutoffMethod` picks how the
    // cutoff stage is computed, with the same table either way.
    void process(std::ostream &console, const LocalTimeSource &clock,
                 const std::filesystem::path &dumpFile,
                 CutoffMethod cutoffMethod = CutoffMethod::kFast);

    bool isGammaCorrectionOverFlag() const noexcept { return m_OverFlag; }

    // Copies the result table (as many entries as m_gamma_Cutoff holds) into
    // `buffer`, unless it is null, and clears m_OverFlag.
    void getCorrectedDataSet(int32_t *buffer) noexcept;

private:
    // Working storage of process(), kept so that repeated calls reuse it.
    Table m_scanOrder;
    std::string m_traceText;
    CutoffScratch m_cutoffScratch;
};

// The process-wide context of the exported functions, created with the
// defaults on first use and never destroyed.
GammaCorrection &getContext();

}  // namespace gclkgamma
