/*
 * Turns typed text into list parts, integers and single-precision reals, and reports a refusal as
 * an empty optional or a message. The number readers share one path: blanks come off first, then
 * one leading plus, then the text is converted or checked. That order matters, since a plus hidden
 * behind a blank would not be found. Reals pass a strict grammar check before strtof, which would
 * otherwise accept hexadecimal or a valid start followed by junk.
 */
#include "shell/number_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace gclkgamma::shell {
namespace {

// Sizes are compared first because std::equal takes no end for b and would read past a shorter
// one.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
}

bool isNanPayload(std::string_view text) {
    // "nan(" letters, digits and '_' ")", as strtof reads it.
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') {
        return false;
    }
    // The size test above keeps a lone "(" from reaching this range; "()" gives an empty range and
    // passes.
    return std::all_of(text.begin() + 1, text.end() - 1, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
    });
}

}  // namespace

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::vector<std::string> splitList(std::string_view text, char separator) {
    std::vector<std::string> parts;
    for (;;) {
        const std::size_t end = text.find(separator);
        // When no separator is left, end is npos and substr takes the whole rest. Empty parts are
        // kept: "a,,b" gives three parts, "a," gives two and an empty text gives one.
        parts.emplace_back(trimBlanks(text.substr(0, end)));
        if (end == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(end + 1);
    }
}

std::optional<std::string_view> withoutPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this test "+-5" would go on as "-5" and be read as a number. A second plus stays
        // in the text, and the later parsing refuses it.
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    return text;
}

std::optional<int64_t> parseDecimalInteger(std::string_view text) {
    const std::optional<std::string_view> body = withoutPlus(trimBlanks(text));
    if (!body || body->empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    const char *const last = body->data() + body->size();
    const auto [ptr, ec] = std::from_chars(body->data(), last, value, 10);
    // from_chars stops at the first character it can't use, so "13.5" yields 13 with ptr at the
    // point; only the comparison with last refuses it.
    if (ec != std::errc{} || ptr != last) {
        return std::nullopt;
    }
    return value;
}

Int32Text readInt32(std::string_view text) {
    const std::string_view shown = trimBlanks(text);
    const std::optional<int64_t> value = parseDecimalInteger(shown);
    const bool inRange = value && *value >= INT32_MIN && *value <= INT32_MAX;
    if (inRange) {
        return {static_cast<int32_t>(*value), {}};
    }
    // Beyond int64 too: still a number, only a large one.
    std::string_view digits = withoutPlus(shown).value_or(std::string_view{});
    if (!digits.empty() && digits.front() == '-') {
        digits.remove_prefix(1);
    }
    // 3000000000 fits int64 and arrives with a value; twenty nines overflow it and are recognised
    // by their digits alone. A bare "-" leaves no digits and gets the other message.
    if (value || allDigits(digits)) {
        return {std::nullopt,
                std::string(shown) + " is outside the accepted range -2147483648..2147483647"};
    }
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // a string literal + std::string chain.
    std::string message(1, '\'');
    message.append(shown).append("' is not a whole decimal number");
    return {std::nullopt, std::move(message)};
}

std::string wholeHertzHint(std::string_view text) {
    const std::optional<std::string_view> body = withoutPlus(trimBlanks(text));
    if (!body || !isDecimalReal(*body)) {
        return {};
    }
    const std::string_view magnitude =
        !body->empty() && body->front() == '-' ? body->substr(1) : *body;
    // The spelling decides, not the value: "60" and "-60" give no hint, "60.0" and "1e3" do.
    return allDigits(magnitude) ? std::string{} : ": frequencies are whole hertz";
}

bool isDecimalReal(std::string_view text) {
    if (!text.empty() && text.front() == '-') {
        text.remove_prefix(1);
    }
    // The words are matched before the digit scan, which would refuse them for having no mantissa
    // digits.
    if (equalsIgnoringCase(text, "inf") || equalsIgnoringCase(text, "infinity") ||
        equalsIgnoringCase(text, "nan") ||
        (text.size() > 3 && equalsIgnoringCase(text.substr(0, 3), "nan") &&
         isNanPayload(text.substr(3)))) {
        return true;
    }
    std::size_t i = 0;
    // Advances the shared i past a run of digits and returns its length, possibly zero.
    const auto digits = [&] {
        const std::size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
        }
        return i - start;
    };
    std::size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    // Digits on both sides of the point count together, so "5." and ".5" pass but "." fails.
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
    const std::optional<std::string_view> body = withoutPlus(trimBlanks(text));
    if (!body || !isDecimalReal(*body)) {
        return std::nullopt;
    }
    // strtof needs a terminating null, which a view into a longer text may lack, hence the copy.
    const std::string digits(*body);
    return std::strtof(digits.c_str(), nullptr);
}

}  // namespace gclkgamma::shell
