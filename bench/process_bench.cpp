// Benchmarks of process(), of the pure computation, and of the two costly
// stages, the scan order and
// the cutoff table, at the bit depths 11..16 and every merge-bit mode, next to
// two references measured in the same run:
//
//  - the literal cutoff walk: process() with CutoffMethod::kLiteralWalk, and
//    the literal stage alone on the same inputs;
//  - the floor: the plain bit-reversed order by integer operations and one
//    pass over its values, the least a process() call has to do; and a
//    stricter floor that builds the order by prefix doubling, as the library
//    does.
//
// The real gray level of each depth lies just above a power of two (1025,
// 2049, ..., 32769), where the most scan values remain behind the dropped
// ones.  Absolute times drift on a shared machine; times taken in the same
// run drift together, so after the runs the program prints their ratios.
// It also counts the allocations a process() call makes once its tables
// have grown, which should be none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "allocation_count.h"
#include "context/gamma_correction.h"
#include "pipeline/compute.h"
#include "pipeline/cutoff_table.h"
#include "pipeline/driver.h"
#include "pipeline/scan_order.h"
#include "test_support.h"

namespace {

using gclkgamma::CutoffMethod;
using gclkgamma::testing::DiscardStream;
using gclkgamma::testing::g_allocations;
using gclkgamma::GammaCorrection;
using gclkgamma::Table;

struct Depth {
    int32_t bits;
    int32_t realGrayLevel;
};

constexpr Depth kDepths[] = {{11, 1025}, {12, 2049}, {13, 4097},
                             {14, 8193}, {15, 16385}, {16, 32769}};
constexpr int32_t kMergeBits[] = {0, 1, 2, 3};

// Settings for real gray level `level`: GCLK = R + 1 at equal refresh and
// frame frequencies.
gclkgamma::Settings settingsFor(int32_t level, int32_t mergeBit) {
    gclkgamma::Settings s;
    s.gclk = level + 1;
    s.refreshFre = 60;
    s.frameFre = 60;
    s.gamma = 2.2f;
    s.mergeBit = mergeBit;
    return s;
}

void processBench(benchmark::State &state, Depth depth, int32_t mergeBit,
                  CutoffMethod method) {
    GammaCorrection g =
        gclkgamma::testing::validatedContext(settingsFor(depth.realGrayLevel, mergeBit));
    if (g.m_RealGrayLevel != depth.realGrayLevel || g.m_GrayLevelBit != depth.bits) {
        state.SkipWithError("the parameters do not give the intended gray level");
        return;
    }
    DiscardStream console;
    const gclkgamma::LocalTimeSource clock = gclkgamma::noLocalTime;
    const std::filesystem::path dumpFile = "unused";
    g.process(console, clock, dumpFile, method);  // grows the tables once
    const std::uint64_t before = g_allocations;
    for (auto _ : state) {
        g.process(console, clock, dumpFile, method);
        benchmark::DoNotOptimize(g.m_gamma_Result.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocs/call"] = static_cast<double>(g_allocations - before) /
                                    static_cast<double>(state.iterations());
}

// The pure computation: validation and the four tables, no trace.
void computeBench(benchmark::State &state, Depth depth, int32_t mergeBit) {
    const gclkgamma::Settings settings = settingsFor(depth.realGrayLevel, mergeBit);
    gclkgamma::Tables tables;
    gclkgamma::Workspace workspace;
    gclkgamma::computeTables(settings, tables, workspace);  // grows the tables once
    if (tables.realGrayLevel != depth.realGrayLevel || tables.grayLevelBit != depth.bits) {
        state.SkipWithError("the parameters do not give the intended gray level");
        return;
    }
    const std::uint64_t before = g_allocations;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gclkgamma::computeTables(settings, tables, workspace));
        benchmark::DoNotOptimize(tables.result.data());
        benchmark::ClobberMemory();
    }
    state.counters["allocs/call"] = static_cast<double>(g_allocations - before) /
                                    static_cast<double>(state.iterations());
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

// The cutoff stage alone, on the inputs process() gives it.
void cutoffBench(benchmark::State &state, Depth depth, int32_t mergeBit,
                 CutoffMethod method) {
    gclkgamma::Tables tables;
    gclkgamma::computeTables(settingsFor(depth.realGrayLevel, mergeBit), tables);
    Table scan;
    gclkgamma::buildScanOrder(depth.bits,
                              gclkgamma::keptLowBitsFor(mergeBit, tables.realGrayLevel), scan);
    Table out;
    gclkgamma::CutoffScratch scratch;
    for (auto _ : state) {
        if (method == CutoffMethod::kFast) {
            gclkgamma::buildCutoffTable(scan, tables.realGrayLevel, tables.optimized, out,
                                        scratch);
        } else {
            gclkgamma::buildCutoffTableByWalking(scan, tables.realGrayLevel, tables.optimized,
                                                 out);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    if (out != tables.cutoff) {
        state.SkipWithError("the stage alone gave another table than process()");
    }
}

// One pass over the values of `order`, the least a cutoff stage must do.
uint64_t passOver(const std::vector<uint32_t> &order) {
    uint64_t sum = 0;
    for (const uint32_t v : order) {
        sum += v;
    }
    return sum;
}

// The floor: the plain bit-reversed order of 2^bits numbers by integer
// operations on each entry, rev(n) = rev(n >> 1) >> 1 | (n & 1) << (bits - 1),
// and one pass over its values.
void floorBench(benchmark::State &state, int32_t bits) {
    const uint32_t count = uint32_t{1} << bits;
    const uint32_t top = static_cast<uint32_t>(bits) - 1;
    std::vector<uint32_t> order(count);
    for (auto _ : state) {
        order[0] = 0;
        for (uint32_t n = 1; n < count; ++n) {
            order[n] = (order[n >> 1] >> 1) | ((n & 1u) << top);
        }
        benchmark::DoNotOptimize(passOver(order));
        benchmark::ClobberMemory();
    }
}

// A stricter floor: the same order built as the library builds it, by
// doubling the filled prefix (one sequential pass per bit), and one pass.
void doublingFloorBench(benchmark::State &state, int32_t bits) {
    const uint32_t count = uint32_t{1} << bits;
    std::vector<uint32_t> order(count);
    for (auto _ : state) {
        order[0] = 0;
        uint32_t bit = count >> 1;
        for (uint32_t filled = 1; filled < count; filled *= 2, bit >>= 1) {
            for (uint32_t i = 0; i < filled; ++i) {
                order[filled + i] = order[i] | bit;
            }
        }
        benchmark::DoNotOptimize(passOver(order));
        benchmark::ClobberMemory();
    }
}

std::string processName(const char *kind, Depth depth, int32_t mergeBit) {
    return std::string(kind) + "/bits:" + std::to_string(depth.bits) +
           "/R:" + std::to_string(depth.realGrayLevel) + "/merge:" + std::to_string(mergeBit);
}

std::string scanOrderName(int32_t bits, int32_t keptLowBits) {
    return "scan_order/bits:" + std::to_string(bits) + "/k:" + std::to_string(keptLowBits);
}

std::string floorName(int32_t bits) { return "floor/bits:" + std::to_string(bits); }

std::string doublingFloorName(int32_t bits) {
    return "floor_doubling/bits:" + std::to_string(bits);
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

void registerAll() {
    for (const Depth depth : kDepths) {
        for (const int32_t merge : kMergeBits) {
            add(processName("process", depth, merge), processBench, depth, merge,
                CutoffMethod::kFast);
            add(processName("compute", depth, merge), computeBench, depth, merge);
            add(processName("process_literal", depth, merge), processBench, depth, merge,
                CutoffMethod::kLiteralWalk);
            add(processName("cutoff", depth, merge), cutoffBench, depth, merge,
                CutoffMethod::kFast);
            add(processName("cutoff_literal", depth, merge), cutoffBench, depth, merge,
                CutoffMethod::kLiteralWalk);
            const int32_t k = gclkgamma::keptLowBitsFor(merge, depth.realGrayLevel);
            add(scanOrderName(depth.bits, k), scanOrderBench, depth.bits, k);
        }
        add(floorName(depth.bits), floorBench, depth.bits);
        add(doublingFloorName(depth.bits), doublingFloorBench, depth.bits);
    }
}

// The console report, and for each benchmark the least CPU time per
// iteration over its repetitions, kept for the ratio table.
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

void printMicroseconds(const RecordingReporter::Record *r) {
    if (r == nullptr) {
        std::printf(" %10s", "-");
    } else {
        std::printf(" %10.1f", r->seconds * 1e6);
    }
}

void printRatio(const RecordingReporter::Record *a, const RecordingReporter::Record *b) {
    if (a == nullptr || b == nullptr || b->seconds <= 0) {
        std::printf(" %9s", "-");
    } else {
        std::printf(" %9.2f", a->seconds / b->seconds);
    }
}

void printRatioTable(const RecordingReporter &report) {
    std::printf("\nCPU time per call in microseconds (least over repetitions) and ratios "
                "within this run\n");
    std::printf("%4s %6s %5s %10s %10s %10s %10s %10s %10s %10s %10s %9s %9s %9s %9s %7s\n",
                "bits", "R", "merge", "process", "compute", "literal", "floor", "floor2", "scan",
                "cutoff", "cut.lit.", "lit/proc", "proc/flr", "proc/fl2", "clit/cut", "allocs");
    for (const Depth depth : kDepths) {
        const auto *floor = report.find(floorName(depth.bits));
        const auto *floor2 = report.find(doublingFloorName(depth.bits));
        for (const int32_t merge : kMergeBits) {
            const auto *process = report.find(processName("process", depth, merge));
            const auto *compute = report.find(processName("compute", depth, merge));
            const auto *literal = report.find(processName("process_literal", depth, merge));
            const auto *cutoff = report.find(processName("cutoff", depth, merge));
            const auto *cutoffLiteral = report.find(processName("cutoff_literal", depth, merge));
            const auto *scan = report.find(
                scanOrderName(depth.bits, gclkgamma::keptLowBitsFor(merge, depth.realGrayLevel)));
            std::printf("%4d %6d %5d", depth.bits, depth.realGrayLevel, merge);
            for (const auto *r : {process, compute, literal, floor, floor2, scan, cutoff, cutoffLiteral}) {
                printMicroseconds(r);
            }
            printRatio(literal, process);
            printRatio(process, floor);
            printRatio(process, floor2);
            printRatio(cutoffLiteral, cutoff);
            if (process == nullptr || compute == nullptr) {
                std::printf(" %7s\n", "-");
            } else {
                std::printf(" %7.2f\n",
                            std::max(process->allocationsPerCall, compute->allocationsPerCall));
            }
        }
    }
    std::printf("floor: the bit-reversed order entry by entry plus one pass; floor2: the same "
                "order by prefix doubling plus one pass.\n"
                "Targets at 16 bits, R = 32769: lit/proc >= 100 and proc/flr <= 2.\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv) {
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
    benchmark::Shutdown();
    return 0;
}
