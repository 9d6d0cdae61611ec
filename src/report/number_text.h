// How the tool reads the numbers a user types, shared by every shell that
// takes settings as text (the tool's options and settings files, the web
// page's fields), so that a text means the same number everywhere.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gclkgamma::report {

// The text after one optional leading '+'; nothing for "+-...".
std::optional<std::string_view> withoutPlus(std::string_view text);

// A whole string as a decimal integer; nullopt for anything else (empty,
// trailing characters, beyond the int64 range).  A leading '+' is allowed.
std::optional<int64_t> parseDecimalInteger(std::string_view text);

// The forms a real number may take: a decimal with optional fraction and
// exponent, "inf", "infinity", "nan" or "nan(chars)" in any case, after an
// optional '-'.  No hexadecimal, no blanks.
bool isDecimalReal(std::string_view text);

// A decimal real number rounded once to single precision, as the library
// stores its gamma (strtof, in the C locale these shells never leave).
// A leading '+' is allowed; a magnitude beyond the single range becomes
// infinity, a tiny one zero.
std::optional<float> parseSingle(std::string_view text);

}  // namespace gclkgamma::report
