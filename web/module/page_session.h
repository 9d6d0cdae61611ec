// What the web page asks of the core, in plain C++: the settings as the user
// typed them, read with the tool's rules, judged and computed per colour
// channel, and the tool's own texts (messages, summary, downloads) for them.
// bindings.cpp only converts these to and from JavaScript values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/table.h"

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

// The settings read from a PageInput: the same numbers the tool would get
// from the equivalent command line.
struct ParsedSettings {
    std::optional<int32_t> gclk;
    std::optional<int32_t> doubleFre;
    int32_t frameFre = 0;
    int32_t refreshFre = 0;
    std::vector<float> gammas;             // 1 or 3
    std::vector<std::string> gammaTexts;   // as written, for messages
    int32_t mergeBit = 0;
    int32_t delta = 0;
};

struct ParseResult {
    std::optional<ParsedSettings> settings;
    std::vector<FieldError> errors;
};

ParseResult parseInput(const PageInput &input);

// One channel's run: the code get_ErrorInfo() gives, the derived values and
// the four tables, computed whatever the code (as --force does).
struct ChannelResult {
    float gamma = 0.0f;
    int32_t code = 0;
    int32_t gclk = 0;  // after doubleFre
    int32_t realGrayLevel = 0;
    int32_t grayLevelBit = 0;
    Table standard, optimized, cutoff, result;
    std::string rejection;  // the tool's message when code != 0, else empty
};

struct PageResult {
    std::vector<ChannelResult> channels;  // 1 or 3, red, green, blue
    int32_t code = 0;                     // the first channel's code that is not 0, else 0
    std::string errorText;                // the core's sentence for `code`
    std::vector<std::string> warnings;    // as the tool prints them
    std::string summary;                  // the tool's --summary text
};

PageResult computePage(const ParsedSettings &settings);

// One channel from numbers, for the sweep test against the Linux library.
ChannelResult computeChannel(int32_t gclk, int32_t frameFre, int32_t refreshFre, float gamma,
                             int32_t mergeBit, int32_t delta);

enum class DownloadKind { Csv, Json, CHeader };

struct Download {
    std::string text;   // the bytes gclkgamma writes for --format csv|json|c (with --force)
    std::string error;  // why there is none (then text is empty)
};

Download formatDownload(const ParsedSettings &settings, const PageResult &page, DownloadKind kind);

}  // namespace gclkgamma::web
