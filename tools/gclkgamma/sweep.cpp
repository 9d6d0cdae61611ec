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
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "files/careful_file.h"
#include "pipeline/compute.h"
#include "shell/report.h"
#include "shell/settings_csv.h"
#include "shell/sweep_rows.h"
#include "shell/table_figures.h"

namespace gclkgamma::tool {

using shell::SweepSetting;

namespace {

using Clock = std::chrono::steady_clock;

// Settings per unit of work: large enough that taking the lock is rare,
// small enough that rows leave memory soon after they are computed.
constexpr std::size_t kChunk = 256;
constexpr std::size_t kChunkLabelBytes = std::size_t{1} << 20;

void fail(const std::string &message) { files::writeAllTo(STDERR_FILENO, "gclkgamma: " + message + "\n"); }

// ---------------------------------------------------------------------------
// The settings file

// The settings file, "-" for standard input.  A regular file is read twice:
// once to check every row (a bad row stops the sweep before anything is
// written), once while computing.  Standard input, a pipe or any other
// stream is read once, as it comes: a bad row then stops the sweep where it
// is found (with -o FILE nothing is written).  No more than one row of text
// is held either way (kMaxSettingsLine).
class SettingsFile {
public:
    // Opens the file and reads its header (and for a regular file checks
    // every row); a message naming the line on failure.  `rows` is the
    // number of settings, when it is known before the sweep.
    std::string open(const std::filesystem::path &path, std::optional<uint64_t> &rows) {
        name_ = path == "-" ? std::string("standard input") : path.string();
        rows.reset();
        std::istream *in = &std::cin;
        if (path != "-") {
            std::error_code ec;
            const std::filesystem::file_status status = std::filesystem::status(path, ec);
            twice_ = !ec && status.type() == std::filesystem::file_type::regular;
            if (!ec && status.type() == std::filesystem::file_type::directory) {
                return "cannot read the settings file " + name_ + ": it is a directory";
            }
            file_.open(path, std::ios::binary);
            if (!file_) {
                return "cannot read the settings file " + name_ + ": " + std::strerror(errno);
            }
            in = &file_;
        }
        reader_.emplace(*in);
        if (std::string problem = readHeader(); !problem.empty()) {
            return problem;
        }
        if (!twice_) {
            return {};
        }
        uint64_t count = 0;
        SweepSetting row;
        while (reader_->next(fields_)) {
            if (std::string problem = shell::parseSettingsRow(fields_, columns_, row);
                !problem.empty()) {
                return fmt::format("{} line {}: {}", name_, reader_->line(), problem);
            }
            ++count;
        }
        if (std::string problem = readProblem(); !problem.empty()) {
            return problem;
        }
        rows = count;
        // Again from the start, for the sweep.
        file_.clear();
        file_.seekg(0);
        reader_.emplace(file_);
        return readHeader();
    }

    bool doubleFre() const { return columns_.doubleFre; }
    const std::vector<std::string> &labelNames() const { return columns_.labelNames; }

    // The next setting; false at the end, and after a problem, which
    // `problem` then names.
    bool next(SweepSetting &setting, std::string &problem) {
        if (!reader_->next(fields_)) {
            problem = readProblem();
            if (!problem.empty() && twice_) {
                problem += " (the file changed during the sweep)";
            }
            return false;
        }
        if (std::string error = shell::parseSettingsRow(fields_, columns_, setting);
            !error.empty()) {
            problem = fmt::format("{} line {}: {}{}", name_, reader_->line(), error,
                                  twice_ ? " (the file changed during the sweep)" : "");
            return false;
        }
        return true;
    }

private:
    std::string readHeader() {
        if (!reader_->next(fields_)) {
            std::string problem = readProblem();
            return problem.empty() ? name_ + " has no header row" : problem;
        }
        if (std::string problem = shell::parseSettingsHeader(fields_, columns_); !problem.empty()) {
            return fmt::format("{} line {}: {}", name_, reader_->line(), problem);
        }
        return {};
    }

    // Why the reader stopped before the end, if it did.
    std::string readProblem() const {
        if (!reader_->problem().empty()) {
            return fmt::format("{} line {}: {}", name_, reader_->line(), reader_->problem());
        }
        if (file_.bad() || (!file_.is_open() && std::cin.bad())) {
            return "cannot read the settings file " + name_ + ": " + std::strerror(errno);
        }
        return {};
    }

    std::string name_;
    bool twice_ = false;
    std::ifstream file_;
    std::optional<shell::CsvReader> reader_;
    shell::SettingsColumns columns_;
    std::vector<std::string> fields_;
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
        s.setDoubleFre(first);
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
    SweepFormat format = SweepFormat::kCsv;
    bool keepRejected = false;
    // The columns: double_fre after gclk, and a settings file's label
    // columns first in every row.
    shell::SweepLayout layout = {};
};

std::string header(const RowFormat &f) { return shell::sweepHeader(f.layout); }

std::string footer(const RowFormat &f, bool anyRow) {
    return shell::sweepFooter(f.layout, anyRow);
}

// Appends one row.  JSON rows are separated by the writer (",\n").
void appendRow(const RowFormat &f, const SweepSetting &s, int32_t code, const Tables &t,
               std::string &out) {
    const bool figures = code == 0 && !t.result.empty();
    const TableFigures fig = figures ? analyzeTable(t.result) : TableFigures{};
    const shell::SweepVerdict verdict{code, t.realGrayLevel, t.grayLevelBit};
    shell::appendSweepRow(f.layout, s, verdict, figures ? &fig : nullptr, out);
}

// A computed chunk of rows, waiting for its turn to be written.
struct Chunk {
    std::string text;  // the rows, JSON rows separated by ",\n" but not ended
    uint64_t rows = 0;
    uint64_t written = 0;
    uint64_t rejected = 0;
};

}  // namespace

std::string progressLine(std::optional<uint64_t> total, uint64_t done, double elapsed) {
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0.0;
    if (!total) {
        return fmt::format("\r{} rows, {:.0f} rows/s ", done, rate);
    }
    const double left = rate > 0 ? static_cast<double>(*total - std::min(done, *total)) / rate : 0.0;
    constexpr int kBar = 30;
    const int filled = *total == 0
                           ? kBar
                           : static_cast<int>(kBar * static_cast<double>(std::min(done, *total)) /
                                              static_cast<double>(*total));
    return fmt::format("\r[{:#<{}}{:.<{}}] {}/{} rows, {:.0f} rows/s, {:.0f} s left ", "", filled,
                       "", kBar - filled, done, *total, rate, left);
}

namespace {

// The progress line on stderr when it is a terminal, once the sweep has run
// for a second: rows done, rows per second and, when the number of settings
// is known, a bar and the time left (a settings file read from a pipe shows
// the count alone).
class Progress {
public:
    explicit Progress(std::optional<uint64_t> total)
        : total_(total), enabled_(::isatty(STDERR_FILENO) == 1) {}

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
        files::writeAllTo(STDERR_FILENO, progressLine(total_, done, elapsed));
        shown_ = true;
    }

    void finish() {
        if (shown_) {
            files::writeAllTo(STDERR_FILENO, "\r\033[K");
        }
    }

private:
    std::optional<uint64_t> total_;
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
            // Labels may be long: a chunk holds at most about one
            // kChunkLabelBytes of them.
            std::size_t labelBytes = 0;
            bool more = true;
            while (settings.size() < kChunk && labelBytes < kChunkLabelBytes &&
                   (more = file_->next(setting, problem))) {
                for (const std::string &label : setting.labels) {
                    labelBytes += label.size();
                }
                settings.push_back(std::move(setting));
            }
            if (!problem.empty()) {
                problem_ = problem;
                abandoned_ = true;
                ready_.notify_all();
                space_.notify_all();
                return false;
            }
            exhausted_ = !more;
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
            const int32_t code = computeTables(s.core(), tables);
            if (code != 0 && !format.keepRejected) {
                ++chunk.rejected;
                continue;
            }
            if (format.format == SweepFormat::kJson && chunk.written != 0) {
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
    std::optional<uint64_t> total;
    RowFormat format{options.format, options.keepRejected,
                     shell::SweepLayout{options.format == SweepFormat::kJson, options.doubleFre}};
    if (options.settingsFile) {
        if (const std::string problem = file.open(*options.settingsFile, total); !problem.empty()) {
            fail(problem);
            return kExitFailed;
        }
        format.layout.doubleFre = file.doubleFre();
        format.layout.labelNames = file.labelNames();
    } else {
        total = gridSize(options);
    }

    Sink sink(options.output);
    if (auto error = sink.open()) {
        fail(*error);
        return kExitFailed;
    }
    const std::size_t workers = std::max(1u, options.jobs);
    Scheduler scheduler(options, options.settingsFile ? &file : nullptr, total.value_or(0),
                        4 * workers);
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
        if (format.format == SweepFormat::kJson && written != 0 && chunk.written != 0) {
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
