// The thread-safe C interface: each call computes on its own storage with
// the pure computation, under the library's floating-point environment, so
// it prints nothing, writes no file and shares nothing with the
// process-wide context or with other threads.
#include <algorithm>
#include <cstring>

#include "float_env/float_env_guard.h"
#include "gclkgamma.h"
#include "abi/storage_pool.h"
#include "pipeline/compute.h"
#include "pipeline/validation.h"

static_assert(GCLKGAMMA_OK == gclkgamma::kOk);
static_assert(GCLKGAMMA_ERR_GAMMA == gclkgamma::kGammaOutOfRange);
static_assert(GCLKGAMMA_ERR_GRAY_LEVEL == gclkgamma::kRealGrayLevelOutOfRange);
static_assert(GCLKGAMMA_ERR_GRAY_LEVEL_BIT == gclkgamma::kGrayLevelBitOutOfRange);
static_assert(GCLKGAMMA_ERR_NULL == gclkgamma::kNullPointer);
static_assert(GCLKGAMMA_ERR_NO_MEMORY == gclkgamma::kNoMemory);

namespace {

void clearTables(gclkgamma_tables &tables) noexcept {
    std::memset(tables.standard, 0, sizeof tables.standard);
    std::memset(tables.optimized, 0, sizeof tables.optimized);
    std::memset(tables.cutoff, 0, sizeof tables.cutoff);
    std::memset(tables.result, 0, sizeof tables.result);
}

void copyTable(const gclkgamma::Table &from, int (&to)[GCLKGAMMA_TABLE_SIZE]) {
    const std::size_t count = std::min<std::size_t>(from.size(), GCLKGAMMA_TABLE_SIZE);
    std::copy_n(from.begin(), count, to);
    std::fill(to + count, to + GCLKGAMMA_TABLE_SIZE, 0);
}

}  // namespace

extern "C" {

GCLKGAMMA_API void gclkgamma_settings_init(gclkgamma_settings *settings) {
    if (settings == nullptr) {
        return;
    }
    const gclkgamma::FloatEnvGuard floatEnv;
    const gclkgamma::Settings defaults;
    settings->gclk = defaults.gclk;
    settings->frame_fre = defaults.frameFre;
    settings->refresh_fre = defaults.refreshFre;
    settings->gamma = defaults.gamma;
    settings->merge_bit = defaults.mergeBit;
    settings->delta = defaults.delta;
}

GCLKGAMMA_API int gclkgamma_compute(const gclkgamma_settings *settings,
                                    gclkgamma_tables *tables) {
    if (settings == nullptr || tables == nullptr) {
        return GCLKGAMMA_ERR_NULL;
    }
    const gclkgamma::FloatEnvGuard floatEnv;
    const gclkgamma::Settings in{settings->gclk,  settings->frame_fre, settings->refresh_fre,
                                 settings->gamma, settings->merge_bit, settings->delta};
    try {
        gclkgamma::Tables out;
        // Refused settings get zeros, so nothing is computed from them: a NaN
        // or negative gamma would only raise exceptions a host may trap.
        const int32_t code = gclkgamma::deriveAndValidate(in, out);
        tables->real_gray_level = out.realGrayLevel;
        tables->gray_level_bit = out.grayLevelBit;
        if (code != gclkgamma::kOk) {
            clearTables(*tables);
            return code;
        }
        // Tables an earlier call has grown: once warm, the
        // computation allocates nothing.
        gclkgamma::PooledStorage storage;
        const gclkgamma::Tables &computed = storage.tables();
        gclkgamma::computeTables(in, storage.tables());
        copyTable(computed.standard, tables->standard);
        copyTable(computed.optimized, tables->optimized);
        copyTable(computed.cutoff, tables->cutoff);
        copyTable(computed.result, tables->result);
        return code;
    } catch (...) {
        // Out of memory: nothing is vouched for.
        std::memset(tables, 0, sizeof *tables);
        return GCLKGAMMA_ERR_NO_MEMORY;
    }
}

GCLKGAMMA_API const char *gclkgamma_error_text(int code) {
    const gclkgamma::FloatEnvGuard floatEnv;
    return gclkgamma::errorText(code);
}

}  // extern "C"
