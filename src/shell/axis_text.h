// The axes of a sweep as typed: a value, a list "A,B,C" or an inclusive range
// "START:STOP[:STEP]", read with the shared number reader (blanks around the
// numbers and separators allowed).  Every value a range stands for is
// computed without overflow for any text the readers accept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gclkgamma::shell {

// At most this many values in an axis, and settings in a grid.
inline constexpr uint64_t kMaxAxis = uint64_t{1} << 40;

// One axis of a sweep: a list of values, or START:STOP:STEP.
struct IntAxis {
    std::vector<int32_t> values;
    int64_t start = 0;
    int64_t step = 1;
    uint64_t count = 0;  // of the range; 0 when `values` holds the list
    uint64_t size() const { return values.empty() ? count : values.size(); }
    int32_t at(uint64_t k) const {
        return values.empty() ? static_cast<int32_t>(start + static_cast<int64_t>(k) * step)
                              : values[k];
    }
};

// The gamma axis: decimal texts, listed or generated exactly from a decimal
// range (1.8:2.8:0.1 gives "1.8", "1.9", ..., "2.8", never 2.5000000000000004).
struct GammaAxis {
    std::vector<std::string> values;
    int64_t start = 0;  // in units of 10^-decimals
    int64_t step = 1;
    int decimals = 0;
    uint64_t count = 0;
    uint64_t size() const { return values.empty() ? count : values.size(); }
    std::string at(uint64_t k) const;
};

// An axis of signed 32-bit integers; a message on failure (empty on
// success).  `hertz`: the values are frequencies, and a real number such as
// 59.94 is told that frequencies are whole hertz.
std::string parseIntAxis(const std::string &text, IntAxis &axis, bool hertz = false);

// The gamma axis: a list of numbers as the tool reads gammas, kept as typed,
// or START:STOP:STEP in plain decimals (at most 9 decimals, 17 digits in units
// of the finest one), generated exactly; at most kMaxAxis values.
std::string parseGammaAxis(const std::string &text, GammaAxis &axis);

}  // namespace gclkgamma::shell
