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
#include <version>

#include "files/careful_file.h"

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
#if defined(__cpp_lib_to_chars)
    const auto result =
        std::to_chars(text, text + sizeof text, wide, std::chars_format::general, 6);
    out.append(text, result.ptr);
#else
    // A C++ library without floating-point to_chars (emscripten's libc++):
    // musl's "%.6g" gives the same digits, and its only locale is "C".
    const int length = std::snprintf(text, sizeof text, "%.6g", wide);
    out.append(text, static_cast<std::size_t>(length));
#endif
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

std::string formatDiagnosticDump(const DumpFields &fields, const DumpTables &tables) {
    std::string out;
    out.reserve(4096 + 12 * (tables.standard.size() + tables.optimize.size() +
                             tables.cutoff.size() + tables.result.size()));
    appendIntField(out, "m_GrayLevelBit", fields.grayLevelBit);
    appendIntField(out, "m_RealGrayLevel", fields.realGrayLevel);
    appendIntField(out, "m_GCLK", fields.gclk);
    appendIntField(out, "m_FrameFre", fields.frameFre);
    appendIntField(out, "m_RefreshFre", fields.refreshFre);
    out += "  \"m_GammaValue\": ";
    appendGeneral(out, fields.gammaValue);
    out += ',';
    out += kLineEnd;
    appendIntField(out, "m_GammaModel", fields.gammaModel);
    appendIntField(out, "m_MergeBit", fields.mergeBit);
    appendIntField(out, "m_GammaDelta", fields.gammaDelta);
    appendSection(out, "m_gamma_Standard", tables.standard);
    appendSection(out, "m_gamma_Optimize", tables.optimize);
    appendSection(out, "m_gamma_Cutoff", tables.cutoff);
    appendSection(out, "m_gamma_Result", tables.result);
    return out;
}

bool writeDiagnosticDump(const DumpFields &fields, const DumpTables &tables,
                         const std::filesystem::path &file, std::ostream &console) {
    // A link, a FIFO, a file the caller may not write or a full disk gives
    // the failure line and leaves everything as it was.
    if (files::writeFileCarefully(file, formatDiagnosticDump(fields, tables), files::kDumpPolicy)) {
        console << kDumpOpenFailedLine;
        console.flush();
        return false;
    }
    return true;
}

}  // namespace gclkgamma
