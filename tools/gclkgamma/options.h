// The command line of gclkgamma: what the user asked for, parsed and checked
// for form (numbers are numbers, in range, options that need each other), but
// not yet judged by the library's rules.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace gclkgamma::tool {

enum class Format { Table, Csv, Json, C, Values };

struct Settings {
    // Display timing.  Exactly one of gclk and doubleFre is set.
    std::optional<int32_t> gclk;
    std::optional<int32_t> doubleFre;
    int32_t frameFre = 0;
    int32_t refreshFre = 0;

    // Curve.  The library takes the exponent in single precision; gammaText is
    // what the user wrote, for messages.
    float gamma = 3.0f;
    std::string gammaText = "3.0";
    int32_t mergeBit = 0;
    int32_t delta = 0;

    // What to do and where the results go.
    bool force = false;
    bool trace = false;
    bool summary = false;
    Format format = Format::Table;
    bool printTable = true;  // false when only a plot, summary or dump was asked for
    std::optional<std::filesystem::path> output;
    std::optional<std::filesystem::path> plot;
    bool plotLog = false;
    std::optional<std::filesystem::path> dumpDir;
    std::string cName = "gclkgamma_table";
};

// Either the settings to run with, or the exit code to end with at once:
// 0 after --help or --version, 2 after a usage error (CLI11 has printed its
// message to stderr).
struct ParseOutcome {
    std::optional<Settings> settings;
    int exitCode = 0;
};

ParseOutcome parseCommandLine(int argc, char **argv);

// Parses a whole string as a decimal number; nullopt for anything else
// (empty, trailing characters, out of the type's range).  Leading '+' allowed.
std::optional<int64_t> parseDecimalInteger(const std::string &text);

// Parses a decimal real number, with the exponent rounded once to single
// precision as the library stores it.  "nan" and "inf" are accepted; a
// magnitude beyond the single range becomes infinity, a tiny one zero.
std::optional<float> parseSingle(const std::string &text);

}  // namespace gclkgamma::tool
