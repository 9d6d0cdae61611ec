/*
 * Takes one parsed setting through the gamma-correction library and puts the library's verdict
 * into words. configure() fills a context and returns the library's code; describeRejection() then
 * explains a code from the values left in that context, while compute() runs the stages on it. The
 * context carries all state between these steps, so configure() has to come first. The remaining
 * functions turn its numbers into text that can be typed back as options.
 */
#include "computation.h"

#include <fmt/format.h>

#include <cmath>
#include <ostream>

#include "common/int32_arith.h"
#include "context/local_time.h"
#include "pipeline/validation.h"

namespace gclkgamma::tool {

int32_t configure(const Settings &settings, GammaCorrection &context) {
    // An explicit GCLK wins over the frequency multiple; with neither given, the context keeps the
    // GCLK it already had.
    if (settings.gclk) {
        context.m_GCLK = *settings.gclk;
    } else if (settings.doubleFre) {
        context.doubleFre(*settings.doubleFre);
    }
    context.m_FrameFre = settings.frameFre;
    context.m_RefreshFre = settings.refreshFre;
    context.m_GammaValue = settings.gamma;
    context.m_MergeBit = settings.mergeBit;
    context.m_GammaDelta = settings.delta;
    // Must stay last: the check judges the fields stored above.
    return context.get_ErrorInfo();
}

std::string formatSingle(float value) {
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    return fmt::format("{}", value);
}

namespace {

std::string describeGamma(const Settings &settings, float gamma) {
    // A decimal inside (1, 5) can round to 1 or 5 in single precision; say so
    // rather than reject a value that looks accepted.
    const double written = std::strtod(settings.gammaText.c_str(), nullptr);
    // This function is reached only for a gamma the library refused, so a written decimal inside
    // the range means that rounding moved it out: 4.99999999 becomes 5 as a single.
    const bool roundedOut = written > 1.0 && written < 5.0;
    std::string text = "gamma " + (roundedOut ? settings.gammaText : formatSingle(gamma));
    if (roundedOut) {
        text += " (" + formatSingle(gamma) + " in single precision)";
    }
    return text + " is out of range: the gamma exponent must lie strictly between 1 and 5";
}

std::string describeGrayLevel(const GammaCorrection &c) {
    const int32_t level = c.m_RealGrayLevel;
    // Handled first because the frame frequency is the divisor further down.
    if (c.m_FrameFre == 0) {
        return fmt::format(
            "frame frequency 0 gives no real gray level (it stays {}): the real gray level "
            "refresh * GCLK / frame - 1 must be 10..65536",
            level);
    }
    std::string text = fmt::format("real gray level {} is out of range: refresh {} * GCLK {}",
                                   level, c.m_RefreshFre, c.m_GCLK);
    // The product is formed twice, in 64 bits and with 32-bit wrapping, to show when an overflow
    // caused the rejection: 65536 * 65536 is 4294967296, which wraps to 0.
    const int64_t exact = static_cast<int64_t>(c.m_RefreshFre) * c.m_GCLK;
    const int32_t product = wrapMul(c.m_RefreshFre, c.m_GCLK);
    if (exact != product) {
        text += fmt::format(" (= {}, which wraps to {} in 32 bits)", exact, product);
    }
    text += fmt::format(" / frame {} - 1 = {}", c.m_FrameFre, level);
    const float quotient = static_cast<float>(product) / static_cast<float>(c.m_FrameFre);
    // Conversion to single can itself leave the range: a product of 2147483647 becomes 2147483648,
    // and at frame frequency 1 the quotient no longer fits 32 bits.
    if (!(quotient > -2147483649.0f && quotient < 2147483648.0f)) {
        text += fmt::format(" (the quotient {:.0f} lies outside the 32-bit range)", quotient);
    }
    return text + ", but it must be 10..65536";
}

}  // namespace

std::string describeRejection(const Settings &settings, const GammaCorrection &context,
                              int32_t code) {
    switch (code) {
    case kGammaOutOfRange:
        return describeGamma(settings, context.m_GammaValue);
    case kRealGrayLevelOutOfRange:
        return describeGrayLevel(context);
    case kGrayLevelBitOutOfRange:
        return fmt::format("gray-level bit depth {} is out of range: it must be 11..16",
                           context.m_GrayLevelBit);
    // A code without a case of its own still gives a usable line.
    default:
        return fmt::format("the library rejects these settings with code {}", code);
    }
}

void compute(GammaCorrection &context, std::ostream &trace) {
    context.process(trace, LocalTimeSource{noLocalTime}, std::filesystem::path{});
}

std::string describeSettings(const GammaCorrection &c) {
    // Reads the context and not the parsed settings, so a run given by --double-fre is shown with
    // the GCLK it led to.
    return fmt::format("--gclk {} --frame-fre {} --refresh-fre {} --gamma {} --merge-bit {} --delta {}",
                       c.m_GCLK, c.m_FrameFre, c.m_RefreshFre, formatSingle(c.m_GammaValue),
                       c.m_MergeBit, c.m_GammaDelta);
}

}  // namespace gclkgamma::tool
