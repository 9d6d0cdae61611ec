// --summary: a few lines on each result table's quality, the things a display
// engineer checks before loading it into a driver.
#include <fmt/format.h>

#include <vector>

#include "shell/report.h"
#include "shell/table_figures.h"

namespace gclkgamma::shell {
namespace {

// How many places a list in the summary names before it says "...".
constexpr std::size_t kListed = 5;

// Writes the dots only when it is handed more than kListed items, so a caller that stops
// collecting early must still collect one extra.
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

// The lines for one table, each starting with `indent`.
std::string summarizeTable(const Table &result, const std::string &indent) {
    if (result.empty()) {
        return indent + "result table: empty (the cutoff stage refused these settings)\n";
    }
    const TableFigures f = analyzeTable(result);
    std::string out = fmt::format("{}result table: {} entries, {} distinct levels, {}..{}\n",
                                  indent, f.entries, f.distinctLevels, f.minimum, f.maximum);
    // The step positions are -1 for a table of one entry, which has no steps to describe; with two
    // entries or more both are at least 1, so the code before them exists.
    if (f.smallestStepAt > 0) {
        out += fmt::format("{}smallest step: {} (code {} -> {})\n", indent, f.smallestStep,
                           f.smallestStepAt - 1, f.smallestStepAt);
        out += fmt::format("{}largest step: {} (code {} -> {})\n", indent, f.largestStep,
                           f.largestStepAt - 1, f.largestStepAt);
        if (f.fallCount == 0) {
            out += indent + "never falls\n";
        } else {
            std::vector<std::string> falls;
            // Runs until kListed + 1 falls are held, as the sixth is what makes listOf add its
            // dots. With nine falls six are collected, five are named, and the total of nine comes
            // from fallCount.
            for (std::size_t i = 1; i < result.size() && falls.size() <= kListed; ++i) {
                if (result[i] < result[i - 1]) {
                    falls.push_back(fmt::format("code {} -> {} ({} -> {})", i - 1, i,
                                                result[i - 1], result[i]));
                }
            }
            out += fmt::format("{}falls {} time{}: {}\n", indent, f.fallCount,
                               f.fallCount == 1 ? "" : "s", listOf(falls));
        }
    }
    if (f.outOfRangeCount > 0) {
        std::vector<std::string> outside;
        for (std::size_t i = 0; i < result.size() && outside.size() <= kListed; ++i) {
            // The same bounds as in analyzeTable; if the two differed, the count and the places
            // named after it would disagree.
            if (result[i] < 0 || result[i] > 65535) {
                outside.push_back(fmt::format("code {} = {}", i, result[i]));
            }
        }
        out += fmt::format(
            "{}warning: {} entr{} outside 0..65535, which a 16-bit register cannot hold: {}\n",
            indent, f.outOfRangeCount, f.outOfRangeCount == 1 ? "y lies" : "ies lie",
            listOf(outside));
    }
    return out;
}

}  // namespace

std::string formatSummary(const Run &run) {
    // A single table needs no heading or indent, and a run without channels gives an empty text.
    // With three channels each table is headed by its gamma, and the indent sets its lines off
    // under that heading.
    if (!run.threeChannels()) {
        return run.channels.empty() ? std::string{}
                                    : summarizeTable(run.channels.front().tables.result, "");
    }
    std::string out;
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        out += fmt::format("{} channel, gamma {}:\n", channelName(run, i),
                           formatSingle(run.channels[i].gamma));
        out += summarizeTable(run.channels[i].tables.result, "  ");
    }
    return out;
}

}  // namespace gclkgamma::shell
