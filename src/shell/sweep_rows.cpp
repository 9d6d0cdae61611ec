// The sweep's rows in CSV and JSON (sweep_rows.h).
#include "shell/sweep_rows.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>

#include <nlohmann/json.hpp>

#include "shell/report.h"
#include "shell/settings_csv.h"

namespace gclkgamma::shell {
namespace {

using Json = nlohmann::ordered_json;

// Any bytes as a JSON string: invalid UTF-8 becomes U+FFFD, not an error.
std::string jsonText(const Json &value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// One row as one line, `{"key": value, ...}`, every key and value written by
// the JSON library.  A finite gamma is the shortest decimal of the single
// ("2.2", "3"), the digits every other output shows; one that is not finite
// has no JSON number and the library writes null.
std::string jsonLine(const Json &row) {
    std::string out = "{";
    const char *separator = "";
    for (const auto &[key, value] : row.items()) {
        out += separator;
        separator = ", ";
        out += jsonText(key);
        out += ": ";
        // The library would print the widened single 2.2 as 2.200000047683716. Narrowing it back
        // gives the original single, which formatSingle writes as 2.2.
        if (value.is_number_float() && std::isfinite(value.get<double>())) {
            out += formatSingle(static_cast<float>(value.get<double>()));
        } else {
            out += jsonText(value);
        }
    }
    return out + "}";
}

}  // namespace

std::string sweepHeader(const SweepLayout &layout) {
    if (layout.json) {
        return "[\n";
    }
    std::string labels;
    for (const std::string &name : layout.labelNames) {
        // Each label brings its own comma, so without labels the line simply starts with gclk.
        labels += csvField(name) + ",";
    }
    // The names must keep the order in which appendSweepRow writes its values, and columnKey must
    // map them to names that parseSettingsHeader knows.
    return labels + fmt::format(
        "gclk,{}frame_fre,refresh_fre,gamma,merge_bit,delta,code,real_gray_level,gray_level_bit,"
        "distinct_levels,smallest_step,largest_step,first_above_zero,falls,out_of_range\n",
        layout.doubleFre ? "double_fre," : "");
}

std::string sweepFooter(const SweepLayout &layout, bool anyRow) {
    if (layout.json) {
        // A JSON row ends without a newline, so after rows the footer supplies it; the header
        // already ended its own line.
        return anyRow ? "\n]\n" : "]\n";
    }
    return {};
}

void appendSweepRow(const SweepLayout &layout, const SweepSetting &s, const SweepVerdict &v,
                    const TableFigures *fig, std::string &out) {
    // Appends to `out` itself, so it can be mixed freely with the += below.
    auto it = std::back_inserter(out);
    const std::string gamma = formatSingle(s.gamma);
    if (!layout.json) {
        for (const std::string &label : s.labels) {
            out += csvField(label) + ",";
        }
        fmt::format_to(it, "{},", s.gclk);
        if (layout.doubleFre) {
            fmt::format_to(it, "{},", s.doubleFre.value_or(0));
        }
        fmt::format_to(it, "{},{},{},{},{},{},{},{}", s.frameFre, s.refreshFre, gamma, s.mergeBit,
                       s.delta, v.code, v.realGrayLevel, v.grayLevelBit);
        if (fig != nullptr) {
            fmt::format_to(it, ",{},{},{},{},{},{}\n", fig->distinctLevels, fig->smallestStep,
                           fig->largestStep, fig->firstAboveZero, fig->fallCount,
                           fig->outOfRangeCount);
        } else {
            // Six commas for the six figures: the field before them has no comma after it, so the
            // row keeps as many columns as the header.
            out += ",,,,,,\n";
        }
        return;
    }
    // An ordered object keeps keys as inserted, so the assignments below fix the order of the
    // output, which matches the CSV columns.
    Json row = Json::object();
    // Labels pair with names by index, and the double bound keeps a mismatch from reading past
    // either list.
    for (std::size_t k = 0; k < s.labels.size() && k < layout.labelNames.size(); ++k) {
        row[layout.labelNames[k]] = s.labels[k];
    }
    row["gclk"] = s.gclk;
    if (layout.doubleFre) {
        row["double_fre"] = s.doubleFre.value_or(0);
    }
    row["frame_fre"] = s.frameFre;
    row["refresh_fre"] = s.refreshFre;
    row["gamma"] = static_cast<double>(s.gamma);
    row["merge_bit"] = s.mergeBit;
    row["delta"] = s.delta;
    row["code"] = v.code;
    row["real_gray_level"] = v.realGrayLevel;
    row["gray_level_bit"] = v.grayLevelBit;
    // Takes a pointer to a member, so that one lambda serves both the int and the int64_t figures
    // and reads `fig` only when there is one.
    const auto figure = [fig](auto field) {
        return fig != nullptr ? Json(fig->*field) : Json(nullptr);
    };
    row["distinct_levels"] = figure(&TableFigures::distinctLevels);
    row["smallest_step"] = figure(&TableFigures::smallestStep);
    row["largest_step"] = figure(&TableFigures::largestStep);
    row["first_above_zero"] = figure(&TableFigures::firstAboveZero);
    row["falls"] = figure(&TableFigures::fallCount);
    row["out_of_range"] = figure(&TableFigures::outOfRangeCount);
    out += "  " + jsonLine(row);
}

}  // namespace gclkgamma::shell
