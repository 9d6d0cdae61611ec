// gclkgamma._gclkgamma: the native half of the Python module.  It computes
// rows of settings with the pure computation (computeTables) and the figures
// of each result table (analyzeTable), on as many threads as asked and with
// the GIL released, and hands back plain numpy arrays; the checking of
// Python arguments, the result objects and the sweep grid live in the Python
// package above it.
//
// Nothing here prints, keeps state between calls or shares anything between
// threads: every worker has its own Tables, and writes only its
// own rows of the output arrays.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// Only the version macros of the C header are used.
#define GCLKGAMMA_STATIC
#include "gclkgamma.h"
#include "float_env/float_env_guard.h"
#include "pipeline/compute.h"
#include "pipeline/validation.h"
#include "files/careful_file.h"
#include "shell/advice.h"
#include "shell/double_fre.h"
#include "shell/report.h"
#include "shell/sweep_rows.h"
#include "shell/table_figures.h"

namespace py = pybind11;

namespace {

using gclkgamma::Settings;
using gclkgamma::TableFigures;
using gclkgamma::Tables;

constexpr std::size_t kTableSize = 256;
constexpr std::size_t kTableCount = 4;

// Columns of the integer settings array handed in, in this order.
enum SettingColumn : std::size_t { kGclk, kFrameFre, kRefreshFre, kMergeBit, kDelta, kSettingColumns };

// Columns of the figures array handed back.  The names are those of the
// Python result objects; FIGURE_COLUMNS exports them in this order.
enum FigureColumn : std::size_t {
    kCode,
    kRealGrayLevel,
    kGrayLevelBit,
    kStandardEntries,
    kOptimizedEntries,
    kCutoffEntries,
    kEntries,  // of the result table
    kDistinctLevels,
    kMinimum,
    kMaximum,
    kSmallestStep,
    kSmallestStepAt,
    kLargestStep,
    kLargestStepAt,
    kFirstAboveZero,
    kFallCount,
    kFirstFallAt,
    kOutOfRange,
    kFirstOutOfRangeAt,
    kFigureColumns
};

const char *const kFigureNames[kFigureColumns] = {
    "code",           "real_gray_level",  "gray_level_bit", "standard_entries",
    "optimized_entries", "cutoff_entries", "entries",       "distinct_levels",
    "minimum",        "maximum",          "smallest_step",  "smallest_step_at",
    "largest_step",   "largest_step_at",  "first_above_zero", "falls",
    "first_fall_at",  "out_of_range",     "first_out_of_range_at"};

// Where the rows come from and where they go: raw pointers into numpy arrays
// that the caller keeps alive, so the workers need no Python object.
struct Job {
    const int32_t *settings = nullptr;  // rows x kSettingColumns
    const float *gammas = nullptr;      // rows
    int64_t *figures = nullptr;         // rows x kFigureColumns
    int32_t *tables = nullptr;          // rows x kTableCount x kTableSize, or null
    std::size_t rows = 0;
};

void storeTable(const gclkgamma::Table &table, int32_t *out) {
    // 256 entries, or none when the cutoff stage refused; anything else would
    // not fit the fixed row and means the core broke its contract.
    if (table.size() > kTableSize) {
        throw std::logic_error("gclkgamma: a table of " + std::to_string(table.size()) +
                               " entries (at most 256 expected)");
    }
    std::copy(table.begin(), table.end(), out);
    std::fill(out + table.size(), out + kTableSize, 0);
}

void computeRow(const Job &job, std::size_t row, Tables &tables) {
    const int32_t *in = job.settings + row * kSettingColumns;
    Settings settings;
    settings.gclk = in[kGclk];
    settings.frameFre = in[kFrameFre];
    settings.refreshFre = in[kRefreshFre];
    settings.gamma = job.gammas[row];
    settings.mergeBit = in[kMergeBit];
    settings.delta = in[kDelta];

    const int32_t code = gclkgamma::computeTables(settings, tables);
    const TableFigures f = gclkgamma::analyzeTable(tables.result);

    int64_t *out = job.figures + row * kFigureColumns;
    out[kCode] = code;
    out[kRealGrayLevel] = tables.realGrayLevel;
    out[kGrayLevelBit] = tables.grayLevelBit;
    out[kStandardEntries] = static_cast<int64_t>(tables.standard.size());
    out[kOptimizedEntries] = static_cast<int64_t>(tables.optimized.size());
    out[kCutoffEntries] = static_cast<int64_t>(tables.cutoff.size());
    out[kEntries] = f.entries;
    out[kDistinctLevels] = f.distinctLevels;
    out[kMinimum] = f.minimum;
    out[kMaximum] = f.maximum;
    out[kSmallestStep] = f.smallestStep;
    out[kSmallestStepAt] = f.smallestStepAt;
    out[kLargestStep] = f.largestStep;
    out[kLargestStepAt] = f.largestStepAt;
    out[kFirstAboveZero] = f.firstAboveZero;
    out[kFallCount] = f.fallCount;
    out[kFirstFallAt] = f.firstFallAt;
    out[kOutOfRange] = f.outOfRangeCount;
    out[kFirstOutOfRangeAt] = f.firstOutOfRangeAt;

    if (job.tables != nullptr) {
        int32_t *t = job.tables + row * kTableCount * kTableSize;
        storeTable(tables.standard, t);
        storeTable(tables.optimized, t + kTableSize);
        storeTable(tables.cutoff, t + 2 * kTableSize);
        storeTable(tables.result, t + 3 * kTableSize);
    }
}

// The most threads a call computes on: the tool's --jobs limit.
constexpr std::size_t kMaxThreads = 1024;

// Rows up to this many are computed on the calling thread: they take a few
// milliseconds at most, less than starting a thread would cost.
constexpr std::size_t kInlineRows = 8;

// How often the calling thread looks for a pending signal (Ctrl-C) while the
// workers compute.
constexpr auto kSignalPoll = std::chrono::milliseconds(20);

// The rows of one job handed out in small batches from a shared counter,
// since their cost grows with the real gray level; each row's output has a
// fixed place, so the order of the results does not depend on the schedule.
// The first exception a worker meets stops the others.
class Work {
public:
    explicit Work(const Job &job) : job_(job) {}

    // Computes batches until none is left or the job is stopped.
    void operator()() {
        // Each thread has a floating-point environment of its own, inherited
        // from the interpreter's: the library's is installed on every one.
        const gclkgamma::FloatEnvGuard floatEnv;
        try {
            Tables tables;
            for (;;) {
                const std::size_t first = next_.fetch_add(kBatch, std::memory_order_relaxed);
                if (first >= job_.rows) {
                    break;
                }
                const std::size_t last = std::min(job_.rows, first + kBatch);
                for (std::size_t row = first; row < last; ++row) {
                    computeRow(job_, row, tables);
                }
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex_);
            if (!failure_) {
                failure_ = std::current_exception();
            }
            stop();
        }
    }

    // No batch is handed out after this; those being computed finish.
    void stop() { next_.store(job_.rows, std::memory_order_relaxed); }

    std::size_t batches() const { return (job_.rows + kBatch - 1) / kBatch; }

    void rethrowFailure() const {
        if (failure_) {
            std::rethrow_exception(failure_);
        }
    }

private:
    static constexpr std::size_t kBatch = 8;
    const Job &job_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::exception_ptr failure_;
};

// Whether a signal handler raised (KeyboardInterrupt for Ctrl-C): runs the
// interpreter's pending handlers, which only the main thread does.  Called
// with the GIL released; the exception stays set for the caller to throw.
bool signalRaised() {
    const py::gil_scoped_acquire gil;
    return PyErr_CheckSignals() != 0;
}

// Runs every row of `job` on `threads` threads of its own while the calling
// thread (which holds no GIL) watches for signals; returns false when a
// signal handler raised, after every worker has stopped and been joined.
// Rethrows the first exception a worker met.
bool run(const Job &job, std::size_t threads) {
    Work work(job);
    if (job.rows <= kInlineRows) {
        work();
        work.rethrowFailure();
        return true;
    }
    threads = std::clamp<std::size_t>(threads, 1, std::min(work.batches(), kMaxThreads));

    std::mutex mutex;
    std::condition_variable finished;
    std::size_t running = 0;
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (std::size_t k = 0; k < threads; ++k) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++running;
        }
        try {
            workers.emplace_back([&] {
                work();
                const std::lock_guard<std::mutex> lock(mutex);
                --running;
                finished.notify_one();
            });
        } catch (...) {
            // No more threads to be had: those started finish the job.
            const std::lock_guard<std::mutex> lock(mutex);
            --running;
            break;
        }
    }
    bool interrupted = false;
    if (workers.empty()) {
        work();  // not a single thread: the caller computes, unwatched
    } else {
        std::unique_lock<std::mutex> lock(mutex);
        while (!finished.wait_for(lock, kSignalPoll, [&] { return running == 0; })) {
            lock.unlock();
            interrupted = signalRaised();
            lock.lock();
            if (interrupted) {
                work.stop();
                break;
            }
        }
    }
    for (std::thread &worker : workers) {
        worker.join();
    }
    work.rethrowFailure();
    return !interrupted;
}

std::size_t defaultThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp<std::size_t>(n, 1, kMaxThreads);
}

using SettingsArray = py::array_t<int32_t, py::array::c_style>;
using GammaArray = py::array_t<float, py::array::c_style>;

// compute_rows(settings, gammas, threads, tables) -> (figures, tables or None)
py::tuple computeRows(const SettingsArray &settings, const GammaArray &gammas, std::size_t threads,
                      bool withTables) {
    if (settings.ndim() != 2 || static_cast<std::size_t>(settings.shape(1)) != kSettingColumns) {
        throw std::invalid_argument("settings must be an int32 array of shape (rows, 5)");
    }
    if (gammas.ndim() != 1 || gammas.shape(0) != settings.shape(0)) {
        throw std::invalid_argument("gammas must be a float32 array with one entry per row");
    }
    const auto rows = static_cast<std::size_t>(settings.shape(0));

    py::array_t<int64_t> figures({static_cast<py::ssize_t>(rows),
                                  static_cast<py::ssize_t>(kFigureColumns)});
    py::object tables = py::none();
    Job job;
    job.settings = settings.data();
    job.gammas = gammas.data();
    job.figures = figures.mutable_data();
    job.rows = rows;
    if (withTables) {
        py::array_t<int32_t> t({static_cast<py::ssize_t>(rows), static_cast<py::ssize_t>(kTableCount),
                                static_cast<py::ssize_t>(kTableSize)});
        job.tables = t.mutable_data();
        tables = std::move(t);
    }
    bool completed = false;
    {
        const py::gil_scoped_release release;
        completed = run(job, threads == 0 ? defaultThreads() : threads);
    }
    if (!completed) {
        throw py::error_already_set();  // KeyboardInterrupt, or what a handler raised
    }
    return py::make_tuple(std::move(figures), std::move(tables));
}

// ---------------------------------------------------------------------------
// The tool's formats

namespace shell = gclkgamma::shell;

using shell::kCTypes;
using shell::kEndians;
using shell::kFormats;

template <typename T, std::size_t N, typename Name>
T choose(const T (&choices)[N], const std::string &text, Name name, const char *what) {
    std::string names;
    for (const T choice : choices) {
        if (name(choice) == text) {
            return choice;
        }
        names += (names.empty() ? "" : ", ") + std::string(name(choice));
    }
    throw py::value_error(std::string(what) + ": '" + text + "' is not one of " + names);
}

// The names of the formats `keep` keeps, in the tool's order.
py::list formatNames(bool (*keep)(shell::Format)) {
    py::list names;
    for (const shell::Format format : kFormats) {
        if (keep == nullptr || keep(format)) {
            names.append(std::string(shell::formatName(format)));
        }
    }
    return names;
}

// The extensions that choose a format, with the format's name, in the
// tool's order (a dict keeps it).
py::dict formatExtensions() {
    py::dict extensions;
    for (const shell::FormatExtension &entry : shell::kFormatExtensions) {
        extensions[py::str(std::string(entry.extension))] =
            std::string(shell::formatName(entry.format));
    }
    return extensions;
}

// render(gclk, double_fre, frame_fre, refresh_fre, gammas, merge_bit, delta,
//        format, c_name, c_type, hex, word_bits, endian) -> bytes: the run
// computed again (the computation is pure) and written as the tool writes it.
// Bytes, not str: the bin format is raw bytes (every other one is ASCII).
py::bytes renderRun(int32_t gclk, std::optional<int32_t> doubleFre, int32_t frameFre,
                    int32_t refreshFre, const std::vector<float> &gammas, int32_t mergeBit,
                    int32_t delta, const std::string &format, const std::string &cName,
                    const std::string &cType, bool hex, int wordBits, const std::string &endian) {
    if (gammas.size() != 1 && gammas.size() != 3) {
        throw py::value_error("gammas must hold one exponent or three");
    }
    shell::FormatOptions options;
    options.format = choose(kFormats, format, shell::formatName, "format");
    options.cName = cName;
    options.cType = choose(kCTypes, cType, shell::cTypeName, "c_type");
    options.hex = hex;
    options.wordBits = wordBits;  // render() refuses a width other than 16 and 32
    options.endian = choose(kEndians, endian, shell::endianName, "endian");
    shell::Run run{shell::SharedSettings{gclk, doubleFre, frameFre, refreshFre, mergeBit, delta}, {}};
    for (const float gamma : gammas) {
        shell::Channel channel;
        channel.gamma = gamma;
        run.channels.push_back(std::move(channel));
    }
    shell::Rendered rendered;
    {
        const py::gil_scoped_release release;
        const gclkgamma::FloatEnvGuard floatEnv;
        shell::computeRun(run);
        rendered = shell::render(run, options);
    }
    if (!rendered.ok) {
        throw py::value_error(rendered.error);
    }
    return py::bytes(rendered.text);
}

template <typename T>
using Column = py::array_t<T, py::array::c_style | py::array::forcecast>;

// rejection_text(...) -> str: what the tool says of a rejected setting, in the
// module's words for the timing (gclk, frame_fre, refresh_fre).
std::string rejectionText(int32_t code, int32_t gclk, int32_t frameFre, int32_t refreshFre,
                          double gamma, std::string gammaText, int32_t grayLevelBit,
                          int32_t realGrayLevel, int channel) {
    shell::Run run;
    run.gclk = gclk;
    run.frameFre = frameFre;
    run.refreshFre = refreshFre;
    shell::Channel rejected;
    // The single the library judged: beyond its range, an infinity.
    rejected.gamma = std::isnan(gamma) || std::fabs(gamma) <= std::numeric_limits<float>::max()
                         ? static_cast<float>(gamma)
                         : (gamma > 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
    rejected.gammaText = std::move(gammaText);
    rejected.code = code;
    rejected.tables.grayLevelBit = grayLevelBit;
    rejected.tables.realGrayLevel = realGrayLevel;
    const std::size_t index = channel < 0 ? 0 : static_cast<std::size_t>(channel);
    run.channels.assign(channel < 0 ? 1 : 3, shell::Channel{});
    if (index >= run.channels.size()) {
        throw py::value_error("rejection_text: channel must be -1, 0, 1 or 2");
    }
    run.channels[index] = std::move(rejected);
    return shell::rejectionText(run, index, shell::kModuleNames);
}

// sweep_text(json, double_fre, columns...) -> str: the rows as the tool's sweep
// writes them; figures only for rows whose code is 0.
std::string sweepText(bool json, const std::optional<Column<int32_t>> &doubleFre,
                      const Column<int32_t> &gclk, const Column<int32_t> &frameFre,
                      const Column<int32_t> &refreshFre, const Column<float> &gamma,
                      const Column<int32_t> &mergeBit, const Column<int32_t> &delta,
                      const Column<int32_t> &code, const Column<int32_t> &realGrayLevel,
                      const Column<int32_t> &grayLevelBit, const Column<int64_t> &distinctLevels,
                      const Column<int64_t> &smallestStep, const Column<int64_t> &largestStep,
                      const Column<int64_t> &firstAboveZero, const Column<int64_t> &falls,
                      const Column<int64_t> &outOfRange) {
    const py::ssize_t rows = gclk.size();
    for (const py::ssize_t size :
         {frameFre.size(), refreshFre.size(), gamma.size(), mergeBit.size(), delta.size(),
          code.size(), realGrayLevel.size(), grayLevelBit.size(), distinctLevels.size(),
          smallestStep.size(), largestStep.size(), firstAboveZero.size(), falls.size(),
          outOfRange.size(), doubleFre ? doubleFre->size() : rows}) {
        if (size != rows) {
            throw py::value_error("sweep_text: the columns differ in length");
        }
    }
    const shell::SweepLayout layout{json, doubleFre.has_value()};
    std::string out = shell::sweepHeader(layout);
    const py::gil_scoped_release release;
    for (py::ssize_t r = 0; r < rows; ++r) {
        shell::SweepSetting row;
        row.gclk = gclk.data()[r];
        if (doubleFre) {
            row.doubleFre = doubleFre->data()[r];
        }
        row.frameFre = frameFre.data()[r];
        row.refreshFre = refreshFre.data()[r];
        row.gamma = gamma.data()[r];
        row.mergeBit = mergeBit.data()[r];
        row.delta = delta.data()[r];
        const shell::SweepVerdict verdict{code.data()[r], realGrayLevel.data()[r],
                                          grayLevelBit.data()[r]};
        TableFigures figures;
        figures.distinctLevels = static_cast<int>(distinctLevels.data()[r]);
        figures.smallestStep = smallestStep.data()[r];
        figures.largestStep = largestStep.data()[r];
        figures.firstAboveZero = static_cast<int>(firstAboveZero.data()[r]);
        figures.fallCount = static_cast<int>(falls.data()[r]);
        figures.outOfRangeCount = static_cast<int>(outOfRange.data()[r]);
        if (json && r != 0) {
            out += ",\n";
        }
        shell::appendSweepRow(layout, row, verdict, verdict.code == 0 ? &figures : nullptr, out);
    }
    out += shell::sweepFooter(layout, rows != 0);
    return out;
}

// write_file(path, data): the tool's careful writer with the tool's policy
// for its outputs: a regular file replaced whole through a temporary, keeping
// its mode; a link followed; a special file written directly.  OSError with
// the tool's message on failure.
void writeFile(const std::string &path, const py::bytes &data) {
    std::string contents = data;
    std::optional<std::string> error;
    {
        const py::gil_scoped_release release;
        gclkgamma::files::OutputSet files;
        error = files.add(path, std::move(contents), gclkgamma::files::kOutputPolicy);
        if (!error) {
            error = files.commit();
        }
    }
    if (error) {
        PyErr_SetString(PyExc_OSError, error->c_str());
        throw py::error_already_set();
    }
}


// The advice for a panel's limits, in the tool's three formats; ValueError
// with the tool's message when no row can be listed.
py::dict adviseText(const std::vector<int32_t> &frameFres, int32_t scanLines, const std::string &maxMhz,
                    int32_t minRefresh, int32_t maxRefresh, int32_t refreshStep, const std::string &gclk,
                    const std::string &mergeBit, int32_t delta, const std::vector<float> &gammas,
                    int32_t darkCodes, int32_t top, int32_t lineOverhead, unsigned threads) {
    gclkgamma::shell::AdviceLimits limits;
    limits.frameFres = frameFres;
    limits.scanLines = scanLines;
    const std::optional<int64_t> hz = gclkgamma::shell::parseMegahertz(maxMhz);
    if (!hz) {
        std::string message = "max_gclk_mhz: '";
        message.append(maxMhz).append("' is not a positive number of MHz (at most 6 decimals)");
        throw py::value_error(message);
    }
    limits.maxClockHz = *hz;
    limits.minRefresh = minRefresh;
    limits.maxRefresh = maxRefresh;
    limits.refreshStep = refreshStep;
    if (const std::string e = gclkgamma::shell::parseIntAxis(gclk, limits.gclk); !e.empty()) {
        throw py::value_error(std::string("gclk: ").append(e));
    }
    if (const std::string e = gclkgamma::shell::parseIntAxis(mergeBit, limits.mergeBit); !e.empty()) {
        throw py::value_error(std::string("merge_bit: ").append(e));
    }
    limits.delta = delta;
    limits.gammas = gammas;
    limits.darkCodes = darkCodes;
    limits.top = top;
    limits.lineOverhead = lineOverhead;
    gclkgamma::shell::Advice advice;
    {
        py::gil_scoped_release released;
        advice = gclkgamma::shell::advise(limits, threads == 0 ? static_cast<unsigned>(defaultThreads()) : threads);
    }
    if (!advice.error.empty()) {
        throw py::value_error(advice.error);
    }
    py::dict out;
    for (const char *format : {"table", "csv", "json"}) {
        out[format] = gclkgamma::shell::formatAdvice(limits, advice, format);
    }
    return out;
}

py::list nearestAccepted(int32_t gclk, int32_t frameFre, int32_t refreshFre) {
    py::list out;
    for (const auto &n : gclkgamma::shell::nearestAccepted(gclk, frameFre, refreshFre)) {
        py::dict d;
        d["parameter"] = n.parameter;
        d["at_most"] = n.atMost;
        d["value"] = n.value;
        out.append(d);
    }
    return out;
}

}  // namespace

PYBIND11_MODULE(_gclkgamma, m) {
    m.doc() = "Native part of gclkgamma: rows of settings computed in C++ threads.";

    m.def("compute_rows", &computeRows, py::arg("settings"), py::arg("gammas"),
          py::arg("threads"), py::arg("tables"),
          "Computes each row of settings (int32 columns gclk, frame_fre, refresh_fre, merge_bit,\n"
          "delta; float32 gammas) on up to `threads` threads (0: one per hardware thread; at\n"
          "most MAX_THREADS) with the GIL released.  A signal handler that raises meanwhile\n"
          "(Ctrl-C: KeyboardInterrupt) stops the computation within a few milliseconds and\n"
          "its exception is raised once every thread has stopped.  Returns (figures, tables): int64 figures of shape (rows,\n"
          "len(FIGURE_COLUMNS)) and, if `tables`, the standard, optimized, cutoff and result\n"
          "tables as int32 of shape (rows, 4, 256), zero past each table's entries.");

    m.def(
        "error_text", [](int32_t code) { return std::string(gclkgamma::errorText(code)); },
        py::arg("code"), "The library's sentence for a validation code.");

    m.def("rejection_text", &rejectionText, py::arg("code"), py::arg("gclk"), py::arg("frame_fre"),
          py::arg("refresh_fre"), py::arg("gamma"), py::arg("gamma_text"),
          py::arg("gray_level_bit"), py::arg("real_gray_level"), py::arg("channel"),
          "The tool's sentence for rejected settings, with the module's argument names;\n"
          "`channel` 0..2 names the channel of three gammas, -1 for one gamma.");

    m.def(
        "gclk_from_double_fre",
        [](int32_t multiple) { return gclkgamma::gclkFromDoubleFre(multiple, 0); },
        py::arg("multiple"),
        "The GCLK count a frequency multiple of 1, 2, 4 or 8 stands for (0 for any other).");

    m.def("render", &renderRun, py::arg("gclk"), py::arg("double_fre"), py::arg("frame_fre"),
          py::arg("refresh_fre"), py::arg("gammas"), py::arg("merge_bit"), py::arg("delta"),
          py::arg("format"), py::arg("c_name"), py::arg("c_type"), py::arg("hex"),
          py::arg("word_bits"), py::arg("endian"),
          "The run's tables in one of FORMATS as bytes, as the tool writes them with --force\n"
          "(--c-name, --c-type and --hex for 'c'; --word-bits and --endian for the memory\n"
          "formats).  ValueError with the tool's message for what it refuses.");
    m.def("sweep_text", &sweepText, py::arg("json"), py::arg("double_fre"), py::arg("gclk"),
          py::arg("frame_fre"), py::arg("refresh_fre"), py::arg("gamma"), py::arg("merge_bit"),
          py::arg("delta"), py::arg("code"), py::arg("real_gray_level"),
          py::arg("gray_level_bit"), py::arg("distinct_levels"), py::arg("smallest_step"),
          py::arg("largest_step"), py::arg("first_above_zero"), py::arg("falls"),
          py::arg("out_of_range"), "A sweep's rows as the tool's sweep writes them.");
    m.def("write_file", &writeFile, py::arg("path"), py::arg("data"),
          "Writes `data` to `path` with the tool's file writer.");
    m.attr("FORMATS") = formatNames(nullptr);
    m.attr("MEMORY_FORMATS") = formatNames(shell::isMemoryFormat);
    py::list cTypes;
    for (const shell::CType type : kCTypes) {
        cTypes.append(std::string(shell::cTypeName(type)));
    }
    m.attr("C_TYPES") = cTypes;
    m.attr("BYTE_FORMATS") = formatNames(shell::isByteFormat);
    m.attr("EXTENSIONS") = formatExtensions();
    m.def("unknown_extension_text", &shell::unknownExtensionText, py::arg("extension"),
          py::arg("format_option"),
          "Why an extension chooses no format, in the tool's words, naming format_option");
    m.def("advise_text", &adviseText, py::arg("frame_fres"), py::arg("scan_lines"),
          py::arg("max_gclk_mhz"), py::arg("min_refresh"), py::arg("max_refresh"),
          py::arg("refresh_step"), py::arg("gclk"), py::arg("merge_bit"), py::arg("delta"),
          py::arg("gammas"), py::arg("dark_codes"), py::arg("top"), py::arg("line_overhead"),
          py::arg("threads"),
          "The tool's advise output as {'table', 'csv', 'json'} texts; ValueError with the\n"
          "tool's message when the limits are nonsense or exclude every candidate.");
    m.def("nearest_accepted", &nearestAccepted, py::arg("gclk"), py::arg("frame_fre"),
          py::arg("refresh_fre"),
          "For a refused real gray level: the nearest accepted value of each timing parameter\n"
          "with the others unchanged, as dicts {'parameter', 'at_most', 'value'}.");
    m.def(
        "nearest_accepted_text",
        [](int32_t g, int32_t f, int32_t r) { return gclkgamma::shell::nearestAcceptedText(g, f, r); },
        py::arg("gclk"), py::arg("frame_fre"), py::arg("refresh_fre"),
        "The same as a sentence, as the tool writes it ('' when there is none).");

    m.def("hardware_threads", &defaultThreads,
          "The number of threads compute_rows uses when asked for 0.");

    py::tuple names(static_cast<std::size_t>(kFigureColumns));
    for (std::size_t i = 0; i < kFigureColumns; ++i) {
        names[i] = py::str(kFigureNames[i]);
    }
    m.attr("FIGURE_COLUMNS") = names;
    m.attr("TABLE_SIZE") = kTableSize;
    py::tuple multiples(shell::kDoubleFreMultiples.size());
    for (std::size_t i = 0; i < shell::kDoubleFreMultiples.size(); ++i) {
        multiples[i] = shell::kDoubleFreMultiples[i];
    }
    m.attr("DOUBLE_FRE_MULTIPLES") = multiples;
    m.attr("DOUBLE_FRE_LIST") = shell::kDoubleFreList;
    m.attr("MAX_THREADS") = kMaxThreads;
    m.attr("__version__") = GCLKGAMMA_VERSION_STRING;
}
