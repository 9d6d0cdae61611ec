// The Linux library's tables that web/tests/tables.mjs compares the page's
// WebAssembly module with: the parameter sets of the cross-platform table
// comparison (tests/cross_platform/parameter_sets.h), continued with more
// pseudo-random sets, each computed natively, one record per set:
//
//   case <index> <gclk> <frame> <refresh> <gamma bits, 8 hex digits> <merge bit> <delta>
//        <code> <real gray level> <bit depth>
//   standard <count> <values>
//   optimized <count> <values>
//   cutoff <count> <values>
//   result <count> <values>
//
// The code and derived values are what gclkgamma_compute() of the shared
// library returns.  For accepted sets the tables are its tables; for
// rejected sets they are what the core computes anyway (the page's
// "Compute anyway", the tool's --force), which gclkgamma_compute() does not
// hand out.  The core must agree with the shared library wherever both give
// an answer, or the program fails.
//
// Usage: web_table_reference <count of sets> <output file>
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <span>
#include <string>

#include "gclkgamma.h"
#include "pipeline/compute.h"
#include "parameter_sets.h"

namespace {

void writeTable(std::ostream &out, const char *name, std::span<const int32_t> values) {
    out << name << ' ' << values.size();
    for (const int32_t v : values) {
        out << ' ' << v;
    }
    out << '\n';
}

bool sameTable(std::span<const int> api, const gclkgamma::Table &core) {
    return api.size() == core.size() && std::equal(api.begin(), api.end(), core.begin());
}

}  // namespace

int main(int argc, char **argv) {
    int count = 0;
    if (argc == 3) {
        const char *const end = argv[1] + std::strlen(argv[1]);
        const auto [ptr, ec] = std::from_chars(argv[1], end, count);
        if (ec != std::errc{} || ptr != end) {
            count = 0;
        }
    }
    if (count < fixedParameterSetCount()) {
        std::cerr << "usage: web_table_reference <count of sets, at least " << fixedParameterSetCount()
                  << "> <output file>\n";
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary);
    if (!out) {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }

    uint32_t state = 20240601u;
    gclkgamma::Tables forced;
    int accepted = 0;
    for (int index = 0; index < count; ++index) {
        ParameterSet c;
        parameterSet(index, &state, &c);

        gclkgamma_settings s;
        gclkgamma_settings_init(&s);
        s.gclk = c.gclk;
        s.frame_fre = c.frame;
        s.refresh_fre = c.refresh;
        s.gamma = c.gamma;
        s.merge_bit = c.mergeBit;
        s.delta = c.delta;
        static gclkgamma_tables api;
        const int code = gclkgamma_compute(&s, &api);

        const gclkgamma::Settings settings{c.gclk, c.frame, c.refresh, c.gamma, c.mergeBit,
                                           c.delta};
        const int32_t coreCode = gclkgamma::computeTables(settings, forced);
        if (coreCode != code || forced.realGrayLevel != api.real_gray_level ||
            forced.grayLevelBit != api.gray_level_bit ||
            (code == GCLKGAMMA_OK &&
             !(sameTable(api.standard, forced.standard) &&
               sameTable(api.optimized, forced.optimized) && sameTable(api.cutoff, forced.cutoff) &&
               sameTable(api.result, forced.result)))) {
            std::cerr << "set " << index << ": the core and gclkgamma_compute() disagree\n";
            return 1;
        }

        char gammaBits[16];
        std::snprintf(gammaBits, sizeof gammaBits, "%08x",
                      static_cast<unsigned>(bitsOfFloat(c.gamma)));
        out << "case " << index << ' ' << c.gclk << ' ' << c.frame << ' ' << c.refresh << ' '
            << gammaBits << ' ' << c.mergeBit << ' ' << c.delta << ' ' << code << ' '
            << api.real_gray_level << ' ' << api.gray_level_bit << '\n';
        if (code == GCLKGAMMA_OK) {
            ++accepted;
            writeTable(out, "standard", api.standard);
            writeTable(out, "optimized", api.optimized);
            writeTable(out, "cutoff", api.cutoff);
            writeTable(out, "result", api.result);
        } else {
            writeTable(out, "standard", forced.standard);
            writeTable(out, "optimized", forced.optimized);
            writeTable(out, "cutoff", forced.cutoff);
            writeTable(out, "result", forced.result);
        }
    }
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[2] << "\n";
        return 1;
    }
    std::cerr << count << " parameter sets (" << accepted << " accepted, " << count - accepted
              << " rejected) written to " << argv[2] << "\n";
    return 0;
}
