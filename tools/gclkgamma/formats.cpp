/*
 * Turns a computed context into text: an aligned table, CSV, JSON, a C header or bare values. Each
 * formatter builds the complete text in memory and returns it, leaving the writing to its caller.
 * The first three take their columns from columnsOf(), which fixes names and order for them all,
 * and the table and CSV forms use rowCount() to cover the longest column. The C header and the
 * bare list use the result table alone.
 */
#include "formats.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "computation.h"
#include "gclkgamma.h"

namespace gclkgamma::tool {
namespace {

// A view that owns nothing: the pointer leads into the context, which must outlive the column.
struct Column {
    const char *name;
    const Table *table;
};

// The names become table headings, CSV headers and JSON keys, so renaming or reordering an entry
// changes three output formats at once.
std::array<Column, 4> columnsOf(const GammaCorrection &c) {
    return {{{"standard", &c.m_gamma_Standard},
             {"optimized", &c.m_gamma_Optimize},
             {"cutoff", &c.m_gamma_Cutoff},
             {"result", &c.m_gamma_Result}}};
}

// Takes the longest table, so that an empty cutoff or result table does not hide the rows of the
// others. With all four empty the count is 0.
std::size_t rowCount(const GammaCorrection &c) {
    std::size_t rows = 0;
    for (const Column &column : columnsOf(c)) {
        rows = std::max(rows, column.table->size());
    }
    return rows;
}

// The power of two that lifts a result to 16 bits: depth 12 gives 4, a factor of 16, and depth 16
// gives 0, a factor of 1. The depth must not exceed 16, because derivedLine() shifts by this
// number.
int32_t resultScale(const GammaCorrection &c) { return 16 - c.m_GrayLevelBit; }

std::string settingsLine(const GammaCorrection &c) {
    return fmt::format(
        "GCLK {}, frame frequency {}, refresh frequency {}, gamma {}, merge-bit {}, delta {}",
        c.m_GCLK, c.m_FrameFre, c.m_RefreshFre, formatSingle(c.m_GammaValue), c.m_MergeBit,
        c.m_GammaDelta);
}

std::string derivedLine(const GammaCorrection &c) {
    return fmt::format("real gray level {}, bit depth {}, result = cutoff * 2^{} = cutoff * {}",
                       c.m_RealGrayLevel, c.m_GrayLevelBit, resultScale(c),
                       int64_t{1} << resultScale(c));
}

}  // namespace

std::string formatTable(const GammaCorrection &c, int32_t code) {
    std::string out = settingsLine(c) + "\n" + derivedLine(c) + "\n";
    if (code != kOk) {
        out += fmt::format("rejected by the library (code {}), computed anyway with --force\n",
                           code);
    }
    const auto columns = columnsOf(c);
    const std::size_t rows = rowCount(c);

    // A first pass measures every value, since a column's width must be known before its heading
    // is printed. The heading's own length is the minimum.
    std::array<std::size_t, 4> width{};
    std::size_t codeWidth = std::string_view("code").size();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        width[k] = std::string_view(columns[k].name).size();
        for (const int32_t value : *columns[k].table) {
            width[k] = std::max(width[k], fmt::formatted_size("{}", value));
        }
    }
    // With no rows, rows - 1 would wrap around to a huge unsigned number, so 0 is measured
    // instead. For 256 rows the last code, 255, is shorter than the heading and the width stays 4.
    codeWidth = std::max(codeWidth, fmt::formatted_size("{}", rows == 0 ? 0 : rows - 1));

    out += fmt::format("\n{:>{}}", "code", codeWidth);
    for (std::size_t k = 0; k < columns.size(); ++k) {
        out += fmt::format("  {:>{}}", columns[k].name, width[k]);
    }
    out += "\n";
    for (std::size_t i = 0; i < rows; ++i) {
        std::string line = fmt::format("{:>{}}", i, codeWidth);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            const Table &table = *columns[k].table;
            if (i < table.size()) {
                line += fmt::format("  {:>{}}", table[i], width[k]);
            } else {
                // A blank of full width keeps the columns to the right in place when only this
                // table has run out.
                line += fmt::format("  {:>{}}", "", width[k]);
            }
        }
        // Missing entries leave no trailing blanks.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    if (c.m_gamma_Result.empty()) {
        out += "the cutoff stage refused these settings: the cutoff and result tables are empty\n";
    }
    return out;
}

std::string formatCsv(const GammaCorrection &c) {
    std::string out = "code";
    const auto columns = columnsOf(c);
    for (const Column &column : columns) {
        out += fmt::format(",{}", column.name);
    }
    out += "\n";
    const std::size_t rows = rowCount(c);
    for (std::size_t i = 0; i < rows; ++i) {
        out += fmt::format("{}", i);
        for (const Column &column : columns) {
            // The comma is written even when the value is missing, so every row keeps five fields.
            out += ",";
            if (i < column.table->size()) {
                out += fmt::format("{}", (*column.table)[i]);
            }
        }
        out += "\n";
    }
    return out;
}

std::string formatJson(const GammaCorrection &c, int32_t code) {
    // The ordered variant keeps keys as inserted; the plain json type would sort them by name.
    nlohmann::ordered_json doc;
    doc["version"] = GCLKGAMMA_VERSION_STRING;
    // The exponent as the shortest decimal of the single the library holds,
    // so 2.2 reads back as 2.2; a value that is not finite has no JSON number
    // and becomes null.
    nlohmann::ordered_json gamma = nullptr;
    if (std::isfinite(c.m_GammaValue)) {
        // Goes through text because widening the single directly would print 2.2 as
        // 2.200000047683716.
        gamma = std::stod(formatSingle(c.m_GammaValue));
    }
    doc["parameters"] = {{"gclk", c.m_GCLK},
                         {"frame_fre", c.m_FrameFre},
                         {"refresh_fre", c.m_RefreshFre},
                         {"gamma", gamma},
                         {"merge_bit", c.m_MergeBit},
                         {"delta", c.m_GammaDelta}};
    doc["derived"] = {{"real_gray_level", c.m_RealGrayLevel},
                      {"gray_level_bit", c.m_GrayLevelBit},
                      {"error_code", code},
                      {"accepted", code == kOk}};
    nlohmann::ordered_json tables = nlohmann::ordered_json::object();
    for (const Column &column : columnsOf(c)) {
        tables[column.name] = *column.table;
    }
    doc["tables"] = std::move(tables);
    return doc.dump(2) + "\n";
}

std::string formatCHeader(const GammaCorrection &c, int32_t code, const std::string &name) {
    const Table &result = c.m_gamma_Result;
    std::string guard = name;
    // Only a..z are changed, by arithmetic and thus independent of the locale; gclkgamma_table
    // gives the guard GCLKGAMMA_TABLE_H. The name also becomes the array's name, so it must be a
    // valid C identifier.
    std::transform(guard.begin(), guard.end(), guard.begin(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    });
    guard += "_H";

    std::string out = fmt::format(
        "/*\n"
        " * Gamma-correction table generated by gclkgamma {}:\n"
        " *   gclkgamma {}\n"
        " * {}\n"
        " * {}\n",
        GCLKGAMMA_VERSION_STRING, describeSettings(c), settingsLine(c), derivedLine(c));
    if (code != kOk) {
        out += fmt::format(" * REJECTED by the library (code {}); written with --force.\n", code);
    }
    // The guard is used twice, hence the numbered arguments. A doubled brace stands for a single
    // one in the output.
    out += fmt::format(
        " * Entry i is the 16-bit output value for the 8-bit input code i.\n"
        " */\n"
        "#ifndef {0}\n"
        "#define {0}\n"
        "\n"
        "#include <stdint.h>\n"
        "\n"
        "static const int32_t {1}[{2}] = {{\n",
        guard, name, result.size());
    constexpr std::size_t kPerLine = 8;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (i % kPerLine == 0) {
            out += "   ";
        }
        // INT32_MIN has no literal of type int32_t: write it as an expression.
        const std::string value = result[i] == INT32_MIN ? std::string("(-2147483647 - 1)")
                                                         : fmt::format("{}", result[i]);
        out += fmt::format(" {:>6}{}", value, i + 1 < result.size() ? "," : "");
        // Ends a line after eight entries and after the last one: 256 values fill 32 lines, while
        // 10 values give a line of eight and a line of two. The last entry has no comma.
        if (i % kPerLine == kPerLine - 1 || i + 1 == result.size()) {
            out += "\n";
        }
    }
    out += fmt::format("}};\n\n#endif /* {} */\n", guard);
    return out;
}

std::string formatValues(const GammaCorrection &c) {
    std::string out;
    for (const int32_t value : c.m_gamma_Result) {
        out += fmt::format("{}\n", value);
    }
    return out;
}

}  // namespace gclkgamma::tool
