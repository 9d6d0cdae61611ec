// The variants of the library's own power and their shared constants, for
// exact_power.cpp, the variants themselves, and the tests, the benchmark and
// the verifier that compare or time them.
//
// Every variant evaluates the same sequence of double operations (products,
// sums and differences rounded to nearest, no fused multiply-add), in the
// same order, lane by lane, so all give bitwise the same doubles.  The
// doubles are an internal stage: only their rounding to single is defined.
//
// The variant files are compiled with their own instruction-set flags
// (-mavx2 for the AVX2 one).  They include nothing but this header (data)
// and the intrinsics, so that no inline function of a common header gets
// compiled with those flags and shared with code that runs without them.
#pragma once

#include <cstdint>

namespace gclkgamma::power {

#include "pipeline/exact_power_tables.inc"

// The constant whose addition rounds a double of magnitude below 2^51 to an
// integer held in the low bits of the sum: 1.5 * 2^52.
inline constexpr double kShift = 0x1.8p52;

// The variants: the 256 doubles of exponent `gamma` (1 < gamma < 5) into
// `out`, entry i for code i; entries 0 and 255 are not meaningful (the
// caller sets the powers of codes 0 and 255 itself).
void powersScalar(float gamma, double *out) noexcept;
#if defined(GCLKGAMMA_POWER_X86)
void powersSse2(float gamma, double *out) noexcept;
void powersAvx2(float gamma, double *out) noexcept;
#endif

// The variants the dispatcher knows of.
enum class Kernel { kScalar, kSse2, kAvx2 };

// True when `kernel` is built in and runs on this processor.
bool kernelAvailable(Kernel kernel) noexcept;

// The 256 doubles of `kernel`, which must be available.
void powersWith(Kernel kernel, float gamma, double *out) noexcept;

// The variant exactPowers() uses: chosen once per process, the fastest
// available one, or the one named by the environment variable
// GCLKGAMMA_POWER_KERNEL ("scalar", "sse2", "avx2") when it is available
// (for benchmarks and tests; every variant gives the same results).
Kernel activeKernel() noexcept;

const char *kernelName(Kernel kernel) noexcept;

}  // namespace gclkgamma::power
