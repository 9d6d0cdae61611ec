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

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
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
#include "report/table_figures.h"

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

// Runs every row of `job` on `threads` threads (the calling one among them).
// Rows are handed out in small batches from a shared counter, since their
// cost grows with the real gray level; each row's output has a fixed place,
// so the order of the results does not depend on the schedule.  The first
// exception a worker meets stops the others and is rethrown here.
void run(const Job &job, std::size_t threads) {
    constexpr std::size_t kBatch = 8;
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;

    const auto work = [&] {
        // Each thread has a floating-point environment of its own, inherited
        // from the interpreter's: the library's is installed on every one.
        const gclkgamma::FloatEnvGuard floatEnv;
        try {
            Tables tables;
            for (;;) {
                const std::size_t first = next.fetch_add(kBatch, std::memory_order_relaxed);
                if (first >= job.rows) {
                    return;
                }
                const std::size_t last = std::min(job.rows, first + kBatch);
                for (std::size_t row = first; row < last; ++row) {
                    computeRow(job, row, tables);
                }
            }
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureMutex);
            if (!failure) {
                failure = std::current_exception();
            }
            next.store(job.rows, std::memory_order_relaxed);
        }
    };

    const std::size_t batches = (job.rows + kBatch - 1) / kBatch;
    threads = std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(batches, 1));
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    try {
        for (std::size_t k = 1; k < threads; ++k) {
            helpers.emplace_back(work);
        }
    } catch (...) {
        // No more threads to be had: those started and this one finish the job.
    }
    work();
    for (std::thread &helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

std::size_t defaultThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : n;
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
    {
        const py::gil_scoped_release release;
        run(job, threads == 0 ? defaultThreads() : threads);
    }
    return py::make_tuple(std::move(figures), std::move(tables));
}

}  // namespace

namespace gclkgamma::python {
// report_bindings.cpp: render_format, the report library's formats.
void addReportBindings(py::module_ &m);
}  // namespace gclkgamma::python

PYBIND11_MODULE(_gclkgamma, m) {
    m.doc() = "Native part of gclkgamma: rows of settings computed in C++ threads.";

    m.def("compute_rows", &computeRows, py::arg("settings"), py::arg("gammas"),
          py::arg("threads"), py::arg("tables"),
          "Computes each row of settings (int32 columns gclk, frame_fre, refresh_fre, merge_bit,\n"
          "delta; float32 gammas) on up to `threads` threads (0: one per hardware thread) with\n"
          "the GIL released.  Returns (figures, tables): int64 figures of shape (rows,\n"
          "len(FIGURE_COLUMNS)) and, if `tables`, the standard, optimized, cutoff and result\n"
          "tables as int32 of shape (rows, 4, 256), zero past each table's entries.");

    m.def(
        "error_text", [](int32_t code) { return std::string(gclkgamma::errorText(code)); },
        py::arg("code"), "The library's sentence for a validation code.");

    m.def(
        "gclk_from_double_fre",
        [](int32_t multiple) { return gclkgamma::gclkFromDoubleFre(multiple, 0); },
        py::arg("multiple"),
        "The GCLK count a frequency multiple of 1, 2, 4 or 8 stands for (0 for any other).");

    m.def("hardware_threads", &defaultThreads,
          "The number of threads compute_rows uses when asked for 0.");

    py::tuple names(static_cast<std::size_t>(kFigureColumns));
    for (std::size_t i = 0; i < kFigureColumns; ++i) {
        names[i] = py::str(kFigureNames[i]);
    }
    m.attr("FIGURE_COLUMNS") = names;
    m.attr("TABLE_SIZE") = kTableSize;
    m.attr("__version__") = GCLKGAMMA_VERSION_STRING;

    gclkgamma::python::addReportBindings(m);
}
