// gclkgamma advise: the command line of the advice and its output.  The
// candidates, the clock model and the ranking live in shell/advice.h, shared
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
#include "shell/advice.h"

namespace gclkgamma::tool {
namespace {

// Line breaks in this text are set by hand, so a reworded line has to be wrapped again here.
constexpr const char *kAdviseDescription =
    "gclkgamma advise: the GCLK, refresh frequency and merge-bit with the smoothest dark end\n"
    "for a panel's limits, ranked.";

// States in prose what shell::advise() computes, so the clock formula, the bounds and the ranking
// order must change together with that code. For example, GCLK 512 with 32 scan lines at 3840 Hz
// needs 512 * 32 * 3840 = 62914560 cycles per second, or 62.9 MHz: a limit of 60 MHz drops that
// candidate, while 1920 Hz needs half the clock and stays.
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

// Only prints the message; it does not end the run, so each caller returns kExitUsage itself.
std::string adviseUsage(const std::string &message) {
    std::cerr << "gclkgamma: advise: " << message << " (see gclkgamma advise --help)\n";
    return message;
}

}  // namespace

// Runs in stages, each of which can end the run: parse, refuse repeated options, turn the texts
// into limits, check format and thread count, compute, write. Faults in the command line return
// kExitUsage before any computing starts; an error from the computation or a failed write returns
// kExitFailed.
int runAdvise(int argc, char **argv) {
    CLI::App app{kAdviseDescription, "gclkgamma advise"};
    app.footer(kAdviseFooter);
    app.get_formatter()->column_width(30);

    shell::AdviceTexts texts;
    // These are references into texts, not copies: CLI11 stores each option straight into the
    // struct that readAdviceTexts() takes below. An option that is not given leaves its field as
    // AdviceTexts initialised it.
    std::string &frameText = texts.frameFre, &linesText = texts.scanLines, &clockText = texts.maxGclkMhz,
                &minText = texts.minRefresh, &maxText = texts.maxRefresh, &stepText = texts.refreshStep,
                &gclkText = texts.gclk, &mergeText = texts.mergeBit, &deltaText = texts.delta,
                &gammaText = texts.gamma, &darkText = texts.darkCodes, &topText = texts.top,
                &overheadText = texts.lineOverhead;
    std::string formatText = "table";
    // Kept as text so that an empty string can mean "not given" and a bad count can be quoted in
    // the message.
    std::string jobsText;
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
        // CLI11 also reports --help by throwing, with exit code 0. That case goes to app.exit(),
        // which prints the help; real errors get the tool's own message and kExitUsage in place of
        // CLI11's numbering.
        if (error.get_exit_code() == 0) {
            return app.exit(error);
        }
        adviseUsage(error.what());
        return kExitUsage;
    }
    for (const CLI::Option *option : app.get_options()) {
        // count() is the number of values the option collected. More than one is refused, so that
        // no value silently wins over another.
        if (option->count() > 1) {
            adviseUsage(option->get_name() + " is given " + std::to_string(option->count()) +
                        " times; give it once");
            return kExitUsage;
        }
    }

    shell::AdviceLimits limits;
    // An empty string means that limits is filled and usable; any other text is the message for
    // the user.
    if (const std::string problem = shell::readAdviceTexts(texts, limits); !problem.empty()) {
        adviseUsage(problem);
        return kExitUsage;
    }
    // The comparison is exact, so "CSV" is refused. Checking here means that a misspelt format
    // does not cost a whole computation first.
    if (formatText != "table" && formatText != "csv" && formatText != "json") {
        adviseUsage("--format: '" + formatText + "' is not one of table, csv, json");
        return kExitUsage;
    }
    // hardware_concurrency() may return 0 when the number is unknown, hence the floor of one
    // thread.
    unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
    if (!jobsText.empty()) {
        const Int32Parse parsed = parseInt32(jobsText);
        // The parsed value is tested for presence before it is read. 1 and 1024 pass, 0 and 1025
        // do not, and with the lower bound checked the cast to unsigned keeps the value.
        if (!parsed.value || *parsed.value < 1 || *parsed.value > 1024) {
            adviseUsage("--jobs: '" + jobsText + "' is not a thread count 1..1024");
            return kExitUsage;
        }
        jobs = static_cast<unsigned>(*parsed.value);
    }
    const shell::Advice advice = shell::advise(limits, jobs);
    if (!advice.error.empty()) {
        files::writeAllTo(STDERR_FILENO, "gclkgamma: advise: " + advice.error + "\n");
        return kExitFailed;
    }
    // The whole output is formatted before the first byte is written. The message reads errno as
    // the failed write left it, so no other system call belongs between the two.
    if (!files::writeAllTo(STDOUT_FILENO, shell::formatAdvice(limits, advice, formatText))) {
        files::writeAllTo(STDERR_FILENO, std::string("gclkgamma: cannot write to standard output: ") +
                                             std::strerror(errno) + "\n");
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace gclkgamma::tool
