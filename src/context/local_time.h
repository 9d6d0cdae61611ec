// The clock behind the diagnostic trigger: process() asks it once for the
// local day of the month, hour and minute.  Tests and tools pass their own.
#pragma once

#include <functional>
#include <optional>

namespace gclkgamma {

struct LocalTime {
    int dayOfMonth;  // 1..31
    int hour;        // 0..23
    int minute;      // 0..59
};

// Returns no value when the local time is not available; no dump is then
// written.
using LocalTimeSource = std::function<std::optional<LocalTime>()>;

// The calendar time now, converted to local time.
std::optional<LocalTime> systemLocalTime();

// A clock for runs that must never trigger the dump.
inline std::optional<LocalTime> noLocalTime() { return std::nullopt; }

}  // namespace gclkgamma
