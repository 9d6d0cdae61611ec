// The sweep's rows in CSV and JSON (sweep_rows.h).
#include "report/sweep_rows.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>

#include <nlohmann/json.hpp>

#include "report/report.h"
#include "report/settings_csv.h"

namespace gclkgamma::report {
namespace {

// A JSON string of any bytes: invalid UTF-8 becomes U+FFFD, not an error.
std::string jsonString(const std::string &text) {
    // The -1 keeps the string on one line, and the false leaves valid non-ASCII characters
    // unescaped.
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// The label columns come first and double_fre is optional, so appendSweepRow has to follow the
// same layout and order for its fields to land under these names.
std::string sweepHeader(const SweepLayout &layout) {
    if (layout.json) {
        return "[\n";
    }
    std::string labels;
    for (const std::string &name : layout.labelNames) {
        labels += csvField(name) + ",";
    }
    return labels + fmt::format(
        "gclk,{}frame_fre,refresh_fre,gamma,merge_bit,delta,code,real_gray_level,gray_level_bit,"
        "distinct_levels,smallest_step,largest_step,first_above_zero,falls,out_of_range\n",
        layout.doubleFre ? "double_fre," : "");
}

// A JSON row ends at its closing brace without a newline, so the footer supplies one. With no row,
// the header's own newline has already ended the line and the result is "[", then "]".
std::string sweepFooter(const SweepLayout &layout, bool anyRow) {
    if (layout.json) {
        return anyRow ? "\n]\n" : "]\n";
    }
    return {};
}

// A null `fig` means there are no table figures: the row keeps its settings and code and leaves
// the six figures blank in CSV, null in JSON. A CSV row ends its own line; a JSON row leaves the
// comma and newline between rows to the caller.
void appendSweepRow(const SweepLayout &layout, const SweepRow &s, const TableFigures *fig,
                    std::string &out) {
    // The iterator refers to the string and not to a position in it, so format_to and += can be
    // mixed and still append in order.
    auto it = std::back_inserter(out);
    const std::string gamma = formatSingle(s.gamma);
    if (!layout.json) {
        for (const std::string &label : s.labels) {
            out += csvField(label) + ",";
        }
        fmt::format_to(it, "{},", s.gclk);
        if (layout.doubleFre) {
            // The 0 for an absent multiple keeps the number of fields equal to the header's.
            fmt::format_to(it, "{},", s.doubleFre.value_or(0));
        }
        fmt::format_to(it, "{},{},{},{},{},{},{},{}", s.frameFre, s.refreshFre, gamma, s.mergeBit,
                       s.delta, s.code, s.realGrayLevel, s.grayLevelBit);
        if (fig != nullptr) {
            fmt::format_to(it, ",{},{},{},{},{},{}\n", fig->distinctLevels, fig->smallestStep,
                           fig->largestStep, fig->firstAboveZero, fig->fallCount,
                           fig->outOfRangeCount);
        } else {
            // Six commas make six empty fields, one for each figure column after gray_level_bit.
            out += ",,,,,,\n";
        }
        return;
    }
    out += "  {";
    // Each label needs its name as the key, so the loop ends with the shorter of the two lists.
    for (std::size_t k = 0; k < s.labels.size() && k < layout.labelNames.size(); ++k) {
        out += jsonString(layout.labelNames[k]) + ": " + jsonString(s.labels[k]) + ", ";
    }
    fmt::format_to(it, "\"gclk\": {}", s.gclk);
    if (layout.doubleFre) {
        fmt::format_to(it, ", \"double_fre\": {}", s.doubleFre.value_or(0));
    }
    // JSON has no literal for infinity or NaN, so such a gamma is written as null; the CSV row
    // keeps its text.
    const bool finite = std::isfinite(s.gamma);
    fmt::format_to(it,
                   ", \"frame_fre\": {}, \"refresh_fre\": {}, \"gamma\": {}, \"merge_bit\": {}, "
                   "\"delta\": {}, \"code\": {}, \"real_gray_level\": {}, \"gray_level_bit\": {}",
                   s.frameFre, s.refreshFre, finite ? gamma : "null", s.mergeBit, s.delta, s.code,
                   s.realGrayLevel, s.grayLevelBit);
    if (fig != nullptr) {
        fmt::format_to(it,
                       ", \"distinct_levels\": {}, \"smallest_step\": {}, \"largest_step\": {}, "
                       "\"first_above_zero\": {}, \"falls\": {}, \"out_of_range\": {}}}",
                       fig->distinctLevels, fig->smallestStep, fig->largestStep,
                       fig->firstAboveZero, fig->fallCount, fig->outOfRangeCount);
    } else {
        out +=
            ", \"distinct_levels\": null, \"smallest_step\": null, \"largest_step\": null, "
            "\"first_above_zero\": null, \"falls\": null, \"out_of_range\": null}";
    }
}

}  // namespace gclkgamma::report
