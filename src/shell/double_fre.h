// The frequency multiples of doubleFre() as every shell takes them: 1, 2, 4
// and 8, which stand for GCLK 1024, 512, 256 and 128 (gclkFromDoubleFre in
// pipeline/validation.h).  The tool's options, its settings files, the page
// and the Python module check a multiple here, and list the set in their
// messages with kDoubleFreList.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gclkgamma::shell {

inline constexpr std::array<int32_t, 4> kDoubleFreMultiples{1, 2, 4, 8};

// The set as the messages list it: "3 is not one of 1, 2, 4, 8".
inline constexpr const char *kDoubleFreList = "1, 2, 4, 8";

constexpr bool isDoubleFreMultiple(int32_t multiple) noexcept {
    for (const int32_t known : kDoubleFreMultiples) {
        if (known == multiple) {
            return true;
        }
    }
    return false;
}

// A multiple typed as a word option: exactly "1", "2", "4" or "8" (the
// caller drops the blanks around it; "+4" and "04" are no multiple).
constexpr std::optional<int32_t> doubleFreFromText(std::string_view text) noexcept {
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') {
        return std::nullopt;
    }
    const int32_t digit = text[0] - '0';
    return isDoubleFreMultiple(digit) ? std::optional<int32_t>(digit) : std::nullopt;
}

static_assert(doubleFreFromText("4") == 4 && !doubleFreFromText("3") && !doubleFreFromText("04"));

}  // namespace gclkgamma::shell
