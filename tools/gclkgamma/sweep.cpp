#include "sweep.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "files/careful_file.h"
#include "pipeline/compute.h"
#include "pipeline/validation.h"
#include "report/report.h"
#include "report/sweep_rows.h"
#include "report/table_figures.h"

namespace gclkgamma::tool {
namespace {

using Clock = std::chrono::steady_clock;

// Settings per unit of work: large enough that taking the lock is rare,
// small enough that rows leave memory soon after they are computed.
constexpr std::size_t kChunk = 256;

void fail(const std::string &message) { files::writeAllTo(STDERR_FILENO, "gclkgamma: " + message + "\n"); }

std::string lowerCase(std::string text) {
    for (char &c : text) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return text;
}

std::string trimmed(const std::string &text) {
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::vector<std::string> fieldsOf(const std::string &line) {
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = line.find(',', begin);
        fields.push_back(trimmed(line.substr(begin, end == std::string::npos ? end : end - begin)));
        if (end == std::string::npos) {
            return fields;
        }
        begin = end + 1;
    }
}

bool skipped(const std::string &line) {
    const std::string text = trimmed(line);
    return text.empty() || text.front() == '#';
}

// ---------------------------------------------------------------------------
// The settings file

enum class Column { Gclk, DoubleFre, FrameFre, RefreshFre, Gamma, MergeBit, Delta };

struct FileLayout {
    std::vector<Column> columns;
    bool doubleFre = false;
};

// Reads the header row; a message on failure.
std::string parseHeader(const std::string &line, FileLayout &layout) {
    static const std::map<std::string, Column> kNames{
        {"gclk", Column::Gclk},         {"double-fre", Column::DoubleFre},
        {"frame-fre", Column::FrameFre}, {"refresh-fre", Column::RefreshFre},
        {"gamma", Column::Gamma},       {"merge-bit", Column::MergeBit},
        {"delta", Column::Delta}};
    std::vector<bool> seen(kNames.size(), false);
    for (std::string name : fieldsOf(line)) {
        const std::string given = name;
        name = lowerCase(name);
        if (name.rfind("--", 0) == 0) {
            name.erase(0, 2);
        }
        std::replace(name.begin(), name.end(), '_', '-');
        const auto found = kNames.find(name);
        if (found == kNames.end()) {
            return "the header names an unknown column '" + given +
                   "' (columns: gclk or double-fre, frame-fre, refresh-fre, gamma, merge-bit, "
                   "delta)";
        }
        const auto index = static_cast<std::size_t>(found->second);
        if (seen[index]) {
            return "the header names the column '" + given + "' twice";
        }
        seen[index] = true;
        layout.columns.push_back(found->second);
    }
    const auto has = [&](Column c) { return seen[static_cast<std::size_t>(c)]; };
    if (has(Column::Gclk) && has(Column::DoubleFre)) {
        return "the header names both gclk and double-fre; give one";
    }
    if (!has(Column::Gclk) && !has(Column::DoubleFre)) {
        return "the header names no gclk (or double-fre) column";
    }
    if (!has(Column::FrameFre)) {
        return "the header names no frame-fre column";
    }
    if (!has(Column::RefreshFre)) {
        return "the header names no refresh-fre column";
    }
    layout.doubleFre = has(Column::DoubleFre);
    return {};
}

const char *columnName(Column column) {
    static constexpr std::array<const char *, 7> kNames{
        "gclk", "double-fre", "frame-fre", "refresh-fre", "gamma", "merge-bit", "delta"};
    return kNames[static_cast<std::size_t>(column)];
}

// Reads one data row; a message on failure.
std::string parseRow(const std::string &line, const FileLayout &layout, SweepSetting &setting) {
    const std::vector<std::string> fields = fieldsOf(line);
    if (fields.size() != layout.columns.size()) {
        return fmt::format("{} fields where the header names {}", fields.size(),
                           layout.columns.size());
    }
    setting = SweepSetting{};
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const Column column = layout.columns[k];
        if (column == Column::Gamma) {
            const std::optional<float> value = parseSingle(fields[k]);
            if (!value) {
                return "gamma: '" + fields[k] + "' is not a number";
            }
            setting.gamma = *value;
            continue;
        }
        const Int32Parse parsed = parseInt32(fields[k]);
        if (!parsed.value) {
            return std::string(columnName(column)) + ": " + parsed.error;
        }
        const int32_t value = *parsed.value;
        switch (column) {
        case Column::Gclk: setting.gclk = value; break;
        case Column::DoubleFre:
            if (value != 1 && value != 2 && value != 4 && value != 8) {
                return fmt::format("double-fre: {} is not one of 1, 2, 4, 8", value);
            }
            setting.doubleFre = value;
            setting.gclk = gclkFromDoubleFre(value, 0);
            break;
        case Column::FrameFre: setting.frameFre = value; break;
        case Column::RefreshFre: setting.refreshFre = value; break;
        case Column::MergeBit: setting.mergeBit = value; break;
        case Column::Delta: setting.delta = value; break;
        case Column::Gamma: break;
        }
    }
    return {};
}

// The settings file, opened for reading its rows after the header.
class SettingsFile {
public:
    // Opens and checks the whole file; a message naming the line on failure.
    std::string open(const std::filesystem::path &path, uint64_t &rows) {
        path_ = path;
        // Read twice, so it must be a file that gives the same rows again
        // (not a pipe).
        std::error_code ec;
        const std::filesystem::file_status status = std::filesystem::status(path, ec);
        if (!ec && status.type() != std::filesystem::file_type::regular) {
            return "the settings file " + path.string() +
                   " is not a regular file (it is read twice: once to check every row, once "
                   "to compute)";
        }
        std::ifstream in(path);
        if (!in) {
            return "cannot read the settings file " + path.string() + ": " +
                   std::strerror(errno);
        }
        std::string line;
        uint64_t number = 0;
        bool header = false;
        rows = 0;
        while (std::getline(in, line)) {
            ++number;
            if (skipped(line)) {
                continue;
            }
            const std::string problem = header ? parseRow(line, layout_, scratch_)
                                               : parseHeader(line, layout_);
            if (!problem.empty()) {
                return fmt::format("{} line {}: {}", path.string(), number, problem);
            }
            rows += header ? 1 : 0;
            header = true;
        }
        if (in.bad()) {
            return "cannot read the settings file " + path.string() + ": " + std::strerror(errno);
        }
        if (!header) {
            return path.string() + " has no header row";
        }
        in_.open(path);
        if (!in_) {
            return "cannot read the settings file " + path.string() + ": " + std::strerror(errno);
        }
        headerRead_ = false;
        return {};
    }

    bool doubleFre() const { return layout_.doubleFre; }

    // The next setting; false at the end.  `problem` is set when the file
    // changed since it was checked.
    bool next(SweepSetting &setting, std::string &problem) {
        std::string line;
        while (std::getline(in_, line)) {
            ++line_;
            if (skipped(line)) {
                continue;
            }
            if (!headerRead_) {
                headerRead_ = true;
                continue;
            }
            if (std::string error = parseRow(line, layout_, setting); !error.empty()) {
                problem = fmt::format("{} line {}: {} (the file changed during the sweep)",
                                      path_.string(), line_, error);
                return false;
            }
            return true;
        }
        return false;
    }

private:
    std::filesystem::path path_;
    FileLayout layout_;
    SweepSetting scratch_;
    std::ifstream in_;
    uint64_t line_ = 0;
    bool headerRead_ = false;
};

// ---------------------------------------------------------------------------
// The grid

// The grid's setting number `index`, GCLK outermost and delta innermost.
SweepSetting gridSetting(const SweepOptions &o, uint64_t index) {
    SweepSetting s;
    const uint64_t delta = index % o.delta.size();
    index /= o.delta.size();
    const uint64_t merge = index % o.mergeBit.size();
    index /= o.mergeBit.size();
    const uint64_t gamma = index % o.gamma.size();
    index /= o.gamma.size();
    const uint64_t refresh = index % o.refreshFre.size();
    index /= o.refreshFre.size();
    const uint64_t frame = index % o.frameFre.size();
    index /= o.frameFre.size();
    const int32_t first = o.gclk.at(index);
    if (o.doubleFre) {
        s.doubleFre = first;
        s.gclk = gclkFromDoubleFre(first, 0);
    } else {
        s.gclk = first;
    }
    s.frameFre = o.frameFre.at(frame);
    s.refreshFre = o.refreshFre.at(refresh);
    s.gamma = parseSingle(o.gamma.at(gamma)).value_or(3.0f);
    s.mergeBit = o.mergeBit.at(merge);
    s.delta = o.delta.at(delta);
    return s;
}

uint64_t gridSize(const SweepOptions &o) {
    return o.gclk.size() * o.frameFre.size() * o.refreshFre.size() * o.gamma.size() *
           o.mergeBit.size() * o.delta.size();
}

// ---------------------------------------------------------------------------
// The rows

struct RowFormat {
    SweepFormat format = SweepFormat::Csv;
    bool doubleFre = false;  // a double_fre column after gclk
    bool keepRejected = false;
};

report::SweepLayout layoutOf(const RowFormat &f) {
    return report::SweepLayout{f.format == SweepFormat::Json, f.doubleFre};
}

std::string header(const RowFormat &f) { return report::sweepHeader(layoutOf(f)); }

std::string footer(const RowFormat &f, bool anyRow) {
    return report::sweepFooter(layoutOf(f), anyRow);
}

// Appends one row.  JSON rows are separated by the writer (",\n").
void appendRow(const RowFormat &f, const SweepSetting &s, int32_t code, const Tables &t,
               std::string &out) {
    const bool figures = code == 0 && !t.result.empty();
    const TableFigures fig = figures ? analyzeTable(t.result) : TableFigures{};
    const report::SweepRow row{s.gclk,     s.doubleFre, s.frameFre,      s.refreshFre,
                               s.gamma,    s.mergeBit,  s.delta,         code,
                               t.realGrayLevel, t.grayLevelBit};
    report::appendSweepRow(layoutOf(f), row, figures ? &fig : nullptr, out);
}

// A computed chunk of rows, waiting for its turn to be written.
struct Chunk {
    std::string text;  // the rows, JSON rows separated by ",\n" but not ended
    uint64_t rows = 0;
    uint64_t written = 0;
    uint64_t rejected = 0;
};

// The progress line on stderr when it is a terminal, once the sweep has run
// for a second: rows done, rows per second, time left.
class Progress {
public:
    explicit Progress(uint64_t total) : total_(total), enabled_(::isatty(STDERR_FILENO) == 1) {}

    void update(uint64_t done) {
        if (!enabled_) {
            return;
        }
        const Clock::time_point now = Clock::now();
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        if (elapsed < 1.0 || now - last_ < std::chrono::milliseconds(100)) {
            return;
        }
        last_ = now;
        const double rate = static_cast<double>(done) / elapsed;
        const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0.0;
        constexpr int kBar = 30;
        const int filled =
            total_ == 0 ? kBar : static_cast<int>(kBar * static_cast<double>(done) / total_);
        files::writeAllTo(STDERR_FILENO, fmt::format("\r[{:#<{}}{:.<{}}] {}/{} rows, {:.0f} rows/s, {:.0f} s left ",
                                "", filled, "", kBar - filled, done, total_, rate, left));
        shown_ = true;
    }

    void finish() {
        if (shown_) {
            files::writeAllTo(STDERR_FILENO, "\r\033[K");
        }
    }

private:
    uint64_t total_;
    bool enabled_;
    bool shown_ = false;
    Clock::time_point start_ = Clock::now();
    Clock::time_point last_ = start_;
};

// Hands out chunks of settings to the workers and collects their rows, so
// that the writer takes them in order and at most `window` chunks are held.
class Scheduler {
public:
    Scheduler(const SweepOptions &options, SettingsFile *file, uint64_t total, std::size_t window)
        : options_(options), file_(file), total_(total), window_(window) {}

    // The next chunk's settings; false when there are none left or the sweep
    // is abandoned.
    bool take(uint64_t &id, std::vector<SweepSetting> &settings) {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [&] { return abandoned_ || next_ - writing_ < window_; });
        if (abandoned_ || exhausted_) {
            return false;
        }
        settings.clear();
        if (file_ != nullptr) {
            SweepSetting setting;
            std::string problem;
            while (settings.size() < kChunk && file_->next(setting, problem)) {
                settings.push_back(setting);
            }
            if (!problem.empty()) {
                problem_ = problem;
                abandoned_ = true;
                ready_.notify_all();
                space_.notify_all();
                return false;
            }
            exhausted_ = settings.size() < kChunk;
        } else {
            for (; settings.size() < kChunk && position_ < total_; ++position_) {
                settings.push_back(gridSetting(options_, position_));
            }
            exhausted_ = position_ >= total_;
        }
        if (settings.empty()) {
            return false;
        }
        id = next_++;
        return true;
    }

    void deliver(uint64_t id, Chunk chunk) {
        std::lock_guard lock(mutex_);
        done_.emplace(id, std::move(chunk));
        ready_.notify_all();
    }

    // A worker has stopped taking chunks.
    void retire() {
        std::lock_guard lock(mutex_);
        ++retired_;
        ready_.notify_all();
    }

    // The next chunk in order; false when all are written (or abandoned).
    bool collect(Chunk &chunk, std::size_t workers) {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [&] {
            return abandoned_ || done_.count(writing_) != 0 ||
                   (retired_ == workers && writing_ >= next_);
        });
        const auto found = done_.find(writing_);
        if (abandoned_ || found == done_.end()) {
            return false;
        }
        chunk = std::move(found->second);
        done_.erase(found);
        ++writing_;
        space_.notify_all();
        return true;
    }

    void abandon() {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
        ready_.notify_all();
        space_.notify_all();
    }

    std::string problem() {
        std::lock_guard lock(mutex_);
        return problem_;
    }

private:
    const SweepOptions &options_;
    SettingsFile *file_;
    uint64_t total_;
    std::size_t window_;
    std::mutex mutex_;
    std::condition_variable space_;
    std::condition_variable ready_;
    std::map<uint64_t, Chunk> done_;
    uint64_t position_ = 0;  // next grid index
    uint64_t next_ = 0;      // next chunk id to hand out
    uint64_t writing_ = 0;   // next chunk id to write
    std::size_t retired_ = 0;
    bool exhausted_ = false;
    bool abandoned_ = false;
    std::string problem_;
};

void work(Scheduler &scheduler, const RowFormat &format) {
    Tables tables;
    std::vector<SweepSetting> settings;
    uint64_t id = 0;
    while (scheduler.take(id, settings)) {
        Chunk chunk;
        chunk.rows = settings.size();
        for (const SweepSetting &s : settings) {
            const Settings core{s.gclk, s.frameFre, s.refreshFre, s.gamma, s.mergeBit, s.delta};
            const int32_t code = computeTables(core, tables);
            if (code != 0 && !format.keepRejected) {
                ++chunk.rejected;
                continue;
            }
            if (format.format == SweepFormat::Json && chunk.written != 0) {
                chunk.text += ",\n";
            }
            appendRow(format, s, code, tables, chunk.text);
            ++chunk.written;
        }
        scheduler.deliver(id, std::move(chunk));
    }
    scheduler.retire();
}

// Where the rows go: a file (all at once at the end) or standard output.
class Sink {
public:
    explicit Sink(const Destination &destination) : destination_(destination) {}

    std::optional<std::string> open() {
        return destination_.file ? file_.open(*destination_.file) : std::nullopt;
    }
    std::optional<std::string> write(std::string_view bytes) {
        if (destination_.file) {
            return file_.write(bytes);
        }
        if (!files::writeAllTo(STDOUT_FILENO, bytes)) {
            return std::string("cannot write to standard output: ") + std::strerror(errno);
        }
        return std::nullopt;
    }
    std::optional<std::string> finish() {
        return destination_.file ? file_.finish() : std::nullopt;
    }

private:
    const Destination &destination_;
    files::StreamingFile file_;
};

}  // namespace

int runSweep(const SweepOptions &options) {
    SettingsFile file;
    uint64_t total = 0;
    RowFormat format{options.format, options.doubleFre, options.keepRejected};
    if (options.settingsFile) {
        if (const std::string problem = file.open(*options.settingsFile, total); !problem.empty()) {
            fail(problem);
            return kExitFailed;
        }
        format.doubleFre = file.doubleFre();
    } else {
        total = gridSize(options);
    }

    Sink sink(options.output);
    if (auto error = sink.open()) {
        fail(*error);
        return kExitFailed;
    }
    const std::size_t workers = std::max(1u, options.jobs);
    Scheduler scheduler(options, options.settingsFile ? &file : nullptr, total, 4 * workers);
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::size_t k = 0; k < workers; ++k) {
        threads.emplace_back(work, std::ref(scheduler), std::cref(format));
    }

    Progress progress(total);
    std::optional<std::string> error = sink.write(header(format));
    uint64_t done = 0;
    uint64_t written = 0;
    uint64_t rejected = 0;
    Chunk chunk;
    while (!error && scheduler.collect(chunk, workers)) {
        if (format.format == SweepFormat::Json && written != 0 && chunk.written != 0) {
            error = sink.write(",\n");
        }
        if (!error) {
            error = sink.write(chunk.text);
        }
        done += chunk.rows;
        written += chunk.written;
        rejected += chunk.rejected;
        progress.update(done);
    }
    if (error) {
        scheduler.abandon();
    }
    for (std::thread &thread : threads) {
        thread.join();
    }
    progress.finish();
    if (!error) {
        if (std::string problem = scheduler.problem(); !problem.empty()) {
            error = problem;
        }
    }
    if (!error) {
        error = sink.write(footer(format, written != 0));
    }
    if (!error) {
        error = sink.finish();
    }
    if (error) {
        fail(*error);
        return kExitFailed;
    }
    if (rejected != 0) {
        fail(fmt::format("sweep: {} of {} settings rejected by the library and left out "
                         "(--keep-rejected writes them with their code)",
                         rejected, done));
    }
    return kExitOk;
}

}  // namespace gclkgamma::tool
