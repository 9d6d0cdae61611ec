// Validation turns the panel timing into the real gray level, the number of
// GCLK counts a frame can give a pixel:
//
//     R = trunc(float(refresh * GCLK) / float(frame)) - 1
//
// with the product in wrapping 32-bit arithmetic and the division in single
// precision, and into its bit depth, the smallest of 11..16 bits that holds R.
#include "pipeline/validation.h"

#include "common/float_bits.h"
#include "common/int32_arith.h"

namespace gclkgamma {

int32_t gclkFromDoubleFre(int32_t multiple, int32_t gclk) noexcept {
    switch (multiple) {
    case 1: return 1024;
    case 2: return 512;
    case 4: return 256;
    case 8: return 128;
    default: return gclk;
    }
}

int32_t deriveRealGrayLevel(int32_t gclk, int32_t frameFre, int32_t refreshFre,
                            int32_t previous) noexcept {
    if (frameFre == 0) {
        return previous;
    }
    const int32_t product = wrapMul(refreshFre, gclk);
    const float quotient = static_cast<float>(product) / static_cast<float>(frameFre);
    return wrapSub(toInt32(quotient), 1);
}

int32_t grayLevelBitFor(int32_t r) noexcept {
    if (r <= 2048) {
        return 11;
    }
    if (r <= 4096) {
        return 12;
    }
    if (r <= 8192) {
        return 13;
    }
    if (r <= 16384) {
        return 14;
    }
    if (r <= 32768) {
        return 15;
    }
    return 16;
}

namespace {

// Any NaN, quiet or signalling, of either sign: an exponent of all ones and
// a nonzero fraction.  Told by its bits, since comparing a signalling NaN
// (and, with the ordered comparisons below, any NaN) raises the
// invalid-operation exception, which a host may have unmasked.
constexpr uint32_t kAbsMask = 0x7FFFFFFFu;
constexpr uint32_t kInfinityBits = 0x7F800000u;

bool isNanBits(float f) noexcept { return (bitsOf(f) & kAbsMask) > kInfinityBits; }

}  // namespace

int32_t validationCode(float gamma, int32_t realGrayLevel, int32_t grayLevelBit) noexcept {
    // The range check alone would let a NaN through, and the standard curve
    // of a NaN exponent is all INT32_MIN.
    if (isNanBits(gamma) || gamma >= 5.0f || gamma <= 1.0f) {
        return kGammaOutOfRange;
    }
    if (realGrayLevel > 65536 || realGrayLevel < 10) {
        return kRealGrayLevelOutOfRange;
    }
    if (grayLevelBit < 11 || grayLevelBit > 16) {
        return kGrayLevelBitOutOfRange;
    }
    return kOk;
}

const char *errorText(int32_t code) noexcept {
    switch (code) {
    case kOk:
        return "The settings are usable.";
    case kGammaOutOfRange:
        return "The gamma exponent must lie strictly between 1 and 5.";
    case kRealGrayLevelOutOfRange:
        return "The real gray level (refresh frequency x GCLK / frame frequency - 1) must be "
               "10 to 65536.";
    case kGrayLevelBitOutOfRange:
        return "The gray-level bit depth must be 11 to 16.";
    case kNullPointer:
        return "A pointer argument is NULL.";
    case kNoMemory:
        return "The library could not allocate the few kilobytes of working memory it needs.";
    default:
        return "Unknown code.";
    }
}

}  // namespace gclkgamma
