/*
 * Builds the summary text in one pass down the report: the range line first, then the steps
 * between neighbours, then the register warning. The step and warning parts gather their findings
 * as ready-made strings, and a shared helper joins and shortens them, so the counts printed cover
 * every finding even when the list is cut. It only reads the table and keeps no state between
 * calls.
 */
#include "summary.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>
#include <vector>

namespace gclkgamma::tool {
namespace {

// How many items a list in the summary names before it says "...".
constexpr std::size_t kListed = 5;

// Exactly kListed items are shown in full; a sixth adds ", ..." in place of the rest.
std::string listOf(const std::vector<std::string> &items) {
    std::string out;
    for (std::size_t k = 0; k < items.size() && k < kListed; ++k) {
        out += (k == 0 ? "" : ", ") + items[k];
    }
    if (items.size() > kListed) {
        out += ", ...";
    }
    return out;
}

}  // namespace

std::string summarize(const Table &result) {
    // Must come first: min_element and max_element below return end() for an empty table, which
    // may not be dereferenced.
    if (result.empty()) {
        return "result table: empty (the cutoff stage refused these settings)\n";
    }
    std::string out = fmt::format("result table: {} entries, {} distinct levels, {}..{}\n",
                                  result.size(),
                                  std::set<int32_t>(result.begin(), result.end()).size(),
                                  *std::min_element(result.begin(), result.end()),
                                  *std::max_element(result.begin(), result.end()));
    // A single entry has no neighbour, so the step lines are left out.
    if (result.size() >= 2) {
        // Steps in 64 bits: neighbours at opposite ends of the 32-bit range
        // differ by more than int32 holds.
        std::size_t smallestAt = 1;
        std::size_t largestAt = 1;
        std::vector<std::string> falls;
        // Needs i >= 1, since it reads the entry before i.
        const auto step = [&](std::size_t i) {
            return static_cast<int64_t>(result[i]) - static_cast<int64_t>(result[i - 1]);
        };
        for (std::size_t i = 1; i < result.size(); ++i) {
            // Strict comparison, so the first of several equal steps is reported. For 0, 5, 3 the
            // steps are 5 and -2: smallest at code 1 -> 2, largest at 0 -> 1.
            if (step(i) < step(smallestAt)) {
                smallestAt = i;
            }
            if (step(i) > step(largestAt)) {
                largestAt = i;
            }
            // Equal neighbours are no fall, so a flat table still reports "never falls".
            if (step(i) < 0) {
                falls.push_back(fmt::format("code {} -> {} ({} -> {})", i - 1, i, result[i - 1],
                                            result[i]));
            }
        }
        out += fmt::format("smallest step: {} (code {} -> {})\n", step(smallestAt),
                           smallestAt - 1, smallestAt);
        out += fmt::format("largest step: {} (code {} -> {})\n", step(largestAt), largestAt - 1,
                           largestAt);
        if (falls.empty()) {
            out += "never falls\n";
        } else {
            out += fmt::format("falls {} time{}: {}\n", falls.size(), falls.size() == 1 ? "" : "s",
                               listOf(falls));
        }
    }
    std::vector<std::string> outside;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (result[i] < 0 || result[i] > 65535) {
            outside.push_back(fmt::format("code {} = {}", i, result[i]));
        }
    }
    if (!outside.empty()) {
        out += fmt::format("warning: {} entr{} outside 0..65535, which a 16-bit register cannot "
                           "hold: {}\n",
                           outside.size(), outside.size() == 1 ? "y lies" : "ies lie",
                           listOf(outside));
    }
    return out;
}

}  // namespace gclkgamma::tool
