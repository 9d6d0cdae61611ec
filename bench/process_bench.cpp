// Benchmarks of process(), of the pure computation, and of the cutoff stage,
// at the bit depths 11..16 and every merge-bit mode, next to references
// measured in the same run:
//
//  - the floor: the least work that gives the same tables and trace, written
//    here step by step: the 256 powers as the standard curve computes them,
//    the optimized curve with the delta, the trace formatted with
//    std::to_chars and written once to a discarding sink, the cutoff table
//    by selection, and the shift into the result table;
//  - the literal cutoff walk (the tests' reference): the computation with it
//    in place of the selection, and the literal stage alone on the same
//    inputs;
//  - the scan order, which the fast method no longer builds, for scale;
//  - at 16 bits (R 32769 and 65535, merge bit 0 and 3, gamma 2.2 and 3.0):
//    the floor without the trace and with it, beside gclkgamma_compute
//    through the shared library, computeTables() and process();
//  - the 256 powers of one gamma by each variant of the library's own power
//    and by the C library's pow.  GCLKGAMMA_POWER_KERNEL=sse2 or avx2 picks
//    the variant the whole run uses.
//
// The real gray level of each depth lies just above a power of two (1025,
// 2049, ..., 32769), where the most scan values remain behind the dropped
// ones.  At 16 bits the same calls also run with deltas that put the
// optimized values where the cutoff threshold o + c can pass INT32_MAX.
// Absolute times drift on a shared machine; times taken in the same run
// drift together, so after the runs the program prints their ratios, and
// the throughput of computeTables() on 1 and on 8 threads at once.  It also
// counts the allocations a call makes once its tables have grown, which
// should be none.
//
// Options besides Google Benchmark's: --throughput_seconds=S, the length of
// each throughput measurement (0.5 by default, 0 to skip it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "allocation_count.h"
#include "gclkgamma.h"
#include "common/int32_arith.h"
#include "context/gamma_correction.h"
#include "pipeline/compute.h"
#include "reference/cutoff_table.h"
#include "pipeline/driver.h"
#include "pipeline/exact_power_kernels.h"
#include "reference/scan_order.h"
#include "pipeline/standard_curve.h"
#include "test_support.h"

namespace {

using gclkgamma::GammaCorrection;
using gclkgamma::Table;
using gclkgamma::testing::DiscardStream;
using gclkgamma::testing::g_allocations;

struct Depth {
    int32_t bits;
    int32_t realGrayLevel;
};

constexpr Depth kDepths[] = {{11, 1025}, {12, 2049}, {13, 4097},
                             {14, 8193}, {15, 16385}, {16, 32769}};
constexpr Depth kDeepest = kDepths[std::size(kDepths) - 1];
constexpr int32_t kMergeBits[] = {0, 1, 2, 3};

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// Parameter sets at 16 bits, R = 32769, whose delta puts the inner
// optimized values on or past the line where o + (values left) reaches
// INT32_MAX: every threshold wrapping at once (INT32_MAX - 5), values just on
// either side of the line (32766 values remain), half of them past it, and
// the two slowest of a sweep over gamma 1.1, 2.2, 4.9 and deltas from
// INT32_MAX - 140000 up in steps of 137.
struct WrapSet {
    float gamma;
    int32_t delta;
};
constexpr WrapSet kWrapSets[] = {{2.2f, kMax - 5},         {2.2f, kMax - 32766},
                                 {2.2f, kMax - 32766 - 40}, {2.2f, kMax - 16384},
                                 {2.2f, kMax - 65536},     {4.9f, kMax - 93831},
                                 {1.1f, kMax - 133424}};

// Settings for real gray level `level`: GCLK = R + 1 at equal refresh and
// frame frequencies.
gclkgamma::Settings settingsFor(int32_t level, int32_t mergeBit, int32_t delta = 0,
                                float gamma = 2.2f) {
    gclkgamma::Settings s;
    s.gclk = level + 1;
    s.refreshFre = 60;
    s.frameFre = 60;
    s.gamma = gamma;
    s.mergeBit = mergeBit;
    s.delta = delta;
    return s;
}

void recordAllocations(benchmark::State &state, std::uint64_t before) {
    state.counters["allocs/call"] = static_cast<double>(g_allocations - before) /
                                    static_cast<double>(state.iterations());
}

void processBench(benchmark::State &state, Depth depth, int32_t mergeBit, WrapSet set) {
    GammaCorrection g = gclkgamma::testing::validatedContext(
        settingsFor(depth.realGrayLevel, mergeBit, set.delta, set.gamma));
    if (g.m_RealGrayLevel != depth.realGrayLevel || g.m_GrayLevelBit != depth.bits) {
        state.SkipWithError("the parameters do not give the intended gray level");
        return;
    }
    DiscardStream console;
    const gclkgamma::LocalTimeSource clock = gclkgamma::noLocalTime;
    const std::filesystem::path dumpFile = "unused";
    g.process(console, clock, dumpFile);  // grows the tables once
    const std::uint64_t before = g_allocations;
    for (auto _ : state) {
        g.process(console, clock, dumpFile);
        benchmark::DoNotOptimize(g.m_gamma_Result.data());
        benchmark::ClobberMemory();
    }
    recordAllocations(state, before);
}

// The pure computation: validation and the four tables, no trace.
void computeBench(benchmark::State &state, Depth depth, int32_t mergeBit, WrapSet set) {
    const gclkgamma::Settings settings =
        settingsFor(depth.realGrayLevel, mergeBit, set.delta, set.gamma);
    gclkgamma::Tables tables;
    gclkgamma::computeTables(settings, tables);  // grows the tables once
    if (tables.realGrayLevel != depth.realGrayLevel || tables.grayLevelBit != depth.bits) {
        state.SkipWithError("the parameters do not give the intended gray level");
        return;
    }
    const std::uint64_t before = g_allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gclkgamma::computeTables(settings, tables));
        benchmark::DoNotOptimize(tables.result.data());
        benchmark::ClobberMemory();
    }
    recordAllocations(state, before);
}

// The least work for the output of one call, in fixed storage.
class Floor {
public:
    Floor(Depth depth, int32_t mergeBit, int32_t delta, float gamma = 2.2f)
        : depth_(depth),
          keptLowBits_(gclkgamma::keptLowBitsFor(mergeBit, depth.realGrayLevel)),
          gamma_(gamma),
          delta_(delta) {}

    void run(std::ostream &sink, bool withTrace = true) {
        // The 256 powers, as the standard curve computes them.
        gclkgamma::buildStandardCurve(gamma_, depth_.realGrayLevel, standard_);
        // The optimized curve with the delta on its inner entries.
        const std::size_t n = standard_.size();
        optimized_.resize(n);
        int32_t repeats = 0;
        optimized_[0] = 0;
        for (std::size_t i = 1; i + 1 < n; ++i) {
            repeats = gclkgamma::wrapAdd(repeats, standard_[i] == standard_[i - 1] ? 1 : 0);
            optimized_[i] = gclkgamma::wrapAdd(gclkgamma::wrapAdd(standard_[i], repeats), delta_);
        }
        optimized_[n - 1] = standard_[n - 1];
        // The trace, formatted into one buffer and written once.
        if (withTrace) {
            writeTrace(sink);
        }
        // The cutoff table by selection, and the shift.
        gclkgamma::buildCutoffTableFromOrder(depth_.bits, keptLowBits_, depth_.realGrayLevel,
                                             optimized_, cutoff_);
        const int32_t shift = 16 - depth_.bits;
        result_.resize(cutoff_.size());
        for (std::size_t i = 0; i < cutoff_.size(); ++i) {
            result_[i] = gclkgamma::wrapShl(cutoff_[i], shift);
        }
    }

    const Table &result() const { return result_; }

private:
    void writeTrace(std::ostream &sink) {
        const std::size_t n = optimized_.size();
        char *at = trace_.data();
        char *const end = trace_.data() + trace_.size();
        for (std::size_t i = 0; i < n; ++i) {
            at = std::to_chars(at, end, static_cast<int32_t>(i)).ptr;
            std::memcpy(at, " = ", 3);
            at = std::to_chars(at + 3, end, gclkgamma::wrapShl(optimized_[i], 3)).ptr;
            std::memcpy(at, "\r\n", 2);
            at += 2;
        }
        sink.write(trace_.data(), at - trace_.data());
        sink.flush();
    }

    Depth depth_;
    int32_t keptLowBits_;
    float gamma_;
    int32_t delta_;
    Table standard_;
    Table optimized_;
    Table cutoff_;
    Table result_;
    // Longest line: "255 = -2147483648\r\n".
    std::array<char, 256 * (3 + 3 + 11 + 2)> trace_{};
};

void floorBench(benchmark::State &state, Depth depth, int32_t mergeBit, int32_t delta,
                float gamma = 2.2f, bool withTrace = true) {
    Floor floor(depth, mergeBit, delta, gamma);
    DiscardStream sink;
    floor.run(sink);
    gclkgamma::Tables tables;
    gclkgamma::computeTables(settingsFor(depth.realGrayLevel, mergeBit, delta, gamma), tables);
    if (floor.result() != tables.result) {
        state.SkipWithError("the floor gave another result table than the computation");
        return;
    }
    const std::uint64_t before = g_allocations;
    for (auto _ : state) {
        floor.run(sink, withTrace);
        benchmark::DoNotOptimize(floor.result().data());
        benchmark::ClobberMemory();
    }
    recordAllocations(state, before);
}

// The thread-safe C call through the shared library: validation, the
// computation and the copy into the caller's structure.
void apiBench(benchmark::State &state, Depth depth, int32_t mergeBit, float gamma) {
    const gclkgamma::Settings s = settingsFor(depth.realGrayLevel, mergeBit, 0, gamma);
    const gclkgamma_settings settings = gclkgamma::testing::toCSettings(s);
    gclkgamma_tables tables;
    if (gclkgamma_compute(&settings, &tables) != 0 ||
        tables.real_gray_level != depth.realGrayLevel || tables.gray_level_bit != depth.bits) {
        state.SkipWithError("the parameters do not give the intended gray level");
        return;
    }
    const std::uint64_t before = g_allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gclkgamma_compute(&settings, &tables));
        benchmark::DoNotOptimize(tables.result[255]);
        benchmark::ClobberMemory();
    }
    recordAllocations(state, before);
}

// The 256 powers of one gamma: the library's own power by each variant
// built here (the doubles, before their rounding to single), and the C
// library's pow, for scale.
void powersBench(benchmark::State &state, gclkgamma::power::Kernel kernel) {
    alignas(32) double out[256];
    float gamma = 2.2f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gamma);
        gclkgamma::power::powersWith(kernel, gamma, out);
        benchmark::DoNotOptimize(out[100]);
        benchmark::ClobberMemory();
    }
}

void libmPowersBench(benchmark::State &state) {
    double base[256];
    for (int i = 0; i < 256; ++i) {
        base[i] = static_cast<double>(static_cast<float>(i) / 255.0f);
    }
    float out[256];
    float gamma = 2.2f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gamma);
        const double e = static_cast<double>(gamma);
        for (int i = 0; i < 256; ++i) {
            out[i] = static_cast<float>(std::pow(base[i], e));
        }
        benchmark::DoNotOptimize(out[100]);
        benchmark::ClobberMemory();
    }
}

void scanOrderBench(benchmark::State &state, int32_t bits, int32_t keptLowBits) {
    Table scan;
    gclkgamma::buildScanOrder(bits, keptLowBits, scan);
    for (auto _ : state) {
        gclkgamma::buildScanOrder(bits, keptLowBits, scan);
        benchmark::DoNotOptimize(scan.data());
        benchmark::ClobberMemory();
    }
}

// The computation with the literal walk over a built order in place of the
// cutoff by selection: what the library would cost without it.
void literalBench(benchmark::State &state, Depth depth, int32_t mergeBit) {
    const gclkgamma::Settings settings = settingsFor(depth.realGrayLevel, mergeBit);
    gclkgamma::Tables tables;
    Table scanOrder;
    for (auto _ : state) {
        gclkgamma::deriveAndValidate(settings, tables);
        gclkgamma::runCurveStages(settings.gamma, tables.realGrayLevel, settings.delta,
                                  tables.standard, tables.optimized);
        gclkgamma::runCutoffStagesByWalking(settings.mergeBit, tables.realGrayLevel,
                                            tables.grayLevelBit, tables.optimized, tables.cutoff,
                                            tables.result, scanOrder);
        benchmark::DoNotOptimize(tables.result.data());
        benchmark::ClobberMemory();
    }
    gclkgamma::Tables selected;
    gclkgamma::computeTables(settings, selected);
    if (selected.result != tables.result) {
        state.SkipWithError("the literal walk gave another table than the computation");
    }
}

enum class CutoffMethod { kSelection, kLiteralWalk };

// The cutoff stage alone, on the inputs process() gives it: by selection,
// or by the literal walk over a built order.
void cutoffBench(benchmark::State &state, Depth depth, int32_t mergeBit,
                 CutoffMethod method) {
    gclkgamma::Tables tables;
    gclkgamma::computeTables(settingsFor(depth.realGrayLevel, mergeBit), tables);
    const int32_t k = gclkgamma::keptLowBitsFor(mergeBit, tables.realGrayLevel);
    Table scan;
    gclkgamma::buildScanOrder(depth.bits, k, scan);
    Table out;
    for (auto _ : state) {
        if (method == CutoffMethod::kSelection) {
            gclkgamma::buildCutoffTableFromOrder(depth.bits, k, tables.realGrayLevel,
                                                 tables.optimized, out);
        } else {
            gclkgamma::buildCutoffTableByWalking(scan, tables.realGrayLevel, tables.optimized,
                                                 out);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (out != tables.cutoff) {
        state.SkipWithError("the stage alone gave another table than the computation");
    }
}

constexpr WrapSet kOrdinary{2.2f, 0};

std::string callName(const char *kind, Depth depth, int32_t mergeBit, WrapSet set = kOrdinary) {
    std::string name = std::string(kind) + "/bits:" + std::to_string(depth.bits) +
                       "/R:" + std::to_string(depth.realGrayLevel) +
                       "/merge:" + std::to_string(mergeBit);
    if (set.delta != 0) {
        char gamma[16];
        std::snprintf(gamma, sizeof gamma, "%.1f", static_cast<double>(set.gamma));
        name += "/gamma:" + std::string(gamma) + "/delta:" + std::to_string(set.delta);
    }
    return name;
}

std::string scanOrderName(int32_t bits, int32_t keptLowBits) {
    return "scan_order/bits:" + std::to_string(bits) + "/k:" + std::to_string(keptLowBits);
}

double least(const std::vector<double> &values) {
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

template <typename... Args>
void add(const std::string &name, Args &&...args) {
    benchmark::RegisterBenchmark(name.c_str(), std::forward<Args>(args)...)
        ->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", least);
}

// The 16-bit settings of the targets for the thread-safe call.
constexpr Depth kTargetDepths[] = {{16, 32769}, {16, 65535}};
constexpr int32_t kTargetMergeBits[] = {0, 3};
constexpr float kTargetGammas[] = {2.2f, 3.0f};

std::string targetName(const char *kind, Depth depth, int32_t mergeBit, float gamma) {
    char g[16];
    std::snprintf(g, sizeof g, "%.1f", static_cast<double>(gamma));
    return std::string(kind) + "/bits:" + std::to_string(depth.bits) +
           "/R:" + std::to_string(depth.realGrayLevel) + "/merge:" + std::to_string(mergeBit) +
           "/gamma:" + g;
}

using gclkgamma::power::Kernel;
constexpr Kernel kKernels[] = {Kernel::kScalar, Kernel::kSse2, Kernel::kAvx2};

std::string powersName(Kernel kernel) {
    return std::string("powers/") + gclkgamma::power::kernelName(kernel);
}

void registerAll() {
    for (const Kernel kernel : kKernels) {
        if (gclkgamma::power::kernelAvailable(kernel)) {
            add(powersName(kernel), powersBench, kernel);
        }
    }
    add("powers/libm", libmPowersBench);
    for (const Depth depth : kTargetDepths) {
        for (const int32_t merge : kTargetMergeBits) {
            for (const float gamma : kTargetGammas) {
                const WrapSet set{gamma, 0};
                add(targetName("t_floor", depth, merge, gamma), floorBench, depth, merge, 0,
                    gamma, false);
                add(targetName("t_floor_trace", depth, merge, gamma), floorBench, depth, merge,
                    0, gamma, true);
                add(targetName("t_api", depth, merge, gamma), apiBench, depth, merge, gamma);
                add(targetName("t_compute", depth, merge, gamma), computeBench, depth, merge,
                    set);
                add(targetName("t_process", depth, merge, gamma), processBench, depth, merge,
                    set);
            }
        }
    }
    for (const Depth depth : kDepths) {
        for (const int32_t merge : kMergeBits) {
            add(callName("floor", depth, merge), floorBench, depth, merge, 0, 2.2f, true);
            add(callName("process", depth, merge), processBench, depth, merge, kOrdinary);
            add(callName("compute", depth, merge), computeBench, depth, merge, kOrdinary);
            add(callName("literal", depth, merge), literalBench, depth, merge);
            add(callName("cutoff", depth, merge), cutoffBench, depth, merge,
                CutoffMethod::kSelection);
            add(callName("cutoff_literal", depth, merge), cutoffBench, depth, merge,
                CutoffMethod::kLiteralWalk);
            const int32_t k = gclkgamma::keptLowBitsFor(merge, depth.realGrayLevel);
            add(scanOrderName(depth.bits, k), scanOrderBench, depth.bits, k);
        }
    }
    for (const int32_t merge : kMergeBits) {
        for (const WrapSet set : kWrapSets) {
            add(callName("process", kDeepest, merge, set), processBench, kDeepest, merge, set);
            add(callName("compute", kDeepest, merge, set), computeBench, kDeepest, merge, set);
        }
    }
}

// The console report, and for each benchmark the least CPU time per
// iteration over its repetitions, kept for the ratio tables.
class RecordingReporter final : public benchmark::ConsoleReporter {
public:
    struct Record {
        double seconds = std::numeric_limits<double>::infinity();
        double allocationsPerCall = 0;
    };

    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // With --benchmark_report_aggregates_only only the aggregates
            // arrive, among them the least time ("min").
            const bool usable = run.run_type == Run::RT_Iteration || run.aggregate_name == "min";
            if (!usable || run.error_occurred || run.iterations == 0) {
                continue;
            }
            Record &record = records_[run.run_name.function_name];
            const double seconds =
                run.cpu_accumulated_time / static_cast<double>(run.iterations);
            record.seconds = std::min(record.seconds, seconds);
            const auto allocs = run.counters.find("allocs/call");
            if (allocs != run.counters.end()) {
                record.allocationsPerCall =
                    std::max(record.allocationsPerCall, allocs->second.value);
            }
        }
    }

    bool empty() const { return records_.empty(); }

    const Record *find(const std::string &name) const {
        const auto it = records_.find(name);
        return it == records_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Record> records_;
};

using Record = RecordingReporter::Record;

void printMicroseconds(const Record *r) {
    if (r == nullptr) {
        std::printf(" %9s", "-");
    } else {
        std::printf(" %9.2f", r->seconds * 1e6);
    }
}

void printRatio(const Record *a, const Record *b) {
    if (a == nullptr || b == nullptr || b->seconds <= 0) {
        std::printf(" %9s", "-");
    } else {
        std::printf(" %9.2f", a->seconds / b->seconds);
    }
}

void printAllocations(std::initializer_list<const Record *> records) {
    double most = -1;
    for (const Record *r : records) {
        if (r != nullptr) {
            most = std::max(most, r->allocationsPerCall);
        }
    }
    if (most < 0) {
        std::printf(" %7s\n", "-");
    } else {
        std::printf(" %7.2f\n", most);
    }
}

void printTargetTable(const RecordingReporter &report) {
    std::printf("\nThe 256 powers of gamma 2.2, microseconds:");
    for (const Kernel kernel : kKernels) {
        std::printf(" %s", gclkgamma::power::kernelName(kernel));
        printMicroseconds(report.find(powersName(kernel)));
    }
    std::printf(" libm");
    printMicroseconds(report.find("powers/libm"));
    std::printf("\n\n16-bit targets, power variant %s: microseconds per call and ratios "
                "to the floor\n",
                gclkgamma::power::kernelName(gclkgamma::power::activeKernel()));
    std::printf("%6s %5s %5s %9s %9s %9s %9s %9s %9s %9s %9s %7s\n", "R", "merge", "gamma",
                "floor", "flr+trc", "api", "compute", "process", "api/flr", "comp/flr",
                "proc/f+t", "allocs");
    for (const Depth depth : kTargetDepths) {
        for (const int32_t merge : kTargetMergeBits) {
            for (const float gamma : kTargetGammas) {
                const auto *floor = report.find(targetName("t_floor", depth, merge, gamma));
                const auto *floorTrace =
                    report.find(targetName("t_floor_trace", depth, merge, gamma));
                const auto *api = report.find(targetName("t_api", depth, merge, gamma));
                const auto *compute = report.find(targetName("t_compute", depth, merge, gamma));
                const auto *process = report.find(targetName("t_process", depth, merge, gamma));
                std::printf("%6d %5d %5.1f", depth.realGrayLevel, merge,
                            static_cast<double>(gamma));
                for (const auto *r : {floor, floorTrace, api, compute, process}) {
                    printMicroseconds(r);
                }
                printRatio(api, floor);
                printRatio(compute, floor);
                printRatio(process, floorTrace);
                printAllocations({floor, floorTrace, api, compute, process});
            }
        }
    }
    std::printf("floor: the same stages written plainly, no trace; flr+trc: with the trace "
                "formatted by to_chars and written once.\napi: gclkgamma_compute through the "
                "shared library; compute: computeTables() on warm tables; process: with the "
                "trace into a discarding stream.\nTargets: api/flr <= 1.5 on the SSE2 and the "
                "AVX2 variant (GCLKGAMMA_POWER_KERNEL=sse2 or avx2 selects one); "
                "proc/f+t <= 1.5.\n");
}

void printRatioTable(const RecordingReporter &report) {
    printTargetTable(report);
    std::printf("\nCPU time per call in microseconds (least over repetitions) and ratios "
                "within this run\n");
    std::printf("%4s %6s %5s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %9s %7s\n", "bits", "R",
                "merge", "floor", "process", "compute", "literal", "cutoff", "cut.lit.", "scan",
                "proc/flr", "comp/flr", "lit/comp", "clit/cut", "allocs");
    for (const Depth depth : kDepths) {
        for (const int32_t merge : kMergeBits) {
            const auto *floor = report.find(callName("floor", depth, merge));
            const auto *process = report.find(callName("process", depth, merge));
            const auto *compute = report.find(callName("compute", depth, merge));
            const auto *literal = report.find(callName("literal", depth, merge));
            const auto *cutoff = report.find(callName("cutoff", depth, merge));
            const auto *cutoffLiteral = report.find(callName("cutoff_literal", depth, merge));
            const auto *scan = report.find(
                scanOrderName(depth.bits, gclkgamma::keptLowBitsFor(merge, depth.realGrayLevel)));
            std::printf("%4d %6d %5d", depth.bits, depth.realGrayLevel, merge);
            for (const auto *r : {floor, process, compute, literal, cutoff, cutoffLiteral, scan}) {
                printMicroseconds(r);
            }
            printRatio(process, floor);
            printRatio(compute, floor);
            printRatio(literal, compute);
            printRatio(cutoffLiteral, cutoff);
            printAllocations({floor, process, compute});
        }
    }
    std::printf("floor: the least work for the same output (powers, optimized curve, trace "
                "by to_chars written once, cutoff by selection, shift).\n"
                "Targets at 16 bits: proc/flr and comp/flr <= 1.5 for every merge bit; "
                "lit/proc >= 500.\n");

    std::printf("\nWrapping thresholds at %d bits, R = %d: each call against the ordinary "
                "call of the same merge bit\n",
                kDeepest.bits, kDeepest.realGrayLevel);
    std::printf("%5s %5s %11s %9s %9s %9s %9s %7s\n", "merge", "gamma", "delta", "process",
                "compute", "proc/ord", "comp/ord", "allocs");
    double worst = 0;
    std::string worstName = "-";
    for (const int32_t merge : kMergeBits) {
        const auto *process = report.find(callName("process", kDeepest, merge));
        const auto *compute = report.find(callName("compute", kDeepest, merge));
        for (const WrapSet set : kWrapSets) {
            const auto *wrapProcess = report.find(callName("process", kDeepest, merge, set));
            const auto *wrapCompute = report.find(callName("compute", kDeepest, merge, set));
            std::printf("%5d %5.1f %11d", merge, static_cast<double>(set.gamma), set.delta);
            printMicroseconds(wrapProcess);
            printMicroseconds(wrapCompute);
            printRatio(wrapProcess, process);
            printRatio(wrapCompute, compute);
            printAllocations({wrapProcess, wrapCompute});
            const std::pair<const Record *, const Record *> pairs[] = {{wrapProcess, process},
                                                                       {wrapCompute, compute}};
            for (const auto &[a, b] : pairs) {
                if (a != nullptr && b != nullptr && b->seconds > 0 &&
                    a->seconds / b->seconds > worst) {
                    worst = a->seconds / b->seconds;
                    worstName = callName(a == wrapProcess ? "process" : "compute", kDeepest,
                                         merge, set);
                }
            }
        }
    }
    std::printf("Worst: %.2f (%s); target <= 3.\n", worst, worstName.c_str());
    std::fflush(stdout);
}

// What one thread of the throughput measurement uses, a cache line apart
// from the next thread's so that no thread slows another by writing nearby.
struct alignas(64) ThreadState {
    gclkgamma::Tables tables;
    uint64_t done = 0;
};

// Tables per second over all threads, by the wall clock and per second of
// processor time the threads used: the first is the throughput, the second
// shows whether threads slow each other down or only wait for a processor
// on a busy machine.
struct Throughput {
    double perSecond = 0;
    double perProcessorSecond = 0;
};

// computeTables() on `threads` threads at once, each with its own tables,
// for about `seconds`.
Throughput throughput(int threads, double seconds) {
    const gclkgamma::Settings settings = settingsFor(kDeepest.realGrayLevel, 0);
    std::vector<ThreadState> states(static_cast<std::size_t>(threads));
    for (ThreadState &state : states) {
        gclkgamma::computeTables(settings, state.tables);  // grown here, once
    }
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::vector<std::thread> pool;
    for (ThreadState &state : states) {
        pool.emplace_back([&] {
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) {
            }
            uint64_t done = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                benchmark::DoNotOptimize(
                    gclkgamma::computeTables(settings, state.tables));
                ++done;
            }
            state.done = done;
        });
    }
    while (ready.load() != threads) {
    }
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t processorStart = std::clock();
    go.store(true, std::memory_order_release);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop.store(true);
    for (std::thread &t : pool) {
        t.join();
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const double processorSeconds =
        static_cast<double>(std::clock() - processorStart) / CLOCKS_PER_SEC;
    uint64_t total = 0;
    for (const ThreadState &state : states) {
        total += state.done;
    }
    const auto tables = static_cast<double>(total);
    return {tables / elapsed.count(), processorSeconds > 0 ? tables / processorSeconds : 0};
}

void printThroughput(double seconds) {
    Throughput single;
    Throughput eight;
    for (int round = 0; round < 3; ++round) {
        const Throughput one = throughput(1, seconds);
        const Throughput many = throughput(8, seconds);
        if (one.perSecond > single.perSecond) {
            single = one;
        }
        if (many.perSecond > eight.perSecond) {
            eight = many;
        }
    }
    std::printf("\ncomputeTables() at %d bits, R = %d, merge bit 0, best of 3 runs of %.2f s "
                "(%u hardware threads):\n"
                "  1 thread  %9.0f tables/s, %9.0f per processor second\n"
                "  8 threads %9.0f tables/s, %9.0f per processor second\n"
                "  8 threads / 1 thread: %.2f (target >= 6.5); per processor second: %.2f\n",
                kDeepest.bits, kDeepest.realGrayLevel, seconds,
                std::thread::hardware_concurrency(), single.perSecond, single.perProcessorSecond,
                eight.perSecond, eight.perProcessorSecond, eight.perSecond / single.perSecond,
                single.perProcessorSecond > 0
                    ? eight.perProcessorSecond / single.perProcessorSecond
                    : 0.0);
    std::fflush(stdout);
}

// Takes --throughput_seconds=S out of the arguments.
double takeThroughputSeconds(int &argc, char **argv) {
    double seconds = 0.5;
    const char *const prefix = "--throughput_seconds=";
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) {
            seconds = std::strtod(argv[i] + std::strlen(prefix), nullptr);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return seconds;
}

}  // namespace

int main(int argc, char **argv) {
    const double throughputSeconds = takeThroughputSeconds(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    registerAll();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (!reporter.empty()) {
        printRatioTable(reporter);
    }
    if (throughputSeconds > 0) {
        printThroughput(throughputSeconds);
    }
    benchmark::Shutdown();
    return 0;
}
