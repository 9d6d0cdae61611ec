/*
 * Turns the text of a settings file into SweepSetting values, and quotes fields for CSV that is
 * written out again. CsvReader takes bytes straight from the stream's buffer, gathers one record
 * in raw_ and has splitRecord cut it into fields. The first record belongs to parseSettingsHeader;
 * the SettingsColumns it fills tell parseSettingsRow what the field at the same index means, so
 * the header has to be parsed before any row. Failures travel as message strings, an empty one
 * meaning success, and a problem in the reader is kept and ends its reading for good.
 */
#include "shell/settings_csv.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "shell/double_fre.h"
#include "shell/number_text.h"

namespace gclkgamma::shell {
namespace {

// Negative, while get() and peek() widen bytes through unsigned char: a 0xFF byte arrives as 255
// and cannot pass for the end.
constexpr int kEnd = std::char_traits<char>::eof();


// Splits one record (without its line end) into fields: blanks around a
// field are dropped, a quoted field is taken between its quotes with ""
// for a quote, and only blanks may follow its closing quote.
std::string splitRecord(std::string_view raw, std::vector<std::string> &fields) {
    fields.clear();
    std::size_t i = 0;
    const std::size_t n = raw.size();
    // One pass per field. A comma always leads to another pass, so "a,b," gives three fields, the
    // last one empty, and an empty record gives one empty field.
    for (;;) {
        while (i < n && isBlank(raw[i])) {
            ++i;
        }
        std::string value;
        if (i < n && raw[i] == '"') {
            ++i;
            for (;;) {
                if (i >= n) {
                    return "field " + std::to_string(fields.size() + 1) +
                           ": a quote is opened and never closed";
                }
                if (raw[i] == '"') {
                    // A doubled quote stands for one and keeps the field open: "a""b" in quotes
                    // reads as a"b, while a single quote closes the field.
                    if (i + 1 < n && raw[i + 1] == '"') {
                        value += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += raw[i++];
            }
            while (i < n && isBlank(raw[i])) {
                ++i;
            }
            if (i < n && raw[i] != ',') {
                return "field " + std::to_string(fields.size() + 1) +
                       ": text follows its closing quote (write a quote inside quotes as \"\")";
            }
        } else {
            // Without a further comma find() gives npos, and min() turns that into the end of the
            // record, so that the last field needs no case of its own.
            const std::size_t comma = std::min(raw.find(',', i), n);
            value = std::string(trimBlanks(raw.substr(i, comma - i)));
            i = comma;
        }
        fields.push_back(std::move(value));
        if (i >= n) {
            return {};
        }
        ++i;  // the comma
    }
}

// "frame_fre", "Frame-Fre", "--frame-fre" all name frame-fre.
std::string columnKey(const std::string &name) {
    std::string key;
    for (const char c : name) {
        key += c == '_' ? '-' : static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
    }
    // Underscores are already dashes here, so "__gamma" loses its prefix just as "--gamma" does.
    // Only ASCII letters were lowered; the bytes of a UTF-8 label stay as they are.
    if (key.starts_with("--")) {
        key.erase(0, 2);
    }
    return key;
}

using Kind = SettingsColumns::Kind;

const char *kindName(Kind kind) {
    switch (kind) {
    case Kind::kGclk: return "gclk";
    case Kind::kDoubleFre: return "double-fre";
    case Kind::kFrameFre: return "frame-fre";
    case Kind::kRefreshFre: return "refresh-fre";
    case Kind::kGamma: return "gamma";
    case Kind::kMergeBit: return "merge-bit";
    case Kind::kDelta: return "delta";
    case Kind::kLabel: return "label";
    case Kind::kResult: return "result";
    }
    return "";
}

}  // namespace

// Keeps only the stream's buffer, which must outlive the reader; the stream's own state flags are
// neither tested nor set. A stream without a buffer reads as an empty text.
CsvReader::CsvReader(std::istream &in, std::size_t maxRecord)
    : in_(in.rdbuf()), maxRecord_(maxRecord) {}

// Does not look for a byte-order mark, so it may run only after a first get(), as in readRecord.
int CsvReader::peek() {
    if (pendingAt_ < pending_.size()) {
        return static_cast<unsigned char>(pending_[pendingAt_]);
    }
    return in_ == nullptr ? kEnd : in_->sgetc();
}

int CsvReader::get() {
    if (!started_) {
        started_ = true;
        // A UTF-8 byte-order mark (Excel's "CSV UTF-8") is no part of the
        // first field; other bytes that start like one are.
        if (in_ != nullptr && in_->sgetc() == 0xEF) {
            std::array<char, 3> mark{};
            // These bytes leave the buffer for good. Unless they are the full mark they go to
            // pending_, which get() and peek() drain before the buffer; a text of the single byte
            // EF puts one byte there.
            const std::streamsize got = in_->sgetn(mark.data(), 3);
            if (got != 3 || mark[1] != '\xBB' || mark[2] != '\xBF') {
                pending_.assign(mark.data(), static_cast<std::size_t>(got));
            }
        }
    }
    if (pendingAt_ < pending_.size()) {
        return static_cast<unsigned char>(pending_[pendingAt_++]);
    }
    return in_ == nullptr ? kEnd : in_->sbumpc();
}

// Reads one record's bytes into raw_: up to a line end outside quotes (LF,
// CRLF or a lone CR), or the end of the text.  False at the end, with no
// byte read, and when the record exceeds maxRecord_ (problem_ says so).
bool CsvReader::readRecord() {
    raw_.clear();
    recordLine_ = line_;
    bool quoted = false;
    bool any = false;
    for (;;) {
        const int c = get();
        // A last record without a line end still counts, since `any` is true by then. A quote
        // still open here is left for splitRecord to report.
        if (c == kEnd) {
            ended_ = true;
            return any;
        }
        any = true;
        if (c == '\n' || c == '\r') {
            const bool crlf = c == '\r' && peek() == '\n';
            if (crlf) {
                get();
            }
            ++line_;
            if (!quoted) {
                return true;
            }
            raw_ += crlf ? "\r\n" : std::string(1, static_cast<char>(c));
        } else {
            // A doubled quote flips the state twice and so leaves it unchanged, which spares this
            // loop any look ahead.
            quoted = c == '"' ? !quoted : quoted;
            raw_ += static_cast<char>(c);
        }
        // Tested after every append, so raw_ never grows more than two bytes past the limit.
        if (raw_.size() > maxRecord_) {
            problem_ = "the row is longer than " + std::to_string(maxRecord_) +
                       " bytes, the longest a settings row may be";
            return false;
        }
    }
}

bool CsvReader::next(std::vector<std::string> &fields) {
    while (problem_.empty() && !ended_) {
        if (!readRecord()) {
            return false;
        }
        // Trimmed for this test only; splitRecord gets the whole record. A first field written as
        // "#1" in quotes starts with the quote, so its row is not taken for a comment.
        const std::string_view text = trimBlanks(raw_);
        if (text.empty() || text.front() == '#') {
            continue;
        }
        problem_ = splitRecord(raw_, fields);
        return problem_.empty();
    }
    return false;
}

std::string parseSettingsHeader(const std::vector<std::string> &fields, SettingsColumns &columns) {
    // Keys are spelled as columnKey returns them, with dashes, so the underscored names that a
    // sweep writes in its own header are found too.
    static const std::map<std::string, Kind> kKinds{
        {"gclk", Kind::kGclk},
        {"double-fre", Kind::kDoubleFre},
        {"frame-fre", Kind::kFrameFre},
        {"refresh-fre", Kind::kRefreshFre},
        {"gamma", Kind::kGamma},
        {"merge-bit", Kind::kMergeBit},
        {"delta", Kind::kDelta},
        // The sweep's own results: recomputed, never read.
        {"code", Kind::kResult},
        {"real-gray-level", Kind::kResult},
        {"gray-level-bit", Kind::kResult},
        {"distinct-levels", Kind::kResult},
        {"smallest-step", Kind::kResult},
        {"largest-step", Kind::kResult},
        {"first-above-zero", Kind::kResult},
        {"falls", Kind::kResult},
        {"out-of-range", Kind::kResult}};
    columns = SettingsColumns{};
    std::vector<std::string> keys;
    for (const std::string &name : fields) {
        if (name.empty()) {
            return "the header row has an empty column name (column " +
                   std::to_string(keys.size() + 1) + ")";
        }
        // Duplicates are judged by key, not by spelling: "Frame_Fre" and "--frame-fre" clash, and
        // so do the labels "Panel" and "panel".
        const std::string key = columnKey(name);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
            return "the header names the column '" + name + "' twice";
        }
        keys.push_back(key);
        const auto found = kKinds.find(key);
        // A name outside the map is a label, so a column spelled "gama" is carried through and its
        // rows keep the default gamma of 3.
        const Kind kind = found == kKinds.end() ? Kind::kLabel : found->second;
        columns.kinds.push_back(kind);
        if (kind == Kind::kLabel) {
            columns.labelNames.push_back(name);
        }
    }
    const auto has = [&](Kind kind) {
        return std::find(columns.kinds.begin(), columns.kinds.end(), kind) != columns.kinds.end();
    };
    if (!has(Kind::kGclk) && !has(Kind::kDoubleFre)) {
        return "the header names no gclk (or double-fre) column";
    }
    if (!has(Kind::kFrameFre)) {
        return "the header names no frame-fre column";
    }
    if (!has(Kind::kRefreshFre)) {
        return "the header names no refresh-fre column";
    }
    columns.doubleFre = has(Kind::kDoubleFre);
    return {};
}

std::string parseSettingsRow(const std::vector<std::string> &fields, const SettingsColumns &columns,
                             SweepSetting &row) {
    // The loop below reads columns.kinds with the field's index, so the counts must agree first.
    if (fields.size() != columns.kinds.size()) {
        return std::to_string(fields.size()) + " fields where the header names " +
               std::to_string(columns.kinds.size());
    }
    row = SweepSetting{};
    // Held aside because the two columns may come in either order and setDoubleFre writes
    // row.gclk; they are compared once the whole row is read.
    std::optional<int32_t> gclk;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const Kind kind = columns.kinds[k];
        const std::string &field = fields[k];
        if (kind == Kind::kLabel) {
            row.labels.push_back(field);
            continue;
        }
        // Skipped unparsed, so the empty figures of a rejected setting do not stop its row from
        // being run again.
        if (kind == Kind::kResult) {
            continue;
        }
        if (kind == Kind::kGamma) {
            const std::optional<float> value = parseSingle(field);
            if (!value) {
                return "gamma: '" + field + "' is not a number";
            }
            row.gamma = *value;
            continue;
        }
        const Int32Text read = readInt32(field);
        if (!read.value) {
            const bool hertz = kind == Kind::kFrameFre || kind == Kind::kRefreshFre;
            return std::string(kindName(kind)) + ": " + read.error +
                   (hertz ? wholeHertzHint(field) : std::string{});
        }
        const int32_t value = *read.value;
        switch (kind) {
        case Kind::kGclk: gclk = value; break;
        case Kind::kDoubleFre:
            if (!isDoubleFreMultiple(value)) {
                return "double-fre: " + std::to_string(value) + " is not one of " + kDoubleFreList;
            }
            row.setDoubleFre(value);
            break;
        case Kind::kFrameFre: row.frameFre = value; break;
        case Kind::kRefreshFre: row.refreshFre = value; break;
        case Kind::kMergeBit: row.mergeBit = value; break;
        case Kind::kDelta: row.delta = value; break;
        default: break;
        }
    }
    if (row.doubleFre) {
        // The sweep's own rows name both, and agree.
        if (gclk && *gclk != row.gclk) {
            return "gclk " + std::to_string(*gclk) + " is not the GCLK of double-fre " +
                   std::to_string(*row.doubleFre) + " (" + std::to_string(row.gclk) +
                   "); give one of them";
        }
    } else {
        // Columns from a successful parseSettingsHeader hold a gclk column when they hold no
        // double-fre one, so the 0 serves only columns built some other way.
        row.gclk = gclk.value_or(0);
    }
    return {};
}

std::string csvField(const std::string &text) {
    // Quotes whatever the reader would alter or split, so that the text comes back unchanged. The
    // test for an empty text must come first, as front() and back() are undefined on one.
    const bool plain =
        text.find_first_of(",\"\r\n") == std::string::npos &&
        (text.empty() || (!isBlank(text.front()) && !isBlank(text.back()) && text.front() != '#'));
    if (plain) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

}  // namespace gclkgamma::shell
