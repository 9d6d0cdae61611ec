// The rows of a sweep as text: one line of CSV, or one JSON object, per
// setting, with the settings, the library's code, the derived values and the
// result table's figures.  The tool's sweep writes them; the Python module
// writes a sweep's rows with the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/settings.h"
#include "shell/table_figures.h"

namespace gclkgamma::shell {

struct SweepLayout {
    bool json = false;       // false: CSV under a header row; true: a JSON array
    bool doubleFre = false;  // a double_fre column after gclk
    // The label columns of a settings file, first in every row, as named
    // there (CSV quotes them where RFC 4180 needs it; JSON keys).
    std::vector<std::string> labelNames = {};
};

// What the library made of a setting: its code and the derived values.
struct SweepVerdict {
    int32_t code = 0;
    int32_t realGrayLevel = 0;
    int32_t grayLevelBit = 0;
};

// What comes before the first row: the CSV header line, or "[\n".
std::string sweepHeader(const SweepLayout &layout);

// What comes after the last row: nothing for CSV; "\n]\n" after rows, "]\n"
// for none.
std::string sweepFooter(const SweepLayout &layout, bool anyRow);

// Appends one row: a CSV line, or a JSON object without separator or newline
// (the writer puts ",\n" between rows).  The setting's labels are one per
// layout.labelNames.  Without `figures` (a rejected setting) the figures are
// empty fields, or null.
void appendSweepRow(const SweepLayout &layout, const SweepSetting &setting,
                    const SweepVerdict &verdict, const TableFigures *figures, std::string &out);

}  // namespace gclkgamma::shell
