/*
 * Measures a result table without changing it: first its extremes, then its distinct values, then
 * one walk that compares each entry with the one before. The positions in TableFigures start at
 * -1, and the walk relies on this to tell "nothing found yet" from a find at code 0 or a step of
 * 0. An empty table returns before the extremes are read, since there is no element to
 * dereference.
 */
#include "shell/table_figures.h"

#include <algorithm>
#include <array>
#include <vector>

namespace gclkgamma {

TableFigures analyzeTable(std::span<const int32_t> result) {
    TableFigures f;
    f.entries = static_cast<int>(result.size());
    if (result.empty()) {
        return f;
    }
    f.minimum = *std::min_element(result.begin(), result.end());
    f.maximum = *std::max_element(result.begin(), result.end());

    // Distinct levels: a table that never falls (nearly every one) has one
    // more than it has rises; any other is counted by sorting a copy, in a
    // fixed buffer for the usual 256 entries.
    if (std::is_sorted(result.begin(), result.end())) {
        // The first entry is one level and each rise adds another: 0, 0, 3, 7 has two rises and
        // three levels.
        f.distinctLevels = 1;
        for (std::size_t i = 1; i < result.size(); ++i) {
            f.distinctLevels += result[i] != result[i - 1] ? 1 : 0;
        }
    } else if (std::array<int32_t, 256> sorted{}; result.size() <= sorted.size()) {
        std::copy(result.begin(), result.end(), sorted.begin());
        // Only the filled part is sorted and counted; the zeros behind a shorter table would
        // otherwise add a level.
        const auto end = sorted.begin() + static_cast<std::ptrdiff_t>(result.size());
        std::sort(sorted.begin(), end);
        f.distinctLevels = static_cast<int>(std::unique(sorted.begin(), end) - sorted.begin());
    } else {
        std::vector<int32_t> copy(result.begin(), result.end());
        std::sort(copy.begin(), copy.end());
        f.distinctLevels = static_cast<int>(std::unique(copy.begin(), copy.end()) - copy.begin());
    }

    for (std::size_t i = 0; i < result.size(); ++i) {
        const int code = static_cast<int>(i);
        if (f.firstAboveZero < 0 && result[i] > 0) {
            f.firstAboveZero = code;
        }
        if (result[i] < 0 || result[i] > 65535) {
            if (f.outOfRangeCount++ == 0) {
                f.firstOutOfRangeAt = code;
            }
        }
        if (i == 0) {
            continue;
        }
        const int64_t step = static_cast<int64_t>(result[i]) - static_cast<int64_t>(result[i - 1]);
        // The first step is taken whatever its value. For 5, 5, 3, 9 the steps are 0, -2 and 6:
        // smallest -2 at code 2, largest 6 at code 3, and one fall.
        if (f.smallestStepAt < 0 || step < f.smallestStep) {
            f.smallestStep = step;
            f.smallestStepAt = code;
        }
        if (f.largestStepAt < 0 || step > f.largestStep) {
            f.largestStep = step;
            f.largestStepAt = code;
        }
        if (step < 0 && f.fallCount++ == 0) {
            f.firstFallAt = code;
        }
    }
    return f;
}

}  // namespace gclkgamma
