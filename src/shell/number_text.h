// How the tool reads the numbers a user types, shared by every shell that
// takes settings as text (the tool's options and settings files, the web
// page's fields), so that a text means the same number everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gclkgamma::shell {

// Every reader below takes a number with blanks (spaces, tabs) around it, as
// people type them and spreadsheets write them: " 512" is 512.

// The blanks: a space or a tab.
constexpr bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The text without the blanks at either end.
std::string_view trimBlanks(std::string_view text);

// A list split at every `separator`, each part without the blanks around it
// ("2.2, 2.4" gives "2.2" and "2.4"); one part for a text without separator.
std::vector<std::string> splitList(std::string_view text, char separator = ',');

// The text after one optional leading '+'; nothing for "+-...".
std::optional<std::string_view> withoutPlus(std::string_view text);

// A whole string as a decimal integer; nullopt for anything else (empty,
// trailing characters, beyond the int64 range).  A leading '+' is allowed.
std::optional<int64_t> parseDecimalInteger(std::string_view text);

// A signed 32-bit integer with the message every shell shows when the text
// is not one: "'13.5' is not a whole decimal number", or for digits of any
// length beyond the range "99999999999999999999 is outside the accepted
// range -2147483648..2147483647" (the text as typed, without its blanks).
struct Int32Text {
    std::optional<int32_t> value;
    std::string error;  // empty when value holds
};
Int32Text readInt32(std::string_view text);

// For a frequency: the hint that follows a refusal of a real number such as
// "59.94" (": frequencies are whole hertz"), empty for any other text.
std::string wholeHertzHint(std::string_view text);

// The forms a real number may take: a decimal with optional fraction and
// exponent, "inf", "infinity", "nan" or "nan(chars)" in any case, after an
// optional '-'.  No hexadecimal, no blanks inside.
bool isDecimalReal(std::string_view text);

// A decimal real number rounded once to single precision, as the library
// stores its gamma (strtof, in the C locale these shells never leave).
// A leading '+' is allowed; a magnitude beyond the single range becomes
// infinity, a tiny one zero.
std::optional<float> parseSingle(std::string_view text);

}  // namespace gclkgamma::shell
