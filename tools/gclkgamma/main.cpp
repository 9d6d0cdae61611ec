// gclkgamma: the gamma-correction table for a set of display settings, in one
// command.  Parses the command line, lets the library judge the settings,
// runs the pipeline on a context of its own and writes what was asked for.
#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "computation.h"
#include "diagnostics/diagnostic_dump.h"
#include "formats.h"
#include "options.h"
#include "output_file.h"
#include "plot.h"
#include "summary.h"

namespace gclkgamma::tool {
namespace {

constexpr int kExitRejected = 1;

// Swallows the trace when --trace is not given.
class DiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char *, std::streamsize n) override { return n; }
};

void fail(const std::string &message) { std::cerr << "gclkgamma: " << message << "\n"; }

std::string renderTable(const Settings &settings, const GammaCorrection &context, int32_t code) {
    switch (settings.format) {
    case Format::Csv: return formatCsv(context);
    case Format::Json: return formatJson(context, code);
    case Format::C: return formatCHeader(context, code, settings.cName);
    case Format::Values: return formatValues(context);
    case Format::Table: break;
    }
    return formatTable(context, code);
}

// Writes to the file, or to stdout when there is none; false after a failure
// has been reported.
bool emit(const std::optional<std::filesystem::path> &file, const std::string &text) {
    if (file) {
        if (const auto error = writeFileAtomically(*file, text)) {
            fail(*error);
            return false;
        }
        return true;
    }
    std::cout << text << std::flush;
    if (!std::cout) {
        fail("cannot write to standard output");
        return false;
    }
    return true;
}

bool writeDump(const GammaCorrection &context, const std::filesystem::path &dir) {
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        fail("cannot write the diagnostic dump: " + dir.string() + " is not a directory");
        return false;
    }
    const std::filesystem::path file = dir / kDiagnosticDumpFileName;
    DiscardBuffer discard;
    std::ostream console(&discard);
    if (!writeDiagnosticDump(context.dumpFields(), context.dumpTables(), file, console)) {
        fail("cannot write the diagnostic dump " + file.string());
        return false;
    }
    return true;
}

int run(const Settings &settings) {
    GammaCorrection context;
    const int32_t code = configure(settings, context);
    if (code != kOk) {
        const std::string message = describeRejection(settings, context, code);
        if (!settings.force) {
            fail(message);
            return kExitRejected;
        }
        fail("warning: " + message + "; computing anyway (--force)");
    }
    if (std::isnan(context.m_GammaValue)) {
        fail("warning: gamma is not a number; the library lets it through, and every "
             "standard-curve entry whose power is not a number becomes -2147483648");
    }

    DiscardBuffer discard;
    std::ostream quiet(&discard);
    compute(context, settings.trace ? std::cerr : quiet);

    if (settings.printTable) {
        if (settings.format == Format::C && context.m_gamma_Result.empty()) {
            fail("no C header written: the result table is empty (the cutoff stage refused "
                 "these settings)");
            return kExitRejected;
        }
        if (!emit(settings.output, renderTable(settings, context, code))) {
            return kExitRejected;
        }
    }
    if (settings.plot) {
        const YAxis axis = settings.plotLog ? YAxis::Logarithmic : YAxis::Linear;
        if (!emit(settings.plot, renderPlot(context, axis))) {
            return kExitRejected;
        }
    }
    if (settings.dumpDir && !writeDump(context, *settings.dumpDir)) {
        return kExitRejected;
    }
    if (settings.summary) {
        const std::string separator = settings.printTable && !settings.output ? "\n" : "";
        if (!emit(std::nullopt, separator + summarize(context.m_gamma_Result))) {
            return kExitRejected;
        }
    }
    return 0;
}

}  // namespace
}  // namespace gclkgamma::tool

int main(int argc, char **argv) {
    const gclkgamma::tool::ParseOutcome parsed = gclkgamma::tool::parseCommandLine(argc, argv);
    if (!parsed.settings) {
        return parsed.exitCode;
    }
    return gclkgamma::tool::run(*parsed.settings);
}
