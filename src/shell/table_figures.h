// Figures of a result table that a display engineer checks before loading it
// into a driver: how many distinct levels it has, its steps, whether it ever
// falls, and whether a 16-bit register can hold every entry.
#pragma once

#include <cstdint>
#include <span>

namespace gclkgamma {

struct TableFigures {
    int entries = 0;  // 256, or 0 when the cutoff stage refused
    int distinctLevels = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    // Steps from code At - 1 to code At, in 64 bits (neighbours at opposite
    // ends of the 32-bit range differ by more than int32 holds); the first
    // such code wins a tie.  At is -1 with fewer than two entries.
    int64_t smallestStep = 0;
    int smallestStepAt = -1;
    int64_t largestStep = 0;
    int largestStepAt = -1;
    int firstAboveZero = -1;  // first code whose entry is above 0, or -1
    int fallCount = 0;        // codes i with entry(i) < entry(i - 1)
    int firstFallAt = -1;
    int outOfRangeCount = 0;  // entries outside 0..65535
    int firstOutOfRangeAt = -1;
};

TableFigures analyzeTable(std::span<const int32_t> result);

}  // namespace gclkgamma
