/*
 * Turns typed text into a 64-bit integer or a single-precision number, and gives nothing when the
 * text as a whole is not one. Both parsers first drop a leading '+'. The real-number parser then
 * checks the form itself before strtof converts it, since strtof alone would also take leading
 * blanks, hexadecimal and trailing characters.
 */
#include "report/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <string>

namespace gclkgamma::report {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isNanPayload(std::string_view text) {
    // "nan(" letters, digits and '_' ")", as strtof reads it.
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') {
        return false;
    }
    // For "()" this range is empty, so "nan()" is accepted.
    return std::all_of(text.begin() + 1, text.end() - 1, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

}  // namespace

std::optional<std::string_view> withoutPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this check "+-5" would go on as "-5" and be read as a number.
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    return text;
}

std::optional<int64_t> parseDecimalInteger(std::string_view text) {
    const std::optional<std::string_view> body = withoutPlus(text);
    if (!body || body->empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    const char *const last = body->data() + body->size();
    const auto [ptr, ec] = std::from_chars(body->data(), last, value, 10);
    // from_chars stops at the first character it cannot use, so "12x" gives 12 with ptr short of
    // the end; a value beyond int64 is reported in ec.
    if (ec != std::errc{} || ptr != last) {
        return std::nullopt;
    }
    return value;
}

bool isDecimalReal(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    if (equalsIgnoringCase(text, "inf") || equalsIgnoringCase(text, "infinity") ||
        equalsIgnoringCase(text, "nan") ||
        (text.size() > 3 && equalsIgnoringCase(text.substr(0, 3), "nan") &&
         isNanPayload(text.substr(3)))) {
        return true;
    }
    std::size_t i = 0;
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i - start;
    };
    // Digits on both sides of the point count together, so "5." and ".5" pass while "." does not.
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == text.size();
}

std::optional<float> parseSingle(std::string_view text) {
    const std::optional<std::string_view> body = withoutPlus(text);
    if (!body || !isDecimalReal(*body)) {
        return std::nullopt;
    }
    // A string_view need not end in a null character, which strtof relies on, hence the copy.
    const std::string digits(*body);
    return std::strtof(digits.c_str(), nullptr);
}

}  // namespace gclkgamma::report
