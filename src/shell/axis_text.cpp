/*
 * Turns a typed sweep axis into a compact description whose values are then produced by index.
 * Both parsers trim the text, reset the axis and branch on a colon: a range is stored as start,
 * step and count, a list as its values. They return an empty string on success and a message
 * otherwise, so the axis is meaningful only after an empty return. Gamma ranges are held as whole
 * numbers of the finest decimal place, which GammaAxis::at() turns back into text without floating
 * point.
 */
#include "shell/axis_text.h"

#include <algorithm>
#include <optional>

#include "shell/number_text.h"

namespace gclkgamma::shell {
namespace {

// "1.8" -> 18 with 1 decimal; nullopt for anything but [+-]digits[.digits].
struct Decimal {
    int64_t units;
    int decimals;
};
// Reads sign, digits and at most one point into an integer plus a count of decimals. One digit
// anywhere is enough, so "5." and ".5" pass while "." and "-" do not.
std::optional<Decimal> parsePlainDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int64_t units = 0;
    // -1 means that no point has been seen; a second point then fails the digit test below.
    int decimals = -1;
    bool digits = false;
    for (const char c : text) {
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        // Tested before the multiplication: units below 10^16 grow to at most 10^17 - 1, well
        // inside int64. Leading zeros leave units at 0 and so do not count.
        if (c < '0' || c > '9' || units >= 10000000000000000LL) {  // 17 digits at most
            return std::nullopt;
        }
        units = units * 10 + (c - '0');
        digits = true;
        decimals += decimals >= 0 ? 1 : 0;
    }
    if (!digits || decimals > 9) {
        return std::nullopt;
    }
    return Decimal{negative ? -units : units, decimals < 0 ? 0 : decimals};
}

}  // namespace

std::string parseIntAxis(const std::string &typed, IntAxis &axis, bool hertz) {
    const std::string text(trimBlanks(typed));
    // Clears what an earlier parse left, since a leftover list would take precedence over a new
    // range in size() and at().
    axis = IntAxis{};
    if (text.find(':') != std::string::npos) {
        const std::vector<std::string> parts = splitList(text, ':');
        if (parts.size() > 3) {
            return "'" + text + "' is not START:STOP or START:STOP:STEP";
        }
        std::vector<int32_t> ends;
        for (const std::string &part : parts) {
            const Int32Text parsed = readInt32(part);
            if (!parsed.value) {
                return "in '" + text + "': " + (parsed.error + (hertz ? wholeHertzHint(part) : std::string{}));
            }
            ends.push_back(*parsed.value);
        }
        const int64_t step = ends.size() == 3 ? ends[2] : 1;
        if (step <= 0) {
            return "in '" + text + "': the step must be positive";
        }
        if (ends[1] < ends[0]) {
            return "in '" + text + "': STOP lies below START";
        }
        axis.start = ends[0];
        axis.step = step;
        // The subtraction is done in 64 bits because the ends may span all of int32. STOP is
        // included only when the step lands on it: 10:20:4 gives 10 / 4 + 1 = 3 values, 10, 14 and
        // 18. The count is at most 2^32, below kMaxAxis, so no limit is checked here.
        axis.count = static_cast<uint64_t>((int64_t{ends[1]} - ends[0]) / step) + 1;
        return {};
    }
    for (const std::string &part : splitList(text, ',')) {
        const Int32Text parsed = readInt32(part);
        if (!parsed.value) {
            return (parsed.error + (hertz ? wholeHertzHint(part) : std::string{}));
        }
        axis.values.push_back(*parsed.value);
    }
    return {};
}

std::string parseGammaAxis(const std::string &typed, GammaAxis &axis) {
    const std::string text(trimBlanks(typed));
    axis = GammaAxis{};
    if (text.find(':') != std::string::npos) {
        const std::vector<std::string> parts = splitList(text, ':');
        if (parts.size() != 3) {
            return "'" + text + "' is not START:STOP:STEP";
        }
        std::vector<Decimal> ends;
        int decimals = 0;
        for (const std::string &part : parts) {
            const std::optional<Decimal> parsed = parsePlainDecimal(part);
            if (!parsed) {
                return "in '" + text + "': '" + part +
                       "' is not a plain decimal number (digits and one '.')";
            }
            ends.push_back(*parsed);
            decimals = std::max(decimals, parsed->decimals);
        }
        // In units of the finest decimal place every end and their
        // difference stay far inside int64.
        constexpr int64_t kMaxUnits = 100000000000000000LL;  // 10^17
        // Brings the three numbers to one scale so that integer arithmetic is exact: 1:2:0.25
        // becomes 100, 200 and 25 with 2 decimals, hence 5 values.
        for (Decimal &end : ends) {
            for (; end.decimals < decimals; ++end.decimals) {
                if (end.units > kMaxUnits / 10 || end.units < -kMaxUnits / 10) {
                    return "in '" + text + "': the range needs more than 17 digits";
                }
                end.units *= 10;
            }
        }
        if (ends[2].units <= 0) {
            return "in '" + text + "': the step must be positive";
        }
        if (ends[1].units < ends[0].units) {
            return "in '" + text + "': STOP lies below START";
        }
        axis.start = ends[0].units;
        axis.step = ends[2].units;
        axis.decimals = decimals;
        axis.count = static_cast<uint64_t>((ends[1].units - ends[0].units) / ends[2].units) + 1;
        // Small steps can exceed the limit although every number fits: 0:2000:0.000000001 stands
        // for 2000000000001 values, more than 2^40.
        if (axis.count > kMaxAxis) {
            return "'" + text + "' has too many values";
        }
        return {};
    }
    for (const std::string &part : splitList(text, ',')) {
        // The parsed number is dropped; the text itself is stored, so "2.20" stays "2.20".
        if (!parseSingle(part)) {
            return "'" + part + "' is not a number";
        }
        axis.values.push_back(part);
    }
    return {};
}

// k must be below size(); neither branch checks it.
std::string GammaAxis::at(uint64_t k) const {
    if (!values.empty()) {
        return values[k];
    }
    const int64_t units = start + static_cast<int64_t>(k) * step;
    const int64_t magnitude = units < 0 ? -units : units;
    std::string digits = std::to_string(magnitude);
    // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on an
    // insert into the middle of the string.
    std::string text;
    if (units < 0) {
        text += '-';
    }
    if (decimals <= 0) {
        return text + digits;
    }
    const auto places = static_cast<std::size_t>(decimals);
    // Too few digits for a whole part: 5 with 2 decimals gives "0." + "0" + "5". Otherwise the
    // point is cut into the digits, and trailing zeros stay: 200 with 2 decimals is "2.00".
    if (digits.size() <= places) {
        text += "0.";
        text.append(places - digits.size(), '0');
        return text + digits;
    }
    text.append(digits, 0, digits.size() - places);
    text += '.';
    text.append(digits, digits.size() - places, places);
    return text;
}

}  // namespace gclkgamma::shell
