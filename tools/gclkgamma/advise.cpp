// gclkgamma advise: the command line of the advice and its output.  The
// candidates, the clock model and the ranking live in report/advice.h, shared
// with the page and the Python module.
#include "advise.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

#include "files/careful_file.h"
#include "options.h"
#include "pipeline/validation.h"
#include "report/advice.h"

namespace gclkgamma::tool {
namespace {

constexpr const char *kAdviseDescription =
    "gclkgamma advise: the GCLK, refresh frequency and merge-bit with the smoothest dark end\n"
    "for a panel's limits, ranked.";

constexpr const char *kAdviseFooter =
    "The clock model (an approximation): the grayscale clock runs at\n"
    "  (GCLK + line overhead) x scan lines x refresh frequency   cycles per second\n"
    "(line-switch time ignored unless --line-overhead gives it in cycles per line); a\n"
    "candidate is kept only where that is at most --max-gclk-mhz.  The grid is GCLK\n"
    "outermost, then frame, refresh (ascending), merge-bit, as in a sweep.\n"
    "\n"
    "Each kept candidate is computed by the library and judged by the sweep's figures.\n"
    "The ranking, exactly:\n"
    "  1. only candidates the library accepts whose result table never falls and stays\n"
    "     within 0..65535 (three channels: every channel; each figure below from the\n"
    "     worst channel);\n"
    "  2. the most distinct result values among codes 0..N-1 (--dark-codes N);\n"
    "  3. the smallest nonzero result value (the faintest level the panel shows);\n"
    "  4. the highest refresh frequency;\n"
    "  5. the smallest largest step;\n"
    "  6. ties by the grid order.\n"
    "Each row prints every figure the ranking used, the clock it needs in MHz and the\n"
    "options that reproduce it; the table format also prints the first row as a\n"
    "ready command line.\n"
    "\n"
    "Example: gclkgamma advise --frame-fre 50 --scan-lines 32 --max-gclk-mhz 60 --gamma 2.2";

std::string adviseUsage(const std::string &message) {
    std::cerr << "gclkgamma: advise: " << message << " (see gclkgamma advise --help)\n";
    return message;
}

}  // namespace

int runAdvise(int argc, char **argv) {
    CLI::App app{kAdviseDescription, "gclkgamma advise"};
    app.footer(kAdviseFooter);
    app.get_formatter()->column_width(30);

    report::AdviceLimits limits;
    report::parseIntAxis("16:1024", limits.gclk);
    report::parseIntAxis("0:3", limits.mergeBit);
    std::string frameText, linesText, clockText, minText = "960", maxText = "7680", stepText,
                                                  gclkText, mergeText, deltaText = "0",
                                                  gammaText = "3.0", darkText = "32", topText = "10",
                                                  overheadText = "0", formatText = "table",
                                                  jobsText;
    app.add_option("--frame-fre", frameText, "frame frequencies in Hz (one or a list A,B)")
        ->type_name("HZ|A,B");
    app.add_option("--scan-lines", linesText, "the lines the panel scans")->type_name("L");
    app.add_option("--max-gclk-mhz", clockText, "the driver's grayscale clock limit in MHz")
        ->type_name("F");
    app.add_option("--min-refresh", minText, "the lowest refresh frequency (default 960)")
        ->type_name("HZ");
    app.add_option("--max-refresh", maxText, "the highest refresh frequency (default 7680)")
        ->type_name("HZ");
    app.add_option("--refresh-step", stepText,
                   "refresh step from --min-refresh (default: multiples of the frame\n"
                   "frequency, as sub-periods are whole)")
        ->type_name("HZ");
    app.add_option("--gclk", gclkText, "GCLK values (default 16:1024)")
        ->type_name("V|A,B|START:STOP[:STEP]");
    app.add_option("--merge-bit", mergeText, "merge-bit modes (default 0:3)")
        ->type_name("V|A,B|START:STOP[:STEP]");
    app.add_option("--delta", deltaText, "the delta (default 0)")->type_name("N");
    app.add_option("--gamma", gammaText, "the gamma exponent, or R,G,B (default 3.0)")
        ->type_name("X|R,G,B");
    app.add_option("--dark-codes", darkText, "the dark end: codes 0..N-1 (default 32)")->type_name("N");
    app.add_option("--top", topText, "rows to list (default 10)")->type_name("K");
    app.add_option("--line-overhead", overheadText, "cycles added per line (default 0)")->type_name("N");
    app.add_option("--format", formatText, "table (default), csv or json")->type_name("FORMAT");
    app.add_option("--jobs", jobsText, "threads to compute with (default: all cores)")->type_name("N");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        if (error.get_exit_code() == 0) {
            return app.exit(error);
        }
        adviseUsage(error.what());
        return kExitUsage;
    }
    for (const CLI::Option *option : app.get_options()) {
        if (option->count() > 1) {
            adviseUsage(option->get_name() + " is given " + std::to_string(option->count()) +
                        " times; give it once");
            return kExitUsage;
        }
    }

    std::vector<std::string> missing;
    for (const auto &[name, text] : {std::pair{"--frame-fre", &frameText}, {"--scan-lines", &linesText},
                                     {"--max-gclk-mhz", &clockText}}) {
        if (text->empty()) {
            missing.emplace_back(name);
        }
    }
    if (!missing.empty()) {
        std::string names;
        for (std::size_t i = 0; i < missing.size(); ++i) {
            names += (i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ") + missing[i];
        }
        adviseUsage(names + (missing.size() == 1 ? " is required" : " are required"));
        return kExitUsage;
    }

    // Every number as every shell reads it.
    const auto readInt = [](const char *name, const std::string &text, int32_t &target) {
        const Int32Parse parsed = parseInt32(text);
        if (!parsed.value) {
            adviseUsage(std::string(name) + ": " + parsed.error);
            return false;
        }
        target = *parsed.value;
        return true;
    };
    int32_t dark = 0;
    int32_t top = 0;
    if (!readInt("--scan-lines", linesText, limits.scanLines) ||
        !readInt("--min-refresh", minText, limits.minRefresh) ||
        !readInt("--max-refresh", maxText, limits.maxRefresh) ||
        (!stepText.empty() && !readInt("--refresh-step", stepText, limits.refreshStep)) ||
        !readInt("--delta", deltaText, limits.delta) || !readInt("--dark-codes", darkText, dark) ||
        !readInt("--top", topText, top) || !readInt("--line-overhead", overheadText, limits.lineOverhead)) {
        return kExitUsage;
    }
    if (!stepText.empty() && limits.refreshStep < 1) {
        adviseUsage("--refresh-step " + stepText + " is not positive: it must be at least 1");
        return kExitUsage;
    }
    limits.darkCodes = dark;
    limits.top = top;
    for (const std::string &part : report::splitList(frameText)) {
        int32_t f = 0;
        if (!readInt("--frame-fre", part, f)) {
            return kExitUsage;
        }
        limits.frameFres.push_back(f);
    }
    if (const auto hz = report::parseMegahertz(clockText)) {
        limits.maxClockHz = *hz;
    } else {
        adviseUsage("--max-gclk-mhz: '" + clockText +
                    "' is not a positive number of MHz (at most 6 decimals)");
        return kExitUsage;
    }
    for (const auto &[name, text, axis] : {std::tuple{"--gclk", &gclkText, &limits.gclk},
                                          {"--merge-bit", &mergeText, &limits.mergeBit}}) {
        if (!text->empty()) {
            *axis = {};
            if (const std::string error = report::parseIntAxis(*text, *axis); !error.empty()) {
                adviseUsage(std::string(name) + ": " + error);
                return kExitUsage;
            }
        }
    }
    limits.gammas.clear();
    for (const std::string &part : report::splitList(gammaText)) {
        const std::optional<float> g = report::parseSingle(part);
        if (!g || validationCode(*g, 100, 11) == kGammaOutOfRange) {
            adviseUsage("--gamma: '" + part +
                        "' is not a gamma exponent: it must lie strictly between 1 and 5");
            return kExitUsage;
        }
        limits.gammas.push_back(*g);
    }
    if (formatText != "table" && formatText != "csv" && formatText != "json") {
        adviseUsage("--format: '" + formatText + "' is not one of table, csv, json");
        return kExitUsage;
    }
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    if (!jobsText.empty()) {
        const Int32Parse parsed = parseInt32(jobsText);
        if (!parsed.value || *parsed.value < 1 || *parsed.value > 1024) {
            adviseUsage("--jobs: '" + jobsText + "' is not a thread count 1..1024");
            return kExitUsage;
        }
        jobs = static_cast<unsigned>(*parsed.value);
    }
    if (const std::string problem = report::limitsProblem(limits); !problem.empty()) {
        adviseUsage(problem);
        return kExitUsage;
    }

    const report::Advice advice = report::advise(limits, jobs);
    if (!advice.error.empty()) {
        files::writeAllTo(STDERR_FILENO, "gclkgamma: advise: " + advice.error + "\n");
        return kExitFailed;
    }
    if (!files::writeAllTo(STDOUT_FILENO, report::formatAdvice(limits, advice, formatText))) {
        files::writeAllTo(STDERR_FILENO, std::string("gclkgamma: cannot write to standard output: ") +
                                             std::strerror(errno) + "\n");
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace gclkgamma::tool
