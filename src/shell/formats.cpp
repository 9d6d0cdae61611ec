// The formats of --format: table, csv, json, c and values, for one or three
// channels, and the checks render() makes before any of them and before the
// memory formats (memory_formats.cpp).
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "gclkgamma.h"
#include "shell/report.h"

namespace gclkgamma::shell {
namespace {

struct Column {
    std::string name;
    // Points into the run's own tables: the run must outlive the columns and its tables must not
    // be changed meanwhile.
    const Table *table;
};

// The position in this array is the index that tableOf() takes; a change of order or a new table
// must be made in both places.
constexpr std::array<const char *, 4> kTableNames{"standard", "optimized", "cutoff", "result"};

const Table &tableOf(const Channel &channel, std::size_t which) {
    switch (which) {
    case 0: return channel.tables.standard;
    case 1: return channel.tables.optimized;
    case 2: return channel.tables.cutoff;
    default: return channel.tables.result;
    }
}

// The four tables for one channel; every table of every channel for three,
// grouped by table ("standard_r, standard_g, standard_b, optimized_r, ...").
std::vector<Column> allColumns(const Run &run) {
    std::vector<Column> columns;
    for (std::size_t which = 0; which < kTableNames.size(); ++which) {
        for (std::size_t i = 0; i < run.channels.size(); ++i) {
            const std::string_view suffix = channelSuffix(run, i);
            std::string name = kTableNames[which];
            // An empty suffix leaves the plain table name, without an underscore.
            if (!suffix.empty()) {
                name += '_';
                name += suffix;
            }
            columns.push_back({std::move(name), &tableOf(run.channels[i], which)});
        }
    }
    return columns;
}

// The table format's columns: all four tables of one channel, or the result
// of each of three.
std::vector<Column> tableColumns(const Run &run) {
    // Three channels would need twelve columns side by side, so the text table shows their results
    // alone; CSV keeps them all through allColumns().
    if (!run.threeChannels()) {
        return allColumns(run);
    }
    std::vector<Column> columns;
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        columns.push_back({"result_" + std::string(channelSuffix(run, i)),
                           &run.channels[i].tables.result});
    }
    return columns;
}

// Tables may differ in length, for instance when one is empty, so the longest sets the rows and
// each writer must check the index against every column. No columns give 0.
std::size_t rowCount(const std::vector<Column> &columns) {
    std::size_t rows = 0;
    for (const Column &column : columns) {
        rows = std::max(rows, column.table->size());
    }
    return rows;
}

// Writes one line for each channel whose code is not 0. The format must take two arguments, the
// channel prefix and then the code; fmt::runtime turns off the compile-time check, so a wrong
// placeholder would throw when the line is written.
std::string rejectedLines(const Run &run, const char *format) {
    std::string out;
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        const int32_t code = run.channels[i].code;
        if (code == 0) {
            continue;
        }
        const std::string_view name = channelName(run, i);
        // Ends in a blank so that it joins the text that follows, and is empty for an unnamed
        // channel, which leaves no stray blank.
        const std::string who = name.empty() ? std::string{} : std::string(name) + " channel ";
        out += fmt::format(fmt::runtime(format), who, code);
    }
    return out;
}

// A JSON number for the exponent: the shortest decimal of the single, so that
// 2.2 reads back as 2.2; a value that is not finite has none and is null.
nlohmann::ordered_json gammaJson(float gamma) {
    if (!std::isfinite(gamma)) {
        return nullptr;
    }
    // Going through the text matters: widening the float 2.2 straight to double would write
    // 2.200000047683716.
    return std::strtod(formatSingle(gamma).c_str(), nullptr);
}

nlohmann::ordered_json tablesJson(const Channel &channel) {
    nlohmann::ordered_json tables = nlohmann::ordered_json::object();
    for (std::size_t which = 0; which < kTableNames.size(); ++which) {
        tables[kTableNames[which]] = tableOf(channel, which);
    }
    return tables;
}

// The value is already an int32_t, so an unsigned 32-bit type can fail only on the sign, and
// int32_t takes everything.
bool fits(CType type, int32_t value) {
    switch (type) {
    case CType::kUint16: return value >= 0 && value <= 65535;
    case CType::kUint32: return value >= 0;
    case CType::kInt32: break;
    }
    return true;
}

std::string cLiteral(int32_t value, bool hex) {
    // INT32_MIN has no literal of type int32_t: write it as an expression.
    if (value == INT32_MIN) {
        return hex ? "(-0x7FFFFFFF - 1)" : "(-2147483647 - 1)";
    }
    if (!hex) {
        return fmt::format("{}", value);
    }
    // The sign is written apart from the digits, since {:04X} on a negative number would put the
    // minus inside the padding. At least four digits are shown: 255 is 0x00FF, -255 is -0x00FF,
    // 65536 is 0x10000.
    const int64_t wide = value;
    return fmt::format("{}0x{:04X}", wide < 0 ? "-" : "", wide < 0 ? -wide : wide);
}

std::string upperCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char ch) {
        return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
    });
    return text;
}

// Expects at least one value, which render() ensures by refusing empty tables; an empty one would
// declare an array of size 0, which standard C does not allow.
std::string cArray(const std::string &type, const std::string &name, const Table &values,
                   bool hex) {
    std::string out = fmt::format("static const {} {}[{}] = {{\n", type, name, values.size());
    constexpr std::size_t kPerLine = 8;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i % kPerLine == 0) {
            out += "   ";
        }
        out += fmt::format(" {:>6}{}", cLiteral(values[i], hex), i + 1 < values.size() ? "," : "");
        // Ends the line after eight values and after the last one. When both hold, as for entry
        // 255 of 256, the single condition still writes one newline.
        if (i % kPerLine == kPerLine - 1 || i + 1 == values.size()) {
            out += "\n";
        }
    }
    return out + "};\n";
}

// What a memory format's file is called in a refusal.
std::string_view fileKind(Format format) {
    switch (format) {
    case Format::kCoe: return "COE file";
    case Format::kMif: return "MIF file";
    case Format::kIhex: return "Intel HEX file";
    case Format::kBin: return "binary file";
    case Format::kVhdl: return "VHDL package";
    default: return "mem file";
    }
}

// Why the words of a memory format cannot hold the run: empty when they can.
// The first entry that does not fit is named, as for the C header's types.
std::string wordProblem(const Run &run, const FormatOptions &options) {
    if (options.wordBits != 16 && options.wordBits != 32) {
        return fmt::format("no {} written: words of {} bits are not offered (16 or 32)",
                           fileKind(options.format), options.wordBits);
    }
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        const Table &result = run.channels[i].tables.result;
        for (std::size_t code = 0; code < result.size(); ++code) {
            const int32_t value = result[code];
            // Negative values are refused at both sizes; a 32-bit word holds every other int32_t.
            if (value >= 0 && (options.wordBits == 32 || value <= 65535)) {
                continue;
            }
            const std::string_view name = channelName(run, i);
            // Each ending closes the parenthesis itself, because advice may follow it: 70000 in a
            // 16-bit word ends in "(it holds 0..65535); use --word-bits 32". A negative value gets
            // no such advice, as a wider word would not help.
            return fmt::format(
                "no {} written: a {}-bit word cannot hold code {} = {}{} ({}",
                fileKind(options.format), options.wordBits, code, value,
                name.empty() ? "" : " of the " + std::string(name) + " channel",
                value < 0 ? "a word holds no negative value)"
                          : "it holds 0..65535); use --word-bits 32");
        }
    }
    return {};
}

}  // namespace

std::string formatTable(const Run &run) {
    std::string out = settingsLine(run) + "\n" + derivedLine(run) + "\n";
    out += rejectedLines(run, "{}rejected by the library (code {}), computed anyway with --force\n");
    const std::vector<Column> columns = tableColumns(run);
    const std::size_t rows = rowCount(columns);

    // A first pass measures every value, minus sign included, so that the second can align each
    // column to its own widest entry or heading.
    std::vector<std::size_t> width(columns.size());
    std::size_t codeWidth = std::string_view("code").size();
    for (std::size_t k = 0; k < columns.size(); ++k) {
        width[k] = columns[k].name.size();
        for (const int32_t value : *columns[k].table) {
            width[k] = std::max(width[k], fmt::formatted_size("{}", value));
        }
    }
    // The widest code is the last one, rows - 1; with no rows that unsigned subtraction would wrap
    // to a huge number, hence the 0.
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
                // Blanks hold the place of an entry missing from a shorter table, so that the
                // columns to its right stay aligned.
                line += fmt::format("  {:>{}}", "", width[k]);
            }
        }
        // Missing entries leave no trailing blanks.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line;
        out += '\n';
    }
    return out;
}

std::string formatCsv(const Run &run) {
    const std::vector<Column> columns = allColumns(run);
    std::string out = "code";
    for (const Column &column : columns) {
        out += "," + column.name;
    }
    out += "\n";
    const std::size_t rows = rowCount(columns);
    for (std::size_t i = 0; i < rows; ++i) {
        out += fmt::format("{}", i);
        for (const Column &column : columns) {
            out += ",";
            // The comma is already written, so a missing entry becomes an empty field and every
            // row keeps as many fields as the header.
            if (i < column.table->size()) {
                out += fmt::format("{}", (*column.table)[i]);
            }
        }
        out += "\n";
    }
    return out;
}

std::string formatJson(const Run &run) {
    // The ordered variant keeps keys in the order of insertion; the order of the assignments below
    // is the order in the document.
    nlohmann::ordered_json doc;
    doc["version"] = GCLKGAMMA_VERSION_STRING;
    nlohmann::ordered_json parameters;
    parameters["gclk"] = run.gclk;
    if (run.doubleFre) {
        parameters["double_fre"] = *run.doubleFre;
    }
    parameters["frame_fre"] = run.frameFre;
    parameters["refresh_fre"] = run.refreshFre;
    // With three channels each entry of "channels" carries its own gamma, so none is given among
    // the shared parameters.
    if (!run.threeChannels() && !run.channels.empty()) {
        parameters["gamma"] = gammaJson(run.channels.front().gamma);
    }
    parameters["merge_bit"] = run.mergeBit;
    parameters["delta"] = run.delta;
    doc["parameters"] = std::move(parameters);

    // Stands in for the tables of a run without channels. It must be a named object, since the
    // reference below may refer to it until the end of the function.
    const Tables none;
    const Tables &first = run.channels.empty() ? none : run.channels.front().tables;
    nlohmann::ordered_json derived;
    derived["real_gray_level"] = first.realGrayLevel;
    derived["gray_level_bit"] = first.grayLevelBit;
    // A single channel reports its code beside the derived values and its tables at the top level;
    // three channels report both in their own entries, so readers of the JSON have to handle two
    // shapes.
    if (!run.threeChannels()) {
        const int32_t code = run.channels.empty() ? 0 : run.channels.front().code;
        derived["error_code"] = code;
        derived["accepted"] = code == 0;
        doc["derived"] = std::move(derived);
        doc["tables"] = run.channels.empty() ? nlohmann::ordered_json::object()
                                             : tablesJson(run.channels.front());
    } else {
        doc["derived"] = std::move(derived);
        nlohmann::ordered_json channels = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < run.channels.size(); ++i) {
            const Channel &channel = run.channels[i];
            nlohmann::ordered_json entry;
            entry["channel"] = std::string(channelName(run, i));
            entry["gamma"] = gammaJson(channel.gamma);
            entry["error_code"] = channel.code;
            entry["accepted"] = channel.code == 0;
            entry["tables"] = tablesJson(channel);
            channels.push_back(std::move(entry));
        }
        doc["channels"] = std::move(channels);
    }
    return doc.dump(2) + "\n";
}

// Puts options.cName into the text unchecked. render() tests the name and the range of the values
// first, so a direct caller has to do the same.
std::string formatCHeader(const Run &run, const FormatOptions &options) {
    // A name such as gamma_lut gives the guard GAMMA_LUT_H.
    const std::string guard = upperCase(options.cName) + "_H";
    // Opens a C comment that stays open through the rejections, warnings and entry description,
    // and is closed just before the guard. The lines added meanwhile must therefore not contain
    // the closing mark. The recorded command has --force only when the run was not accepted, since
    // it would be refused without it.
    std::string out = fmt::format(
        "/*\n"
        " * Gamma-correction table generated by gclkgamma {}:\n"
        " *   gclkgamma {}{} --format c --c-name {} --c-type {}{}\n"
        " * {}\n"
        " * {}\n",
        GCLKGAMMA_VERSION_STRING, commandLine(run), run.accepted() ? "" : " --force",
        options.cName, cTypeName(options.cType), options.hex ? " --hex" : "", settingsLine(run),
        derivedLine(run));
    out += rejectedLines(run, " * REJECTED by the library ({}code {}); written with --force.\n");
    for (const std::string &warning : warnings(run)) {
        out += " * WARNING: " + warning + ".\n";
    }
    if (run.threeChannels()) {
        out += fmt::format(
            " * Entry i of {0}_r, {0}_g and {0}_b is the 16-bit output value of the red, green\n"
            " * and blue channel for the 8-bit input code i.\n",
            options.cName);
    } else {
        out += " * Entry i is the 16-bit output value for the 8-bit input code i.\n";
    }
    out += fmt::format(
        " */\n"
        "#ifndef {0}\n"
        "#define {0}\n"
        "\n"
        "#include <stdint.h>\n"
        "\n",
        guard);
    const std::string type(cTypeName(options.cType));
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        const std::string_view suffix = channelSuffix(run, i);
        const std::string name =
            suffix.empty() ? options.cName : options.cName + "_" + std::string(suffix);
        // Puts a blank line between arrays, none before the first.
        out += (i == 0 ? "" : "\n") +
               cArray(type, name, run.channels[i].tables.result, options.hex);
    }
    out += fmt::format("\n#endif /* {} */\n", guard);
    return out;
}

std::string formatValues(const Run &run) {
    std::string out;
    std::size_t rows = 0;
    for (const Channel &channel : run.channels) {
        rows = std::max(rows, channel.tables.result.size());
    }
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t c = 0; c < run.channels.size(); ++c) {
            const Table &result = run.channels[c].tables.result;
            // The separator is written even when the value is missing, so later channels keep
            // their position: 12, nothing and 7 give "12", two blanks and "7".
            out += c == 0 ? "" : " ";
            if (i < result.size()) {
                out += fmt::format("{}", result[i]);
            }
        }
        out += "\n";
    }
    return out;
}

// Makes all checks before any text is built, so a refusal returns an error without partial output.
// The formatters do not repeat these checks.
Rendered render(const Run &run, const FormatOptions &options) {
    Rendered rendered;
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        // Has to come first: the range checks below loop over the entries and would find no
        // problem in an empty table.
        if (run.channels[i].tables.result.empty()) {
            const std::string_view name = channelName(run, i);
            rendered.error = fmt::format(
                "nothing written: the result table{}{} is empty (the cutoff stage refused these "
                "settings)",
                name.empty() ? "" : " of the ", name.empty() ? "" : std::string(name) + " channel");
            return rendered;
        }
    }
    // A run without channels passes the loop above untouched, so it needs a test of its own.
    if (run.channels.empty()) {
        rendered.error = "nothing written: the run has no channel";
        return rendered;
    }
    if (options.format == Format::kC) {
        if (std::string problem = cNameProblem(options.cName); !problem.empty()) {
            rendered.error = "--c-name: " + problem;
            return rendered;
        }
        for (std::size_t i = 0; i < run.channels.size(); ++i) {
            const Table &result = run.channels[i].tables.result;
            for (std::size_t code = 0; code < result.size(); ++code) {
                // Stops at the first entry that does not fit and names it. The advice to use
                // int32_t holds for every value, because fits() accepts all of them for that type.
                if (!fits(options.cType, result[code])) {
                    const std::string_view name = channelName(run, i);
                    rendered.error = fmt::format(
                        "no C header written: {} cannot hold code {} = {}{} ({}); use --c-type "
                        "int32_t",
                        cTypeName(options.cType), code, result[code],
                        name.empty() ? "" : " of the " + std::string(name) + " channel",
                        options.cType == CType::kUint16 ? "it holds 0..65535"
                                                       : "it holds no negative value");
                    return rendered;
                }
            }
        }
    }
    if (isMemoryFormat(options.format)) {
        if (std::string problem = wordProblem(run, options); !problem.empty()) {
            rendered.error = std::move(problem);
            return rendered;
        }
    }
    switch (options.format) {
    case Format::kTable: rendered.text = formatTable(run); break;
    case Format::kCsv: rendered.text = formatCsv(run); break;
    case Format::kJson: rendered.text = formatJson(run); break;
    case Format::kC: rendered.text = formatCHeader(run, options); break;
    case Format::kValues: rendered.text = formatValues(run); break;
    case Format::kMem: rendered.text = formatMem(run, options); break;
    case Format::kCoe: rendered.text = formatCoe(run, options); break;
    case Format::kMif: rendered.text = formatMif(run, options); break;
    case Format::kIhex: rendered.text = formatIhex(run, options); break;
    case Format::kBin: rendered.text = formatBin(run, options); break;
    case Format::kVhdl: rendered.text = formatVhdl(run, options); break;
    }
    // Reached only after all checks have passed and the text is complete; each refusal above
    // returns before it.
    rendered.ok = true;
    return rendered;
}

}  // namespace gclkgamma::shell
