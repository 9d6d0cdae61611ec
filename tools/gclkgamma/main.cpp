// gclkgamma: the gamma-correction table for a set of display settings, in one
// command; "gclkgamma sweep" evaluates many settings at once.  Parses the
// command line, computes the tables with the core's pure computation, judges
// them and writes what was asked for, every file of a run or none.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ios>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "advise.h"
#include "context/gamma_correction.h"
#include "diagnostics/diagnostic_dump.h"
#include "files/careful_file.h"
#include "options.h"
#include "shell/plot_svg.h"
#include "shell/report.h"
#include "sweep.h"

namespace gclkgamma::tool {
namespace {

void fail(const std::string &message) { files::writeAllTo(STDERR_FILENO, "gclkgamma: " + message + "\n"); }

// The library's reasons for rejecting the run, one per distinct message (the
// gray-level checks say the same for every channel).
std::vector<std::string> rejections(const shell::Run &run) {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        if (run.channels[i].code == 0) {
            continue;
        }
        std::string message = shell::rejectionText(run, i);
        bool seen = false;
        for (const std::string &earlier : messages) {
            seen = seen || earlier == message;
        }
        if (!seen) {
            messages.push_back(std::move(message));
        }
    }
    return messages;
}

// The snapshot of a single-channel run, as process() would write it.
std::string dumpText(const shell::Run &run) {
    const shell::Channel &channel = run.channels.front();
    const Tables &t = channel.tables;
    // process() marks the model as set before it writes the snapshot.
    const DumpFields fields{.grayLevelBit = t.grayLevelBit,
                            .realGrayLevel = t.realGrayLevel,
                            .gclk = run.gclk,
                            .frameFre = run.frameFre,
                            .refreshFre = run.refreshFre,
                            .gammaValue = channel.gamma,
                            .gammaModel = 1,
                            .mergeBit = run.mergeBit,
                            .gammaDelta = run.delta};
    return formatDiagnosticDump(fields, DumpTables{t.standard, t.optimized, t.cutoff, t.result});
}

std::optional<std::string> checkDumpDirectory(const std::filesystem::path &dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) {
        return "cannot write the diagnostic dump: " + dir.string() + ": " + std::strerror(errno);
    }
    if (!S_ISDIR(info.st_mode)) {
        return "cannot write the diagnostic dump: " + dir.string() + " is not a directory";
    }
    return std::nullopt;
}

// Two outputs of one run naming one file (after links are followed) would
// leave only the last: a usage error, found before anything is computed.
std::optional<std::string> sameFileTwice(const RunOptions &options) {
    struct Named {
        const char *option;
        std::filesystem::path path;
        files::Links links;
    };
    std::vector<Named> outputs;
    if (options.printTable && options.output.file) {
        outputs.push_back({"-o", *options.output.file, files::Links::kFollow});
    }
    if (options.plot) {
        outputs.push_back({"--plot", *options.plot, files::Links::kFollow});
    }
    if (options.dumpDir) {
        outputs.push_back(
            {"--dump", *options.dumpDir / kDiagnosticDumpFileName, files::Links::kRefuse});
    }
    std::vector<std::optional<files::FileIdentity>> identities;
    for (const Named &output : outputs) {
        identities.push_back(files::identify(output.path, output.links));
    }
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        for (std::size_t j = i + 1; j < outputs.size(); ++j) {
            if (identities[i] && identities[j] && *identities[i] == *identities[j]) {
                return std::string(outputs[i].option) + " and " + outputs[j].option +
                       " name the same file, " + outputs[j].path.string() +
                       ": give each output a file of its own";
            }
        }
    }
    return std::nullopt;
}

int runOnce(RunOptions &options) {
    if (auto clash = sameFileTwice(options)) {
        fail(*clash);
        return kExitUsage;
    }
    shell::Run &run = options.run;
    shell::computeRun(run);

    // The summary asked for is printed also when --strict fails the run:
    // that is when it matters.  Beside a machine format on stdout it goes to
    // stderr, so that stdout stays one file of that format.
    const std::string summary = options.summary ? shell::formatSummary(run) : std::string{};
    const int summaryFd = options.summaryToStderr ? STDERR_FILENO : STDOUT_FILENO;
    const auto failStrictly = [&] {
        if (!summary.empty()) {
            files::writeAllTo(summaryFd, summary);
        }
        return kExitFailed;
    };

    const bool rejected = !run.accepted();
    if (rejected) {
        for (const std::string &message : rejections(run)) {
            if (!options.force) {
                fail(message);
            } else if (options.strict) {
                fail("error: " + message + " (--strict: nothing written, also with --force)");
            } else {
                fail("warning: " + message + "; computing anyway (--force)");
            }
        }
        if (!options.force) {
            return kExitFailed;
        }
    }
    const std::vector<std::string> problems = shell::warnings(run);
    for (const std::string &problem : problems) {
        fail(options.strict ? "error: " + problem + " (--strict: nothing written)"
                            : "warning: " + problem);
    }
    if (options.strict && (rejected || !problems.empty())) {
        return failStrictly();
    }
    if (options.trace) {
        for (const shell::Channel &channel : run.channels) {
            std::string trace;
            appendTrace(channel.tables.optimized, trace);
            files::writeAllTo(STDERR_FILENO, trace);
        }
    }

    // Every output is prepared before any is put in place.
    files::OutputSet files;
    std::string toStdout;
    if (options.printTable) {
        const shell::Rendered table = shell::render(run, options.format);
        if (!table.ok) {
            fail(table.error);
            return kExitFailed;
        }
        if (!options.output.file && options.format.format == shell::Format::kBin &&
            ::isatty(STDOUT_FILENO) == 1) {
            fail("the bytes of --format bin are not written to a terminal; give -o FILE or "
                 "redirect stdout");
            return kExitFailed;
        }
        if (options.output.file) {
            if (auto error = files.add(*options.output.file, table.text)) {
                fail(*error);
                return kExitFailed;
            }
        } else {
            toStdout += table.text;
        }
    }
    if (options.plot) {
        const shell::YAxis axis =
            options.plotLog ? shell::YAxis::kLogarithmic : shell::YAxis::kLinear;
        if (auto error = files.add(*options.plot, shell::renderPlot(run, axis))) {
            fail(*error);
            return kExitFailed;
        }
    }
    if (options.dumpDir) {
        if (auto error = checkDumpDirectory(*options.dumpDir)) {
            fail(*error);
            return kExitFailed;
        }
        // The same rules as the library's own dump: never through a link or
        // into a special file.
        if (auto error = files.add(*options.dumpDir / kDiagnosticDumpFileName, dumpText(run),
                                   files::kDumpPolicy)) {
            fail(*error);
            return kExitFailed;
        }
    }
    if (!summary.empty() && summaryFd == STDOUT_FILENO) {
        toStdout += (toStdout.empty() ? "" : "\n") + summary;
    }
    if (auto error = files.commit()) {
        fail(*error);
        return kExitFailed;
    }
    if (!toStdout.empty() && !files::writeAllTo(STDOUT_FILENO, toStdout)) {
        fail(std::string("cannot write to standard output: ") + std::strerror(errno));
        return kExitFailed;
    }
    if (!summary.empty() && summaryFd == STDERR_FILENO) {
        files::writeAllTo(STDERR_FILENO, summary);
    }
    return kExitOk;
}

}  // namespace
}  // namespace gclkgamma::tool

int main(int argc, char **argv) {
    using namespace gclkgamma::tool;
    // Where a temporary file cannot be unnamed, an interrupted run still
    // leaves none behind.
    gclkgamma::files::removeTemporariesOnSignal();
    // Standard input (a settings file "-") is read through its buffer, not
    // a C stdio call per byte.
    std::ios::sync_with_stdio(false);
    if (argc >= 2 && std::string_view(argv[1]) == "advise") {
        return runAdvise(argc - 1, argv + 1);
    }
    if (argc >= 2 && std::string_view(argv[1]) == "sweep") {
        Parsed<SweepOptions> parsed = parseSweepCommandLine(argc - 1, argv + 1);
        if (!parsed.options) {
            return parsed.exitCode;
        }
        return runSweep(*parsed.options);
    }
    Parsed<RunOptions> parsed = parseRunCommandLine(argc, argv);
    if (!parsed.options) {
        return parsed.exitCode;
    }
    return runOnce(*parsed.options);
}
