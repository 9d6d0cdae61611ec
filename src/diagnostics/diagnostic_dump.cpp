// The diagnostic snapshot: nine parameter and derived fields, then the four
// tables, as plain ASCII lines ending in CR LF on every platform.  Each table
// section lists all its entries but the last.  Numbers are written as the C
// locale writes them, with one formatter on every platform (old Windows C
// runtimes print three exponent digits and their own NaN spelling).
#include "diagnostics/diagnostic_dump.h"

#include <charconv>
#include <cmath>
#include <ostream>
#include <span>

#include "context/gamma_correction.h"
#include "diagnostics/safe_file.h"

namespace gclkgamma {
namespace {

constexpr const char *kLineEnd = "\r\n";

void appendInt(std::string &out, int32_t value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

// "%g" of the value widened to double: six significant digits, trailing zeros
// dropped, exponent form with at least two exponent digits.
void appendGeneral(std::string &out, float value) {
    const double wide = static_cast<double>(value);
    if (std::isnan(wide)) {
        out += std::signbit(wide) ? "-nan" : "nan";
        return;
    }
    if (std::isinf(wide)) {
        out += wide < 0 ? "-inf" : "inf";
        return;
    }
    char text[32];
    const auto result =
        std::to_chars(text, text + sizeof text, wide, std::chars_format::general, 6);
    out.append(text, result.ptr);
}

void appendIntField(std::string &out, const char *key, int32_t value) {
    out += "  \"";
    out += key;
    out += "\": ";
    appendInt(out, value);
    out += ',';
    out += kLineEnd;
}

void appendSection(std::string &out, const char *name, std::span<const int32_t> table) {
    out += "................................ ";
    out += name;
    out += "....................... ";
    out += kLineEnd;
    for (std::size_t i = 0; i + 1 < table.size(); ++i) {
        out += "    ";
        appendInt(out, table[i]);
        out += ',';
        out += kLineEnd;
    }
}

}  // namespace

std::string formatDiagnosticDump(const GammaCorrection &context) {
    std::string out;
    out.reserve(4096 + 12 * (context.m_gamma_Standard.size() + context.m_gamma_Optimize.size() +
                             context.m_gamma_Cutoff.size() + context.m_gamma_Result.size()));
    appendIntField(out, "m_GrayLevelBit", context.m_GrayLevelBit);
    appendIntField(out, "m_RealGrayLevel", context.m_RealGrayLevel);
    appendIntField(out, "m_GCLK", context.m_GCLK);
    appendIntField(out, "m_FrameFre", context.m_FrameFre);
    appendIntField(out, "m_RefreshFre", context.m_RefreshFre);
    out += "  \"m_GammaValue\": ";
    appendGeneral(out, context.m_GammaValue);
    out += ',';
    out += kLineEnd;
    appendIntField(out, "m_GammaModel", context.m_GammaModel);
    appendIntField(out, "m_MergeBit", context.m_MergeBit);
    appendIntField(out, "m_GammaDelta", context.m_GammaDelta);
    appendSection(out, "m_gamma_Standard", context.m_gamma_Standard);
    appendSection(out, "m_gamma_Optimize", context.m_gamma_Optimize);
    appendSection(out, "m_gamma_Cutoff", context.m_gamma_Cutoff);
    appendSection(out, "m_gamma_Result", context.m_gamma_Result);
    return out;
}

bool writeDiagnosticDump(const GammaCorrection &context, const std::filesystem::path &file,
                         std::ostream &console) {
    // Whatever stands at the name is never opened: a link, a FIFO or a full
    // disk gives the failure line and leaves everything as it was.
    if (!replaceFileCarefully(file, formatDiagnosticDump(context))) {
        console << kDumpOpenFailedLine;
        console.flush();
        return false;
    }
    return true;
}

}  // namespace gclkgamma
