// libFuzzer target: the readers of typed text that every shell shares (the
// number reader, the list splitter and the sweep's axes).  The first byte
// chooses the reader, the rest is the text.  Beyond what the sanitizers
// catch (a signed overflow in a range is undefined behaviour, which UBSan
// aborts on), it checks, and aborts on a violation:
//   - blanks around a text never change what it reads as, nor the message;
//   - an integer is read or refused with a message, never both, and a
//     value read is the decimal integer the text spells;
//   - a real number read is one of the decimal forms;
//   - a list has one part more than separators, none with blanks at its ends;
//   - every value of an axis read, the first and the last included, lies in
//     the range its type holds (int32, or a gamma text the reader takes);
//   - a settings file stops at its first problem, reads the same after a
//     byte-order mark, holds no field longer than a row may be, and every
//     record written back with csvField reads as it was; its rows are read
//     or refused with a message.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "shell/axis_text.h"
#include "shell/number_text.h"
#include "shell/settings_csv.h"

namespace {

using namespace gclkgamma::shell;

void require(bool condition, const char *what, const std::string &text) {
    if (!condition) {
        std::fprintf(stderr, "invariant violated: %s, for '%s'\n", what, text.c_str());
        std::abort();
    }
}

std::string padded(const std::string &text) { return " \t" + text + " "; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

void checkInteger(const std::string &text) {
    const Int32Text read = readInt32(text);
    require(read.value.has_value() != !read.error.empty(), "a value and a message", text);
    const Int32Text again = readInt32(padded(text));
    require(again.value == read.value && again.error == read.error, "blanks change the integer",
            text);
    if (read.value) {
        require(parseDecimalInteger(text) == int64_t{*read.value}, "the value is not the text's",
                text);
    }
}

void checkReal(const std::string &text) {
    const std::optional<float> value = parseSingle(text);
    const std::optional<float> again = parseSingle(padded(text));
    require(value.has_value() == again.has_value(), "blanks change whether a real is read", text);
    if (!value) {
        return;
    }
    require(std::memcmp(&*value, &*again, sizeof(float)) == 0 ||
                (std::isnan(*value) && std::isnan(*again)),
            "blanks change the real", text);
    const std::optional<std::string_view> body = withoutPlus(trimBlanks(text));
    require(body && isDecimalReal(*body), "a real read that is no decimal form", text);
}

void checkList(const std::string &text, char separator) {
    const std::vector<std::string> parts = splitList(text, separator);
    std::size_t separators = 0;
    for (const char c : text) {
        separators += c == separator;
    }
    require(parts.size() == separators + 1, "parts and separators", text);
    for (const std::string &part : parts) {
        require(part.find(separator) == std::string::npos, "a part holds a separator", text);
        require(part.empty() || (!isBlank(part.front()) && !isBlank(part.back())),
                "a part with blanks at its ends", text);
    }
}

void checkIntAxis(const std::string &text) {
    IntAxis axis;
    const std::string error = parseIntAxis(text, axis, true);
    IntAxis again;
    require(parseIntAxis(padded(text), again, true) == error, "blanks change the axis message",
            text);
    if (!error.empty()) {
        return;
    }
    require(axis.size() >= 1 && axis.size() <= kMaxAxis, "an axis of no or too many values", text);
    if (axis.values.empty()) {
        // The last value, computed wide: it must be the int32 at() gives.
        const int64_t last = axis.start + static_cast<int64_t>(axis.count - 1) * axis.step;
        require(last >= INT32_MIN && last <= INT32_MAX && axis.at(axis.count - 1) == last,
                "a range value outside int32", text);
        require(axis.step > 0 && axis.at(0) == axis.start, "a range's first value", text);
    }
}

void checkGammaAxis(const std::string &text) {
    GammaAxis axis;
    const std::string error = parseGammaAxis(text, axis);
    GammaAxis again;
    require(parseGammaAxis(padded(text), again) == error, "blanks change the gamma axis message",
            text);
    if (!error.empty()) {
        return;
    }
    require(axis.size() >= 1 && axis.size() <= kMaxAxis, "a gamma axis of no or too many values",
            text);
    for (const uint64_t k : {uint64_t{0}, axis.size() / 2, axis.size() - 1}) {
        require(parseSingle(axis.at(k)).has_value(), "a gamma value the reader refuses", text);
    }
}

struct CsvText {
    std::vector<std::vector<std::string>> records;
    std::string problem;
    uint64_t line = 0;
};

CsvText readCsv(const std::string &text, std::size_t limit) {
    std::istringstream in(text);
    CsvReader reader(in, limit);
    CsvText out;
    std::vector<std::string> fields;
    while (reader.next(fields)) {
        out.records.push_back(fields);
    }
    out.problem = reader.problem();
    out.line = reader.line();
    return out;
}

void checkSettingsFile(const std::string &text) {
    // A small limit, so that the fuzzer reaches it.
    constexpr std::size_t kLimit = 64;
    const CsvText read = readCsv(text, kLimit);
    // One mark is dropped (a second would be text).
    if (!text.starts_with("\xEF\xBB\xBF")) {
        const CsvText marked = readCsv("\xEF\xBB\xBF" + text, kLimit);
        require(marked.records == read.records && marked.problem == read.problem &&
                    marked.line == read.line,
                "a byte-order mark changes the records", text);
    }
    SettingsColumns columns;
    bool header = false;
    for (const std::vector<std::string> &record : read.records) {
        std::string line;
        for (const std::string &field : record) {
            require(field.size() <= kLimit, "a field longer than a row", text);
            line += (line.empty() && &field == &record.front() ? "" : ",") + csvField(field);
        }
        if (!(record.size() == 1 && record.front().empty())) {
            // After an empty line, so that a mark-like first field stays text.
            const CsvText again = readCsv("\n" + line + "\r\n", 4 * kLimit + 8);
            require(again.problem.empty() && again.records.size() == 1 && again.records[0] == record,
                    "a record written back reads otherwise", text);
        }
        if (!header) {
            header = parseSettingsHeader(record, columns).empty();
            continue;
        }
        SweepSetting row;
        const std::string problem = parseSettingsRow(record, columns, row);
        require(problem.empty() || row.labels.size() <= columns.labelNames.size(),
                "more labels than label columns", text);
        if (problem.empty()) {
            require(row.labels.size() == columns.labelNames.size(), "a label missing", text);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    // Readable seeds: a letter names the reader; any other byte picks one.
    switch (data[0]) {
    case 'i': checkInteger(text); break;
    case 'r': checkReal(text); break;
    case 'l': checkList(text, ','); break;
    case 'a': checkIntAxis(text); break;
    case 'g': checkGammaAxis(text); break;
    case 's': checkSettingsFile(text); break;
    default:
        checkInteger(text);
        checkReal(text);
        checkList(text, data[0] % 2 == 0 ? ',' : ':');
        checkIntAxis(text);
        checkGammaAxis(text);
        checkSettingsFile(text);
    }
    return 0;
}
