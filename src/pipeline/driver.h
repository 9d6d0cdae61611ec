// The steps process() runs between and after the stages, as functions of
// their inputs.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "common/table.h"
#include "pipeline/local_time.h"

namespace gclkgamma {

// The multiplier M of the diagnostic code, fixed when the library is built.
#ifndef GCLKGAMMA_DIAG_MULTIPLIER
#define GCLKGAMMA_DIAG_MULTIPLIER 1000
#endif
inline constexpr int32_t kDiagnosticMultiplier = GCLKGAMMA_DIAG_MULTIPLIER;
static_assert(kDiagnosticMultiplier > 0, "GCLKGAMMA_DIAG_MULTIPLIER must be positive");
static_assert(kDiagnosticMultiplier % (int32_t{1} << 26) != 0,
              "GCLKGAMMA_DIAG_MULTIPLIER must not be a multiple of 2^26: the code could "
              "wrap to 0 and match the default diagnostic code");

// Adds `delta` (wrapping) to every entry but the first and the last.
void applyDelta(Table &curve, int32_t delta) noexcept;

// Appends the trace of `curve` to `out`: "i = entry*8\r\n" per entry, the
// product wrapping in 32 bits.
void appendTrace(std::span<const int32_t> curve, std::string &out);

// The number of low bits the scan order keeps in place for a merge-bit mode;
// the real gray levels 2048 .. 32768 that are exact powers of two always get
// plain bit reversal.
int32_t keptLowBitsFor(int32_t mergeBit, int32_t realGrayLevel) noexcept;

// Fills `out` with every cutoff entry shifted left by 16 - bits, the bits
// shifted out lost.
void buildResultTable(std::span<const int32_t> cutoff, int32_t grayLevelBit, Table &out);

// (day of month + hour + minute) * M, wrapping in 32 bits.
int32_t diagnosticCode(const LocalTime &time, int32_t multiplier = kDiagnosticMultiplier) noexcept;

}  // namespace gclkgamma
