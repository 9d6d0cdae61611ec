// The thread-safe C interface: each call computes on its own storage with
// the pure computation, so it prints nothing, writes no file and shares
// nothing with the process-wide context or with other threads.
#include <algorithm>
#include <cstring>

#include "gclkgamma.h"
#include "api/storage_pool.h"
#include "pipeline/compute.h"
#include "pipeline/validation.h"

namespace {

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
    const gclkgamma::Settings in{settings->gclk,  settings->frame_fre, settings->refresh_fre,
                                 settings->gamma, settings->merge_bit, settings->delta};
    try {
        gclkgamma::PooledStorage storage;  // warm: the computation allocates nothing
        const gclkgamma::Tables &out = storage.tables();
        const int32_t code = gclkgamma::computeTables(in, storage.tables(), storage.workspace());
        tables->real_gray_level = out.realGrayLevel;
        tables->gray_level_bit = out.grayLevelBit;
        if (code != gclkgamma::kOk) {
            std::memset(tables->standard, 0, sizeof tables->standard);
            std::memset(tables->optimized, 0, sizeof tables->optimized);
            std::memset(tables->cutoff, 0, sizeof tables->cutoff);
            std::memset(tables->result, 0, sizeof tables->result);
            return code;
        }
        copyTable(out.standard, tables->standard);
        copyTable(out.optimized, tables->optimized);
        copyTable(out.cutoff, tables->cutoff);
        copyTable(out.result, tables->result);
        return code;
    } catch (...) {
        // Out of memory: nothing is vouched for.
        std::memset(tables, 0, sizeof *tables);
        return GCLKGAMMA_ERR_NO_MEMORY;
    }
}

GCLKGAMMA_API const char *gclkgamma_error_text(int code) {
    return gclkgamma::errorText(code);
}

}  // extern "C"
