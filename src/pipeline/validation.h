// Validation turns the panel timing into the two values the pipeline works
// with, the real gray level and its bit depth, and judges whether a display
// can use them.
#pragma once

#include <cstdint>

namespace gclkgamma {

// Codes of get_ErrorInfo() (0..3) and gclkgamma_compute() (-2..3).
enum ErrorCode : int32_t {
    kNoMemory = -2,
    kNullPointer = -1,
    kOk = 0,
    kGammaOutOfRange = 1,
    kRealGrayLevelOutOfRange = 2,
    kGrayLevelBitOutOfRange = 3,
};

// doubleFre(): a frequency multiple 1, 2, 4 or 8 sets the GCLK count to 1024,
// 512, 256 or 128; any other multiple leaves `gclk` as it is.
int32_t gclkFromDoubleFre(int32_t multiple, int32_t gclk) noexcept;

// trunc(float(refresh * gclk) / float(frame)) - 1, the product wrapping in
// 32 bits; `previous` when the frame frequency is 0.
int32_t deriveRealGrayLevel(int32_t gclk, int32_t frameFre, int32_t refreshFre,
                            int32_t previous) noexcept;

// The smallest of 11..16 bits whose power of two is at least `realGrayLevel`
// (11 for anything smaller, 16 for anything larger).
int32_t grayLevelBitFor(int32_t realGrayLevel) noexcept;

// The code for the derived values and the gamma exponent; the first failing
// check decides.  A NaN gamma is refused like one out of range; it is told
// by its bits, so no NaN ever reaches a floating-point comparison.
int32_t validationCode(float gamma, int32_t realGrayLevel, int32_t grayLevelBit) noexcept;

// A short English sentence for a code (never null).
const char *errorText(int32_t code) noexcept;

}  // namespace gclkgamma
