// The command lines of gclkgamma: what the user asked for, parsed once and
// checked for form (numbers are numbers, in range, options that need each
// other), but not yet judged by the library's rules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/axis_text.h"
#include "shell/number_text.h"
#include "shell/report.h"

namespace gclkgamma::tool {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // rejected settings, --strict, an output not written
inline constexpr int kExitUsage = 2;   // the command line itself is wrong

// Where an output goes: a file, or standard output ("-o -", or no -o).
struct Destination {
    std::optional<std::filesystem::path> file;  // nullopt: standard output
};

// gclkgamma [options]: one run.
struct RunOptions {
    shell::Run run;  // the settings; the channels hold gamma and gammaText
    shell::FormatOptions format;
    bool printTable = true;  // false when only a plot, summary or dump was asked for
    Destination output;
    std::optional<std::filesystem::path> plot;
    bool plotLog = false;
    std::optional<std::filesystem::path> dumpDir;
    bool force = false;
    bool strict = false;
    bool summary = false;
    bool summaryToStderr = false;  // the table goes to stdout in a machine format
    bool trace = false;
};

using shell::GammaAxis;
using shell::IntAxis;
using shell::kMaxAxis;

enum class SweepFormat { kCsv, kJson };

// gclkgamma sweep [options]: many settings, one row each.
struct SweepOptions {
    // The grid, outermost first: GCLK (or the --double-fre multiple), frame,
    // refresh, gamma, merge-bit, delta.
    bool doubleFre = false;  // the first axis holds --double-fre multiples
    IntAxis gclk;
    IntAxis frameFre;
    IntAxis refreshFre;
    GammaAxis gamma;
    IntAxis mergeBit;
    IntAxis delta;
    std::optional<std::filesystem::path> settingsFile;  // instead of the grid

    SweepFormat format = SweepFormat::kCsv;
    Destination output;
    bool keepRejected = false;
    unsigned jobs = 1;
};

// Either what to run, or the exit status to end with at once: 0 after --help
// or --version, 2 after a usage error (the message has been printed).
template <typename Options>
struct Parsed {
    std::optional<Options> options;
    int exitCode = kExitOk;
};

Parsed<RunOptions> parseRunCommandLine(int argc, char **argv);
Parsed<SweepOptions> parseSweepCommandLine(int argc, char **argv);

// Numbers are read as every shell reads them: the whole text, blanks around
// it allowed, as a decimal integer of the signed 32-bit range (leading '+'
// allowed, no other prefix); otherwise a message such as
// "'13.5' is not a whole decimal number".
using Int32Parse = shell::Int32Text;
inline Int32Parse parseInt32(std::string_view text) { return shell::readInt32(text); }
using shell::parseDecimalInteger;
using shell::parseSingle;

}  // namespace gclkgamma::tool
