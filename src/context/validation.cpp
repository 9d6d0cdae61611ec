// Validation turns the panel timing into the real gray level, the number of
// GCLK counts a frame can give a pixel:
//
//     R = trunc(float(refresh * GCLK) / float(frame)) - 1
//
// with the product in wrapping 32-bit arithmetic and the division in single
// precision, and into its bit depth, the smallest of 11..16 bits that holds R.
#include "common/int32_arith.h"
#include "context/gamma_correction.h"

namespace gclkgamma {

int32_t GammaCorrection::get_ErrorInfo() noexcept {
    if (m_FrameFre != 0) {
        const int32_t product = wrapMul(m_RefreshFre, m_GCLK);
        const float quotient = static_cast<float>(product) / static_cast<float>(m_FrameFre);
        m_RealGrayLevel = wrapSub(toInt32(quotient), 1);
    }
    deriveGrayLevelBit();
    // Ordinary comparisons: a NaN gamma passes this check.
    if (m_GammaValue >= 5.0f || m_GammaValue <= 1.0f) {
        return kGammaOutOfRange;
    }
    if (m_RealGrayLevel > 65536 || m_RealGrayLevel < 10) {
        return kRealGrayLevelOutOfRange;
    }
    if (m_GrayLevelBit < 11 || m_GrayLevelBit > 16) {
        return kGrayLevelBitOutOfRange;
    }
    return kOk;
}

void GammaCorrection::deriveGrayLevelBit() noexcept {
    const int32_t r = m_RealGrayLevel;
    if (r <= 2048) {
        m_GrayLevelBit = 11;
    } else if (r <= 4096) {
        m_GrayLevelBit = 12;
    } else if (r <= 8192) {
        m_GrayLevelBit = 13;
    } else if (r <= 16384) {
        m_GrayLevelBit = 14;
    } else if (r <= 32768) {
        m_GrayLevelBit = 15;
    } else {
        m_GrayLevelBit = 16;
    }
}

}  // namespace gclkgamma
