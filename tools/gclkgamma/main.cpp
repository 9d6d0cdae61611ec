// gclkgamma: the gamma-correction table for a set of display settings, in one
// command; "gclkgamma sweep" evaluates many settings at once.  Parses the
// command line, computes the tables with the core's pure computation, judges
// them and writes what was asked for, every file of a run or none.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/gamma_correction.h"
#include "diagnostics/diagnostic_dump.h"
#include "options.h"
#include "output_file.h"
#include "plot.h"
#include "report/report.h"
#include "sweep.h"

namespace gclkgamma::tool {
namespace {

void fail(const std::string &message) { writeStderr("gclkgamma: " + message + "\n"); }

// The library's reasons for rejecting the run, one per distinct message (the
// gray-level checks say the same for every channel).
std::vector<std::string> rejections(const report::Run &run) {
    std::vector<std::string> messages;
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        if (run.channels[i].code == 0) {
            continue;
        }
        std::string message = report::rejectionText(run, i);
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
std::string dumpText(const report::Run &run) {
    const report::Channel &channel = run.channels.front();
    const Tables &t = channel.tables;
    // process() marks the model as set before it writes the snapshot.
    const DumpFields fields{t.grayLevelBit, t.realGrayLevel, run.gclk,     run.frameFre,
                            run.refreshFre, channel.gamma,   1,            run.mergeBit,
                            run.delta};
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

int runOnce(RunOptions &options) {
    report::Run &run = options.run;
    report::computeRun(run);

    if (!run.accepted()) {
        for (const std::string &message : rejections(run)) {
            fail(options.force ? "warning: " + message + "; computing anyway (--force)" : message);
        }
        if (!options.force) {
            return kExitFailed;
        }
    }
    const std::vector<std::string> problems = report::warnings(run);
    for (const std::string &problem : problems) {
        fail(options.strict ? "error: " + problem + " (--strict: nothing written)"
                            : "warning: " + problem);
    }
    if (options.strict && !problems.empty()) {
        return kExitFailed;
    }
    if (options.trace) {
        for (const report::Channel &channel : run.channels) {
            std::string trace;
            appendTrace(channel.tables.optimized, trace);
            writeStderr(trace);
        }
    }

    // Every output is prepared before any is put in place.
    OutputSet files;
    std::string toStdout;
    if (options.printTable) {
        const report::Rendered table = report::render(run, options.format);
        if (!table.ok) {
            fail(table.error);
            return kExitFailed;
        }
        if (!options.output.file && options.format.format == report::Format::Bin &&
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
        const YAxis axis = options.plotLog ? YAxis::Logarithmic : YAxis::Linear;
        if (auto error = files.add(*options.plot, renderPlot(run, axis))) {
            fail(*error);
            return kExitFailed;
        }
    }
    if (options.dumpDir) {
        if (auto error = checkDumpDirectory(*options.dumpDir)) {
            fail(*error);
            return kExitFailed;
        }
        if (auto error = files.add(*options.dumpDir / kDiagnosticDumpFileName, dumpText(run))) {
            fail(*error);
            return kExitFailed;
        }
    }
    if (options.summary) {
        toStdout += (toStdout.empty() ? "" : "\n") + report::formatSummary(run);
    }
    if (auto error = files.commit()) {
        fail(*error);
        return kExitFailed;
    }
    if (!toStdout.empty() && !writeStdout(toStdout)) {
        fail(std::string("cannot write to standard output: ") + std::strerror(errno));
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace
}  // namespace gclkgamma::tool

int main(int argc, char **argv) {
    using namespace gclkgamma::tool;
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
