// The rows of a sweep as text: one line of CSV, or one JSON object, per
// setting, with the settings, the library's code, the derived values and the
// result table's figures.  The tool's sweep writes them; the Python module
// writes a sweep's rows with the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/table_figures.h"

namespace gclkgamma::shell {

struct SweepLayout {
    bool json = false;       // false: CSV under a header row; true: a JSON array
    bool doubleFre = false;  // a double_fre column after gclk
    // The label columns of a settings file, first in every row, as named
    // there (CSV quotes them where RFC 4180 needs it; JSON keys).
    std::vector<std::string> labelNames = {};
};

struct SweepRow {
    int32_t gclk = 0;
    std::optional<int32_t> doubleFre;  // the multiple, when the setting gives one
    int32_t frameFre = 0;
    int32_t refreshFre = 0;
    float gamma = 3.0f;
    int32_t mergeBit = 0;
    int32_t delta = 0;
    int32_t code = 0;
    int32_t realGrayLevel = 0;
    int32_t grayLevelBit = 0;
    std::vector<std::string> labels = {};  // one per layout.labelNames, as read
};

// What comes before the first row: the CSV header line, or "[\n".
std::string sweepHeader(const SweepLayout &layout);

// What comes after the last row: nothing for CSV; "\n]\n" after rows, "]\n"
// for none.
std::string sweepFooter(const SweepLayout &layout, bool anyRow);

// Appends one row: a CSV line, or a JSON object without separator or newline
// (the writer puts ",\n" between rows).  Without `figures` (a rejected
// setting) the figures are empty fields, or null.
void appendSweepRow(const SweepLayout &layout, const SweepRow &row, const TableFigures *figures,
                    std::string &out);

}  // namespace gclkgamma::shell
