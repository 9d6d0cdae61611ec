// What the floating-point guard costs: the guard alone, a setter through the
// shared library (a store plus the guard), and gclkgamma_compute() of a
// 16-bit table beside the unguarded pure computation.
#include <benchmark/benchmark.h>

#include "float_env/float_env_guard.h"
#include "gclkgamma.h"
#include "pipeline/compute.h"

namespace {

void BM_FloatEnvGuard(benchmark::State &state) {
    for (auto _ : state) {
        const gclkgamma::FloatEnvGuard guard;
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloatEnvGuard);

void BM_SetterThroughLibrary(benchmark::State &state) {
    int gclk = 0;
    for (auto _ : state) {
        setGCLK(++gclk & 1023);
    }
}
BENCHMARK(BM_SetterThroughLibrary);

void BM_GclkgammaCompute16Bit(benchmark::State &state) {
    gclkgamma_settings settings;
    gclkgamma_settings_init(&settings);
    settings.gclk = 1024;
    settings.frame_fre = 60;
    settings.refresh_fre = 3840;
    settings.gamma = 2.2f;
    gclkgamma_tables tables;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gclkgamma_compute(&settings, &tables));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GclkgammaCompute16Bit);

void BM_ComputeTables16BitUnguarded(benchmark::State &state) {
    gclkgamma::Settings settings;
    settings.gclk = 1024;
    settings.frameFre = 60;
    settings.refreshFre = 3840;
    settings.gamma = 2.2f;
    gclkgamma::Tables tables;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gclkgamma::computeTables(settings, tables));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComputeTables16BitUnguarded);

}  // namespace

BENCHMARK_MAIN();
