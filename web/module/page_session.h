// What the web page asks of the core, in plain C++: the settings as the user
// typed them, read with the tool's rules into a shell::Run, computed per
// colour channel, and the report's texts (verdict, warnings, summary,
// downloads) for it: the same code the tool prints with.  bindings.cpp only
// converts these to and from JavaScript values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/report.h"

namespace gclkgamma::web {

// The fields of the page, as text.  Exactly one of gclk and doubleFre is used:
// doubleFre when it is not empty.
struct PageInput {
    std::string gclk;
    std::string doubleFre;
    std::string frameFre;
    std::string refreshFre;
    std::string gamma = "3.0";  // one value, or three for red, green, blue
    std::string mergeBit = "0";
    std::string delta = "0";
};

// A field the page cannot use, with a sentence naming the value and what is
// allowed.
struct FieldError {
    std::string field;  // "gclk", "doubleFre", "frameFre", "refreshFre", "gamma", "mergeBit", "delta"
    std::string message;
};

// The run the tool would make of the equivalent command line, or why there
// is none.  Blanks around a field (and around each of three gammas) are
// dropped; otherwise a field reads as the tool reads its option.
struct ParseResult {
    std::optional<shell::Run> run;
    std::vector<FieldError> errors;
};

ParseResult parseInput(const PageInput &input);

// A computed run and what the page shows of it.
struct PageResult {
    shell::Run run;                      // channels computed whatever their code (--force)
    int32_t code = 0;                     // the first channel's code that is not 0, else 0
    std::string errorText;                // the library's sentence for `code`
    std::vector<std::string> rejections;  // per channel: the tool's message, or empty when 0
    std::vector<std::string> warnings;    // "warning: ..." lines, as the tool prints them
    std::string summary;                  // the tool's --summary text
};

PageResult computePage(shell::Run run);

// One channel from numbers, for the tables check against the Linux library
// (tests/tables.mjs).
shell::Channel computeChannel(const Settings &settings);

// The bytes gclkgamma writes for the format and, as `options` say, --c-name,
// --c-type and --hex (--format c) or --word-bits and --endian (the memory
// formats), with --force; or why it writes none.  For --format bin the text
// holds raw bytes.
shell::Rendered formatDownload(const shell::Run &run, const shell::FormatOptions &options);

// The format whose --format name is `name` ("csv", "json", "c", "values",
// "mem", "coe", "mif", "ihex", "bin", "vhdl"), if the page offers it for
// download.
std::optional<shell::Format> downloadFormat(const std::string &name);

}  // namespace gclkgamma::web
