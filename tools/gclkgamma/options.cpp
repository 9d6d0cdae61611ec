#include "options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "gclkgamma.h"

namespace gclkgamma::tool {
namespace {

constexpr const char *kDescription =
    "gclkgamma computes the gamma-correction table of an LED display driver that\n"
    "counts gray levels in grayscale-clock (GCLK) cycles: one 16-bit output value\n"
    "for each 8-bit input code 0..255.";

constexpr const char *kFooter =
    "How the timing gives the table:\n"
    "  The frame frequency is the rate of new pictures (e.g. 60 Hz).  The refresh\n"
    "  frequency is how often per second the driver scans the current picture out\n"
    "  to the LEDs (e.g. 960 Hz: 16 refreshes per frame), and in each refresh\n"
    "  period it can light a pixel for up to GCLK grayscale-clock cycles.  Over one\n"
    "  frame a pixel can so be lit for refresh * GCLK / frame cycles, and the table\n"
    "  spreads the input codes 0..255 over\n"
    "\n"
    "      real gray level = refresh * GCLK / frame - 1      (must be 10..65536)\n"
    "\n"
    "  counts.  The bit depth is the smallest of 11..16 bits that holds the real\n"
    "  gray level (up to 2048: 11, up to 4096: 12, ..., above 32768: 16), and the\n"
    "  result values are scaled up to 16 bits: result = cutoff * 2^(16 - depth).\n"
    "  Example: GCLK 130, frame 60, refresh 960 give 960 * 130 / 60 - 1 = 2079\n"
    "  counts, 12 bits, results in steps of 16.\n"
    "\n"
    "Output: the table goes to stdout, or to FILE with -o.  When --plot, --summary\n"
    "or --dump is given without --format or -o, the table is not printed.  The\n"
    "summary goes to stdout, after the table if that is printed too.\n"
    "\n"
    "Exit status: 0 done; 1 settings the library rejects (without --force) or an\n"
    "output that cannot be written; 2 usage error.";

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// Accepts a decimal integer of the signed 32-bit range and rewrites it in
// canonical form, so that no prefix such as a leading 0 can change its base.
CLI::Validator int32Validator() {
    return CLI::Validator(
        [](std::string &text) -> std::string {
            const std::optional<int64_t> value = parseDecimalInteger(text);
            if (!value) {
                return "'" + text + "' is not a whole decimal number";
            }
            if (*value < kInt32Min || *value > kInt32Max) {
                return text + " is outside the accepted range -2147483648..2147483647";
            }
            text = std::to_string(*value);
            return {};
        },
        "");
}

CLI::Validator doubleFreValidator() {
    return CLI::Validator(
        [](std::string &text) -> std::string {
            const std::optional<int64_t> value = parseDecimalInteger(text);
            if (!value || (*value != 1 && *value != 2 && *value != 4 && *value != 8)) {
                return "'" + text + "' is not one of 1, 2, 4, 8";
            }
            text = std::to_string(*value);
            return {};
        },
        "");
}

CLI::Validator realValidator() {
    return CLI::Validator(
        [](std::string &text) -> std::string {
            if (!parseSingle(text)) {
                return "'" + text + "' is not a number";
            }
            return {};
        },
        "");
}

CLI::Validator cIdentifierValidator() {
    return CLI::Validator(
        [](std::string &text) -> std::string {
            const auto isStart = [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
            };
            bool ok = !text.empty() && isStart(text[0]);
            for (const char c : text) {
                ok = ok && (isStart(c) || (c >= '0' && c <= '9'));
            }
            return ok ? std::string{} : "'" + text + "' is not a C identifier";
        },
        "");
}

int32_t toInt32Checked(const std::string &canonical) {
    // The validators have accepted and normalised the text already.
    return static_cast<int32_t>(*parseDecimalInteger(canonical));
}

}  // namespace

namespace {

// The text after an optional leading '+', or nothing for "+-...", which
// from_chars would otherwise read as a negative number.
std::optional<std::string_view> withoutPlus(const std::string &text) {
    std::string_view body(text);
    if (!body.empty() && body.front() == '+') {
        body.remove_prefix(1);
        if (!body.empty() && body.front() == '-') {
            return std::nullopt;
        }
    }
    return body;
}

}  // namespace

std::optional<int64_t> parseDecimalInteger(const std::string &text) {
    const std::optional<std::string_view> body = withoutPlus(text);
    if (!body || body->empty()) {
        return std::nullopt;
    }
    int64_t value = 0;
    const char *const last = body->data() + body->size();
    const auto [ptr, ec] = std::from_chars(body->data(), last, value, 10);
    if (ec != std::errc{} || ptr != last) {
        return std::nullopt;
    }
    return value;
}

std::optional<float> parseSingle(const std::string &text) {
    const std::optional<std::string_view> body = withoutPlus(text);
    if (!body || body->empty()) {
        return std::nullopt;
    }
    // from_chars decides the form (decimal or exponent notation, nan, inf; no
    // hexadecimal, no spaces); strtof, in the C locale the tool never leaves,
    // gives the correctly rounded value and handles overflow and underflow.
    double probe = 0.0;
    const char *const last = body->data() + body->size();
    const auto [ptr, ec] = std::from_chars(body->data(), last, probe, std::chars_format::general);
    if (ptr != last || (ec != std::errc{} && ec != std::errc::result_out_of_range)) {
        return std::nullopt;
    }
    const std::string digits(*body);
    return std::strtof(digits.c_str(), nullptr);
}

ParseOutcome parseCommandLine(int argc, char **argv) {
    CLI::App app{kDescription, "gclkgamma"};
    app.footer(kFooter);
    app.get_formatter()->column_width(26);
    app.set_version_flag("--version", "gclkgamma " GCLKGAMMA_VERSION_STRING,
                         "Print the version and exit");

    std::string gclkText;
    std::string doubleFreText;
    std::string frameText;
    std::string refreshText;
    std::string gammaText = "3.0";
    std::string mergeBitText = "0";
    std::string deltaText = "0";
    std::string formatText = "table";
    std::string outputText;
    std::string plotText;
    std::string dumpText;
    Settings settings;

    const std::string timing = "Display timing";
    auto *gclk = app.add_option("--gclk", gclkText,
                                "GCLK: grayscale-clock cycles per refresh period, the\n"
                                "longest a pixel can be lit in one refresh")
                     ->type_name("N")
                     ->check(int32Validator())
                     ->group(timing);
    auto *doubleFre = app.add_option("--double-fre", doubleFreText,
                                     "frequency multiple instead of --gclk:\n"
                                     "1, 2, 4, 8 set GCLK to 1024, 512, 256, 128")
                          ->type_name("M")
                          ->check(doubleFreValidator())
                          ->group(timing);
    gclk->excludes(doubleFre);
    doubleFre->excludes(gclk);
    app.add_option("--frame-fre", frameText,
                   "frame frequency: new pictures per second (e.g. 60)")
        ->type_name("N")
        ->required()
        ->check(int32Validator())
        ->group(timing);
    app.add_option("--refresh-fre", refreshText,
                   "refresh frequency: times per second the driver shows\n"
                   "the current frame (e.g. 960, 16 refreshes per frame)")
        ->type_name("N")
        ->required()
        ->check(int32Validator())
        ->group(timing);

    const std::string curve = "Curve";
    app.add_option("--gamma", gammaText,
                   "gamma exponent of the ideal curve L * (code/255)^gamma,\n"
                   "strictly between 1 and 5 (default 3.0)")
        ->type_name("X")
        ->check(realValidator())
        ->group(curve);
    app.add_option("--merge-bit", mergeBitText,
                   "merge-bit mode: low bits of the bit-reversed scan order\n"
                   "kept together: 0 none, 1 one, 2 two, other values three;\n"
                   "a real gray level of 2048, 4096, ..., 32768 always uses 0\n"
                   "(default 0)")
        ->type_name("N")
        ->check(int32Validator())
        ->group(curve);
    app.add_option("--delta", deltaText,
                   "gray-level counts added to codes 1..254 of the optimized\n"
                   "curve before the cutoff stage (default 0)")
        ->type_name("N")
        ->check(int32Validator())
        ->group(curve);
    app.add_flag("--force", settings.force,
                 "compute even when the library rejects the settings\n"
                 "(the message becomes a warning)")
        ->group(curve);

    const std::string output = "Output";
    auto *format = app.add_option("--format", formatText,
                                  "table (default): aligned columns code, standard,\n"
                                  "  optimized, cutoff, result under a header;\n"
                                  "csv: the four tables, one row per code;\n"
                                  "json: settings, derived values and the four tables;\n"
                                  "c: a C header with the 256 result values;\n"
                                  "values: the 256 result values, one per line")
                       ->type_name("FORMAT")
                       ->check(CLI::IsMember({"table", "csv", "json", "c", "values"}))
                       ->group(output);
    auto *outputFile = app.add_option("-o,--output", outputText,
                                      "write the table to FILE instead of stdout (replaced\n"
                                      "whole, never left half-written)")
                           ->type_name("FILE")
                           ->group(output);
    app.add_option("--c-name", settings.cName,
                   "name of the array in --format c (default gclkgamma_table)")
        ->type_name("IDENT")
        ->check(cIdentifierValidator())
        ->group(output);
    auto *plot = app.add_option("--plot", plotText,
                                "draw the result table and the ideal curve into an SVG file")
                     ->type_name("FILE.svg")
                     ->group(output);
    app.add_flag("--plot-log", settings.plotLog,
                 "logarithmic y axis in the plot, to show the dark end")
        ->needs(plot)
        ->group(output);
    auto *summary = app.add_flag("--summary", settings.summary,
                                 "print distinct levels, smallest and largest step, whether\n"
                                 "the table ever falls, entries outside 0..65535")
                        ->group(output);
    auto *dump = app.add_option("--dump", dumpText,
                                "write the diagnostic snapshot DIR/test.gamma")
                     ->type_name("DIR")
                     ->group(output);
    app.add_flag("--trace", settings.trace,
                 "write the library's trace of the optimized curve\n"
                 "(\"index = value*8\" lines) to stderr")
        ->group(output);

    try {
        app.parse(argc, argv);
        if (gclk->count() == 0 && doubleFre->count() == 0) {
            throw CLI::RequiredError("--gclk or --double-fre");
        }
    } catch (const CLI::ParseError &error) {
        const int code = app.exit(error);
        return ParseOutcome{std::nullopt, code == 0 ? 0 : 2};
    }

    if (gclk->count() != 0) {
        settings.gclk = toInt32Checked(gclkText);
    } else {
        settings.doubleFre = toInt32Checked(doubleFreText);
    }
    settings.frameFre = toInt32Checked(frameText);
    settings.refreshFre = toInt32Checked(refreshText);
    settings.gamma = *parseSingle(gammaText);
    settings.gammaText = gammaText;
    settings.mergeBit = toInt32Checked(mergeBitText);
    settings.delta = toInt32Checked(deltaText);

    if (formatText == "csv") {
        settings.format = Format::Csv;
    } else if (formatText == "json") {
        settings.format = Format::Json;
    } else if (formatText == "c") {
        settings.format = Format::C;
    } else if (formatText == "values") {
        settings.format = Format::Values;
    }
    if (outputFile->count() != 0) {
        settings.output = std::filesystem::path(outputText);
    }
    if (plot->count() != 0) {
        settings.plot = std::filesystem::path(plotText);
    }
    if (dump->count() != 0) {
        settings.dumpDir = std::filesystem::path(dumpText);
    }
    const bool otherOutput = plot->count() != 0 || summary->count() != 0 || dump->count() != 0;
    settings.printTable = format->count() != 0 || outputFile->count() != 0 || !otherOutput;
    return ParseOutcome{std::move(settings), 0};
}

}  // namespace gclkgamma::tool
