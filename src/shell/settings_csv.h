// Settings files as spreadsheets write them: CSV after RFC 4180 (quoted
// fields with "" for a quote, commas and line ends inside quotes, CRLF or LF
// line ends), with an optional UTF-8 byte-order mark, blanks around fields,
// empty lines and '#' comment lines.  One setting per row under a header row
// that names the columns like the sweep's options.  Columns the sweep does
// not know are labels, carried through to its output rows unchanged; the
// result columns of the sweep's own output are recognized and ignored, so
// that a sweep's CSV (filtered, say) can be run again.
//
// A row is read into memory only up to kMaxSettingsLine bytes: a longer one
// is refused with its line number before it is split into fields, so that
// memory stays bounded whatever the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "shell/settings.h"

namespace gclkgamma::shell {

// The longest row of a settings file, in bytes without its line end.
inline constexpr std::size_t kMaxSettingsLine = 65536;

// Reads the records of a CSV text one at a time.
class CsvReader {
public:
    explicit CsvReader(std::istream &in, std::size_t maxRecord = kMaxSettingsLine);

    // The next record's fields, skipping empty lines and lines whose first
    // non-blank character is '#'.  False at the end, and after a problem
    // (problem() says which; nothing more is read then).
    bool next(std::vector<std::string> &fields);

    // The line the last record read (or refused) starts on, from 1.
    uint64_t line() const { return recordLine_; }
    const std::string &problem() const { return problem_; }

private:
    int get();
    int peek();
    bool readRecord();

    std::streambuf *in_;
    std::string pending_;  // bytes read ahead at the start
    std::size_t pendingAt_ = 0;
    std::size_t maxRecord_;
    std::string raw_;
    std::string problem_;
    uint64_t line_ = 1;  // the line the next byte belongs to
    uint64_t recordLine_ = 0;
    bool started_ = false;
    bool ended_ = false;
};

// What the header row says about the columns.
struct SettingsColumns {
    enum class Kind { kGclk, kDoubleFre, kFrameFre, kRefreshFre, kGamma, kMergeBit, kDelta, kLabel, kResult };
    std::vector<Kind> kinds;               // one per column
    std::vector<std::string> labelNames;   // the label columns' names, as written
    bool doubleFre = false;                // a double-fre column gives GCLK
};

// Reads the header row; a message on failure (empty on success).
std::string parseSettingsHeader(const std::vector<std::string> &fields, SettingsColumns &columns);

// Reads one data row; a message on failure (empty on success).
std::string parseSettingsRow(const std::vector<std::string> &fields, const SettingsColumns &columns,
                             SweepSetting &row);

// A field as RFC 4180 writes it: quoted when it holds a comma, a quote, a
// line end, blanks at an end or starts with '#' (which would make a row's
// first field a comment line), else as it stands.
std::string csvField(const std::string &text);

}  // namespace gclkgamma::shell
