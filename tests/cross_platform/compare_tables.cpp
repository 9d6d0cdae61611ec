// Compares the tables platform_tables wrote on two platforms (the Linux shared
// library and the Windows DLL), entry for entry.
//
// The tables must be identical, except where the two C libraries' pow()
// differ in the last place and that moves a standard-curve entry across a
// rounding boundary.  Such a difference is accepted only when all of this
// holds, and each one is named:
//  - every standard-curve entry that differs is off by exactly one count,
//    and its single-precision product lies within one unit in the last place
//    of the boundary k + 0.5 on both platforms;
//  - the core's pipeline, replayed over all sets in order (state carries
//    from set to set as in a host process) from the standard curves that
//    each platform's pow() values give, reproduces each platform's tables
//    exactly.  On the platform that runs this program, the replay from its
//    own pow() values must also match the core's own standard curve.
// Any other difference fails.
//
// Usage: compare_tables <first platform's file> <second platform's file>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/int32_arith.h"
#include "context/gamma_correction.h"
#include "reference/cutoff_table.h"
#include "pipeline/driver.h"
#include "pipeline/optimized_curve.h"
#include "reference/scan_order.h"
#include "pipeline/standard_curve.h"
#include "parameter_sets.h"

namespace {

using gclkgamma::GammaCorrection;
using gclkgamma::Table;

constexpr int kEntries = gclkgamma::kInputCodes;

struct Record {
    int index = 0;
    ParameterSet params{};
    uint32_t gammaBits = 0;
    int code = 0, realGrayLevel = 0, bits = 0;
    std::vector<double> powValues;
    Table table;
};

std::optional<std::vector<Record>> readTables(const char *path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cerr << "cannot read " << path << "\n";
        return std::nullopt;
    }
    std::vector<Record> records;
    std::string word;
    while (in >> word) {
        Record r;
        std::string hex;
        if (word != "case" ||
            !(in >> r.index >> r.params.gclk >> r.params.frame >> r.params.refresh >> hex >>
              r.params.mergeBit >> r.params.delta >> r.code >> r.realGrayLevel >> r.bits)) {
            break;
        }
        r.gammaBits = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        r.params.gamma = floatFromBits(r.gammaBits);
        if (!(in >> word) || word != "pow") break;
        for (int i = 0; i < kEntries && in >> hex; ++i) {
            const uint64_t bits = std::stoull(hex, nullptr, 16);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            r.powValues.push_back(value);
        }
        std::size_t count = 0;
        if (r.powValues.size() != kEntries || !(in >> word) || word != "table" || !(in >> count) ||
            count > 1024) {
            break;
        }
        r.table.resize(count);
        for (auto &v : r.table) in >> v;
        if (!in) break;
        records.push_back(std::move(r));
    }
    if (!in.eof()) {
        std::cerr << path << ": malformed after " << records.size() << " parameter sets\n";
        return std::nullopt;
    }
    return records;
}

// Standard-curve entry i from a pow() value, with the precision of each step
// as the standard curve defines it.
float singleProduct(double power, int32_t realGrayLevel) {
    return static_cast<float>(power) * static_cast<float>(realGrayLevel);
}
int32_t standardEntry(double power, int32_t realGrayLevel) {
    const float rounded =
        static_cast<float>(static_cast<double>(singleProduct(power, realGrayLevel)) + 0.5);
    return gclkgamma::toInt32(rounded);
}

// A host process's context, replayed with the core's stages from a given set
// of pow() values.
class Replay {
public:
    // Runs one set and returns its standard curve; `result` receives what
    // getCorrectedDataSet() would copy.
    Table run(const Record &r, Table &result) {
        GammaCorrection &g = context_;
        g.m_GCLK = r.params.gclk;
        g.m_FrameFre = r.params.frame;
        g.m_RefreshFre = r.params.refresh;
        g.m_GammaValue = r.params.gamma;
        g.m_MergeBit = r.params.mergeBit;
        g.m_GammaDelta = r.params.delta;
        code_ = g.get_ErrorInfo();
        g.m_gamma_Standard.clear();
        for (int i = 0; i < kEntries; ++i) {
            g.m_gamma_Standard.push_back(standardEntry(r.powValues[static_cast<std::size_t>(i)],
                                                       g.m_RealGrayLevel));
        }
        g.m_GammaModel = 1;
        gclkgamma::buildOptimizedCurve(g.m_gamma_Standard, g.m_gamma_Optimize);
        gclkgamma::applyDelta(g.m_gamma_Optimize, g.m_GammaDelta);
        gclkgamma::buildScanOrder(g.m_GrayLevelBit,
                                  gclkgamma::keptLowBitsFor(g.m_MergeBit, g.m_RealGrayLevel), scan_);
        refused_ = !gclkgamma::buildCutoffTable(scan_, g.m_RealGrayLevel, g.m_gamma_Optimize,
                                                g.m_gamma_Cutoff, scratch_);
        gclkgamma::buildResultTable(g.m_gamma_Cutoff, g.m_GrayLevelBit, g.m_gamma_Result);
        result.assign(g.m_gamma_Result.begin(),
                      g.m_gamma_Result.begin() +
                          static_cast<long>(std::min(g.m_gamma_Cutoff.size(), g.m_gamma_Result.size())));
        return g.m_gamma_Standard;
    }
    const GammaCorrection &context() const { return context_; }
    int code() const { return code_; }
    // Whether the cutoff stage refused the last set, leaving an earlier set's table.
    bool refused() const { return refused_; }

private:
    GammaCorrection context_;
    Table scan_;
    gclkgamma::CutoffScratch scratch_;
    int code_ = 0;
    bool refused_ = false;
};

std::string describe(const Record &r) {
    std::ostringstream s;
    s << "set " << r.index << " (GCLK " << r.params.gclk << ", frame " << r.params.frame
      << ", refresh " << r.params.refresh << ", gamma " << r.params.gamma << " [0x" << std::hex
      << r.gammaBits << std::dec << "], merge bit " << r.params.mergeBit << ", delta "
      << r.params.delta << ", R " << r.realGrayLevel << ")";
    return s.str();
}

std::string hexBits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIx64, bits);
    return text;
}

// Whether the single product p lies within one unit in its last place of
// the rounding boundary k + 0.5.
bool nearBoundary(float p, int32_t k) {
    const double boundary = static_cast<double>(k) + 0.5;
    const float ulp = std::nextafter(std::fabs(p), std::numeric_limits<float>::infinity()) - std::fabs(p);
    return std::fabs(static_cast<double>(p) - boundary) <= static_cast<double>(ulp);
}

struct Outcome {
    int identical = 0;
    int boundarySets = 0;
    int boundaryEntries = 0;
    int failures = 0;
    long powDifferences = 0;  // pow() values not bit-identical, whatever their effect
};

// Compares two platforms' records of the same sets, in order; writes each
// accepted boundary entry and each difference to `log`.
Outcome compareTables(const std::vector<Record> &first, const std::vector<Record> &second,
                      std::ostream &log) {
    Outcome outcome;
    Replay replayFirst, replaySecond;
    Table coreStandard;  // the core's own standard curve, on this platform
    const auto fail = [&](const std::string &what) {
        log << "DIFFERENCE: " << what << "\n";
        ++outcome.failures;
    };

    for (std::size_t n = 0; n < first.size() && n < second.size(); ++n) {
        const Record &a = first[n];
        const Record &b = second[n];
        if (a.code != b.code || a.realGrayLevel != b.realGrayLevel || a.bits != b.bits) {
            fail(describe(a) + ": get_ErrorInfo gives code/R/bits " + std::to_string(a.code) + "/" +
                 std::to_string(a.realGrayLevel) + "/" + std::to_string(a.bits) + " vs " +
                 std::to_string(b.code) + "/" + std::to_string(b.realGrayLevel) + "/" +
                 std::to_string(b.bits));
            continue;
        }

        Table resultA, resultB;
        const Table standardA = replayFirst.run(a, resultA);
        const Table standardB = replaySecond.run(b, resultB);
        if (replayFirst.code() != a.code || replayFirst.context().m_RealGrayLevel != a.realGrayLevel ||
            replayFirst.context().m_GrayLevelBit != a.bits) {
            fail(describe(a) + ": the core derives other values than the library");
        }
        // This platform's core computes the standard curve from the same
        // pow() that the first file's program used.
        gclkgamma::buildStandardCurve(a.params.gamma, a.realGrayLevel, coreStandard);
        if (coreStandard != standardA) {
            fail(describe(a) + ": the first file's pow() values do not give the core's standard curve");
        }
        if (resultA != a.table) {
            fail(describe(a) + ": the first platform's table is not the core's pipeline result");
        }
        if (resultB != b.table) {
            fail(describe(b) + ": the second platform's table is not the core's pipeline result "
                               "from that platform's pow() values");
        }

        for (std::size_t i = 0; i < a.powValues.size(); ++i) {
            if (std::memcmp(&a.powValues[i], &b.powValues[i], sizeof(double)) != 0) {
                ++outcome.powDifferences;
            }
        }
        if (a.table == b.table && standardA == standardB) {
            ++outcome.identical;
            continue;
        }
        // Every differing standard entry must be a pow() boundary case.
        int here = 0;
        for (int i = 0; i < kEntries; ++i) {
            const auto idx = static_cast<std::size_t>(i);
            if (standardA[idx] == standardB[idx]) continue;
            const float pa = singleProduct(a.powValues[idx], a.realGrayLevel);
            const float pb = singleProduct(b.powValues[idx], b.realGrayLevel);
            const int32_t low = std::min(standardA[idx], standardB[idx]);
            const bool boundary =
                std::abs(static_cast<int64_t>(standardA[idx]) - standardB[idx]) == 1 &&
                nearBoundary(pa, low) && nearBoundary(pb, low);
            char products[96];
            std::snprintf(products, sizeof products, "single products %.9g vs %.9g",
                          static_cast<double>(pa), static_cast<double>(pb));
            const std::string what = describe(a) + ": standard entry " + std::to_string(i) + " = " +
                                     std::to_string(standardA[idx]) + " vs " +
                                     std::to_string(standardB[idx]) + ", pow " +
                                     hexBits(a.powValues[idx]) + " vs " + hexBits(b.powValues[idx]) +
                                     ", " + products;
            if (boundary) {
                log << "pow boundary: " << what << "\n";
                ++outcome.boundaryEntries;
                ++here;
            } else {
                fail(what + " (not a rounding-boundary case)");
            }
        }
        for (std::size_t i = 0; i < std::max(a.table.size(), b.table.size()); ++i) {
            const bool inA = i < a.table.size(), inB = i < b.table.size();
            if (inA && inB && a.table[i] == b.table[i]) continue;
            log << "  result entry " << i << ": " << (inA ? std::to_string(a.table[i]) : "-")
                << " vs " << (inB ? std::to_string(b.table[i]) : "-") << "\n";
        }
        if (here == 0 && a.table != b.table) {
            // Both replays reproduced their platform's table, so a set whose
            // cutoff stage refused shows an earlier set's difference.
            if (replayFirst.refused() && replaySecond.refused()) {
                log << "  (carried over from an earlier set: the cutoff stage refused R "
                    << a.realGrayLevel << ")\n";
            } else {
                fail(describe(a) + ": the tables differ with identical standard curves");
            }
        }
        if (here > 0) ++outcome.boundarySets;
    }
    return outcome;
}

// A record of `base` whose pow() value at `entry` is replaced and whose
// table is recomputed from that, as another C library would give it.
Record withPow(const Record &base, int entry, double power) {
    Record r = base;
    r.powValues[static_cast<std::size_t>(entry)] = power;
    Replay fresh;
    fresh.run(r, r.table);
    return r;
}

// The comparison itself must accept a genuine boundary case and reject any
// other difference: checked on the 2.8 / 16384 set, whose entry 197 has a
// single product of exactly 7954.5, before the real comparison.
bool selfCheck(const Record &set) {
    std::ostringstream log;
    const std::vector<Record> base{set};
    const double p197 = set.powValues[197];
    // The single power one unit lower: the product falls just below 7954.5.
    const float lower = std::nextafter(static_cast<float>(p197), 0.0f);
    const Record boundary = withPow(set, 197, static_cast<double>(lower));
    // A power one count higher at entry 150, far from any boundary.
    const Record shifted =
        withPow(set, 150, set.powValues[150] + 1.0 / static_cast<double>(set.realGrayLevel));
    Record edited = set;
    edited.table[100] = gclkgamma::wrapAdd(edited.table[100], 4);

    const Outcome accepted = compareTables(base, {boundary}, log);
    const Outcome notBoundary = compareTables(base, {shifted}, log);
    const Outcome notPow = compareTables(base, {edited}, log);
    const bool ok = set.realGrayLevel == 16384 && boundary.table != set.table &&
                    accepted.failures == 0 && accepted.boundaryEntries == 1 &&
                    notBoundary.failures > 0 && notPow.failures > 0;
    if (!ok) {
        std::cout << "self-check of the comparison failed:\n" << log.str();
    }
    return ok;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <first tables file> <second tables file>\n";
        return 2;
    }
    const auto first = readTables(argv[1]);
    const auto second = readTables(argv[2]);
    if (!first || !second) return 1;
    const std::size_t expectedSets = static_cast<std::size_t>(parameterSetCount());
    if (first->size() != expectedSets || second->size() != expectedSets) {
        std::cerr << "expected " << expectedSets << " parameter sets, found " << first->size()
                  << " and " << second->size() << "\n";
        return 1;
    }
    // Both programs ran the parameter sets of parameter_sets.h, in order.
    uint32_t state = 20240601u;
    for (std::size_t n = 0; n < expectedSets; ++n) {
        ParameterSet expected;
        parameterSet(static_cast<int>(n), &state, &expected);
        for (const Record *r : {&(*first)[n], &(*second)[n]}) {
            if (r->index != static_cast<int>(n) || r->params.gclk != expected.gclk ||
                r->params.frame != expected.frame || r->params.refresh != expected.refresh ||
                r->gammaBits != bitsOfFloat(expected.gamma) ||
                r->params.mergeBit != expected.mergeBit || r->params.delta != expected.delta) {
                std::cerr << "set " << n << ": the files do not hold the expected parameter sets\n";
                return 1;
            }
        }
    }

    int failures = 0;
    if (!selfCheck(first->front())) ++failures;

    // The named standard-curve cases, from each platform's pow() values.
    for (const auto *records : {&*first, &*second}) {
        for (const Record &r : *records) {
            Table unused;
            Replay fresh;
            if (r.params.gamma == 2.8f && r.realGrayLevel == 16384 &&
                fresh.run(r, unused)[197] != 7955) {
                std::cout << describe(r) << ": standard entry 197 is not 7955\n";
                ++failures;
            }
            if (r.params.gamma == 2.8f && r.realGrayLevel == 8191 &&
                fresh.run(r, unused)[196] != 3921) {
                std::cout << describe(r) << ": standard entry 196 is not 3921\n";
                ++failures;
            }
        }
    }

    const Outcome outcome = compareTables(*first, *second, std::cout);
    failures += outcome.failures;
    std::cout << expectedSets << " parameter sets: " << outcome.identical << " identical, "
              << outcome.boundarySets << " differing only through " << outcome.boundaryEntries
              << " pow() rounding-boundary entries of the standard curve (named above), "
              << outcome.failures << " other differences; " << outcome.powDifferences
              << " of the " << expectedSets * kEntries
              << " pow() values differ between the two C libraries\n";
    return failures == 0 ? 0 : 1;
}
