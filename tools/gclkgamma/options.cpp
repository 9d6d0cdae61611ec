#include "options.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <string_view>
#include <thread>

#include "gclkgamma.h"
#include "pipeline/validation.h"

namespace gclkgamma::tool {
namespace {

constexpr const char *kDescription =
    "gclkgamma computes the gamma-correction table of an LED display driver that\n"
    "counts gray levels in grayscale-clock (GCLK) cycles: one 16-bit output value\n"
    "for each 8-bit input code 0..255.  'gclkgamma sweep --help' evaluates many\n"
    "settings at once; 'gclkgamma advise --help' ranks the timings within a\n"
    "driver's clock limit by their dark end.";

constexpr const char *kFooter =
    "How the timing gives the table, in a datasheet's terms:\n"
    "  The frame frequency is the rate of new pictures (e.g. 60 Hz).  The refresh\n"
    "  frequency is how often per second the driver scans the current picture out\n"
    "  to the LEDs (e.g. 960 Hz).  Datasheets split a frame into sub-periods, one\n"
    "  per refresh: sub-periods = refresh / frame (960 / 60 = 16).  In each one a\n"
    "  scan line gets a PWM segment of GCLK grayscale-clock cycles: GCLK is the\n"
    "  datasheet's segment length, the longest a pixel can be lit in one\n"
    "  sub-period.  Over one frame a pixel can so be lit for sub-periods *\n"
    "  segment length = refresh * GCLK / frame cycles, and the table spreads the\n"
    "  input codes 0..255 over\n"
    "\n"
    "      real gray level = refresh * GCLK / frame - 1      (must be 10..65536)\n"
    "\n"
    "  counts per frame.  The bit depth is the smallest of 11..16 bits that holds\n"
    "  the real gray level (up to 2048: 11, up to 4096: 12, ..., above 32768: 16),\n"
    "  and the result values are scaled up to 16 bits:\n"
    "  result = cutoff * 2^(16 - depth).  Frequencies are whole hertz.\n"
    "  Example: a datasheet's segment length of 130 GCLK cycles and 16\n"
    "  sub-periods at 60 frames per second are --gclk 130 --frame-fre 60\n"
    "  --refresh-fre 960 (16 * 60): 960 * 130 / 60 - 1 = 2079 counts per frame,\n"
    "  12 bits, results in steps of 16.\n"
    "  --double-fre M is the driver's frequency-multiplication setting: the\n"
    "  grayscale clock runs M times per refresh period over a shorter count, so\n"
    "  M = 1, 2, 4, 8 stands for GCLK 1024, 512, 256, 128.\n"
    "\n"
    "The four tables (one entry per input code):\n"
    "  standard   the ideal curve L * (code/255)^gamma in gray-level counts\n"
    "             (L the real gray level), rounded down.\n"
    "  optimized  the standard curve with repeated dark entries lifted, so that\n"
    "             neighbouring codes 1..254 never share a level; --delta added.\n"
    "  cutoff     the optimized curve placed in the driver's bit-reversed scan\n"
    "             order of 2^depth slots: each entry is raised by the slots that\n"
    "             its levels skip, so the table ends near 2^depth, not near L.\n"
    "  result     the cutoff table times 2^(16 - depth): what the driver loads.\n"
    "  This is why the result reaches the full 16-bit range while the ideal\n"
    "  curve in gray levels (--plot draws both) ends at L * 2^(16 - depth).\n"
    "\n"
    "Output: the table goes to stdout, or to FILE with -o (-o - is stdout); the\n"
    "format follows FILE's extension (.csv, .json, .h .hpp .hh .hxx .c .cc .cpp\n"
    "for C, .txt for values, .mem, .coe, .mif, .hex or .ihex, .bin, .vhd or\n"
    ".vhdl; a name without extension gets the table) when --format is not\n"
    "given; another extension needs --format.  When --plot, --summary or --dump\n"
    "is given without --format or -o, the table is not printed.  The summary\n"
    "goes to stdout, after the text table if that is printed too; when the\n"
    "table goes to stdout in another format, the summary goes to stderr, so\n"
    "that stdout stays one file of that format.  All files of one run are\n"
    "written together or, after any failure, none of them.\n"
    "Three gammas (--gamma R,G,B) give a red, a green and a blue table.\n"
    "\n"
    "Warnings (stderr, one line each): a result table that falls, or that has\n"
    "entries outside 0..65535.  --strict makes them errors, and also settings\n"
    "the library rejects when --force computes them; the summary is still\n"
    "printed when asked for.\n"
    "\n"
    "Exit status: 0 done (also with warnings); 1 settings the library rejects\n"
    "(without --force, or with --force and --strict), a warning under --strict,\n"
    "or an output that cannot be written; 2 usage error.";

constexpr const char *kSweepDescription =
    "gclkgamma sweep evaluates many settings and writes one row per setting: the\n"
    "settings, the library's code, the real gray level and bit depth, and the\n"
    "result table's figures (distinct levels, smallest and largest step, the first\n"
    "code above 0, whether it falls, entries outside 0..65535).\n"
    "Each setting takes a value, a list (960,1920,3840) or an inclusive range\n"
    "START:STOP[:STEP] (64:1024:64; 1.8:2.8:0.1).  Rows come in grid order: GCLK\n"
    "(or --double-fre) outermost, then frame, refresh, gamma, merge-bit, delta.";

constexpr const char *kSweepFooter =
    "--settings FILE.csv: one setting per row instead of the grid; a header row\n"
    "names the columns like the options (gclk or double-fre, frame-fre,\n"
    "refresh-fre, gamma, merge-bit, delta; '_' for '-' also accepted); missing\n"
    "columns take the defaults (gamma 3.0, merge-bit 0, delta 0).  The file is\n"
    "CSV as spreadsheets write it (RFC 4180): a UTF-8 byte-order mark, CRLF,\n"
    "quoted headers and fields, blanks around fields.  Other columns (a name or\n"
    "panel) label the rows: they lead every output row, unchanged.  The sweep's\n"
    "own CSV is a settings file too: its result columns are recomputed.  Empty\n"
    "lines and lines starting with '#' are skipped; a row may be 65536 bytes\n"
    "long.  A bad row stops the sweep before anything is written.  --settings -\n"
    "reads standard input, and a pipe is read likewise: once, as the rows\n"
    "come; a bad row then stops the sweep where it is found (with -o FILE\n"
    "nothing is written).\n"
    "\n"
    "The columns (csv; the same keys in json, one object per row), after the\n"
    "label columns of a settings file:\n"
    "  gclk, double_fre (when the multiples are swept), frame_fre, refresh_fre,\n"
    "  gamma, merge_bit, delta: the setting; code: the library's code (0 accepted);\n"
    "  real_gray_level, gray_level_bit; distinct_levels, smallest_step and\n"
    "  largest_step of the result table; first_above_zero: the first code whose\n"
    "  entry is above 0; falls: how many times an entry is below the one before\n"
    "  (0: never); out_of_range: entries outside 0..65535.\n"
    "\n"
    "Rejected settings are counted on stderr, or written with their code and\n"
    "empty figures under --keep-rejected.  A progress bar appears on stderr when\n"
    "it is a terminal and the sweep takes longer than a second (for settings\n"
    "from a pipe a count of rows, without a total).\n"
    "\n"
    "Exit status: 0 done; 1 a bad settings file or an output that cannot be\n"
    "written; 2 usage error.";

// Which command a message is about: its help, and its usage line for a
// command line that lacks what the command needs.
struct Command {
    const char *help;
    const char *usage;
};
constexpr Command kRunCommand{
    "gclkgamma --help",
    "usage: gclkgamma (--gclk N | --double-fre M) --frame-fre HZ --refresh-fre HZ\n"
    "                 [--gamma X[,G,B]] [--format FORMAT] [-o FILE] [options]\n"};
constexpr Command kSweepCommand{
    "gclkgamma sweep --help",
    "usage: gclkgamma sweep (--gclk A | --double-fre A) --frame-fre A --refresh-fre A\n"
    "                       [--gamma A] [--merge-bit A] [--delta A] [options]\n"
    "       gclkgamma sweep --settings FILE.csv|- [options]\n"};

// A message that starts with this marker lacks required options: the usage
// line follows it.
constexpr std::string_view kMissing = "\x01";

// Prints a usage error as every message of the tool is printed.
int usageError(const Command &command, std::string message) {
    const bool missing = message.starts_with(kMissing);
    if (missing) {
        message.erase(0, kMissing.size());
    }
    std::cerr << "gclkgamma: " << message << " (see " << command.help << ")\n";
    if (missing) {
        std::cerr << command.usage;
    }
    return kExitUsage;
}

// CLI11's own refusals in the tool's words.
std::string parseErrorText(const CLI::App &app, const CLI::ParseError &error) {
    const std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError *>(&error) != nullptr) {
        const std::vector<std::string> extras = app.remaining();
        std::string first = extras.empty() ? what : extras.front();
        if (first.starts_with("-")) {
            return "unknown option " + first;
        }
        return "unexpected argument '" + first + "': every value follows its option";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&error) != nullptr) {
        const std::string name = what.substr(0, what.find(':'));
        for (const CLI::Option *option : app.get_options()) {
            if (option->check_name(name)) {
                return name + " needs a value: " + name + " " + option->get_type_name();
            }
        }
        return name + " needs a value";
    }
    if (dynamic_cast<const CLI::ExcludesError *>(&error) != nullptr) {
        const std::size_t at = what.find(" excludes ");
        if (at != std::string::npos) {
            return what.substr(0, at) + " and " + what.substr(at + 10) +
                   " cannot be combined: give one of them";
        }
    }
    if (dynamic_cast<const CLI::ConversionError *>(&error) != nullptr) {
        // "Could not convert: --force = maybe": a flag given a value.
        const std::size_t colon = what.find(": ");
        const std::size_t equals = what.find(" = ");
        if (colon != std::string::npos && equals != std::string::npos && equals > colon) {
            return what.substr(colon + 2, equals - colon - 2) + " is a flag: '" +
                   what.substr(equals + 3) + "' is not a value it takes (give the flag alone)";
        }
    }
    if (dynamic_cast<const CLI::RequiresError *>(&error) != nullptr) {
        const std::size_t at = what.find(" requires ");
        if (at != std::string::npos) {
            return what.substr(0, at) + " applies to " + what.substr(at + 10) + " only: give " +
                   what.substr(at + 10) + " too";
        }
    }
    return what;
}

// Runs CLI11 and turns its exceptions into exit statuses.  `check` runs after
// a successful parse and returns a message for a combination it refuses.
int parseWith(CLI::App &app, const Command &command, int argc, char **argv,
              const std::function<std::string()> &check) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        if (error.get_exit_code() == 0) {
            return app.exit(error);  // --help, --version
        }
        return usageError(command, parseErrorText(app, error));
    }
    // Every option once: a repeated one would silently override.
    for (const CLI::Option *option : app.get_options()) {
        if (option->count() > 1) {
            return usageError(command, option->get_name() + " is given " +
                                           std::to_string(option->count()) + " times; give it once");
        }
    }
    if (const std::string problem = check(); !problem.empty()) {
        return usageError(command, problem);
    }
    return -1;
}

// "A, B and C are required" for the options a command line lacks, marked for
// the usage line.
std::string missingText(const std::vector<std::string> &names) {
    std::string text(kMissing);
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text + (names.size() == 1 ? " is required" : " are required");
}

// An option whose text is parsed once, straight into its target.
CLI::Option *addParsed(CLI::App &app, const std::string &name, const std::string &help,
                       const std::string &typeName,
                       std::function<std::string(const std::string &)> parse) {
    return app
        .add_option_function<std::string>(
            name,
            [name, parse](const std::string &text) {
                if (const std::string problem = parse(text); !problem.empty()) {
                    throw CLI::ValidationError(name, problem);
                }
            },
            help)
        ->type_name(typeName);
}

// The message for a text that is not a whole number; a frequency adds that
// frequencies are whole hertz when the text is a real number such as 59.94.
std::string int32Error(const Int32Parse &parsed, const std::string &text, bool frequency) {
    return frequency && !parsed.value ? parsed.error + report::wholeHertzHint(text) : parsed.error;
}

enum class Unit { kCount, kHertz };

CLI::Option *addInt32(CLI::App &app, const std::string &name, int32_t &target,
                      const std::string &help, Unit unit = Unit::kCount) {
    return addParsed(app, name, help, unit == Unit::kHertz ? "HZ" : "N",
                     [&target, unit](const std::string &text) {
                         const Int32Parse parsed = parseInt32(text);
                         if (parsed.value) {
                             target = *parsed.value;
                         }
                         return int32Error(parsed, text, unit == Unit::kHertz);
                     });
}

// A word option: the text must be one of the map's keys.
template <typename T>
CLI::Option *addChoice(CLI::App &app, const std::string &name, T &target,
                       const std::map<std::string, T> &choices, const std::string &help,
                       const std::string &typeName) {
    return addParsed(app, name, help, typeName, [&target, choices](const std::string &text) {
        // Blanks around a word, as around a number, are no part of it.
        const auto found = choices.find(std::string(report::trimBlanks(text)));
        if (found != choices.end()) {
            target = found->second;
            return std::string{};
        }
        std::string names;
        for (const auto &[key, value] : choices) {
            names += (names.empty() ? "" : ", ") + key;
        }
        return "'" + text + "' is not one of " + names;
    });
}

report::Channel channelOf(float gamma, std::string text) {
    report::Channel channel;
    channel.gamma = gamma;
    channel.gammaText = std::move(text);
    return channel;
}

std::string lowerExtension(const std::filesystem::path &path) {
    std::string ext = path.extension().string();
    for (char &c : ext) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return ext;
}

constexpr const char *kFormatNames = "table, csv, json, c, values, mem, coe, mif, ihex, bin, vhdl";
constexpr const char *kFormatExtensions =
    ".csv .json .h .hpp .hh .hxx .c .cc .cpp .txt .mem .coe .mif .hex .ihex .bin .vhd .vhdl";

std::optional<report::Format> formatForExtension(const std::filesystem::path &path) {
    static const std::map<std::string, report::Format> kByExtension{
        {".csv", report::Format::Csv},   {".json", report::Format::Json},
        {".h", report::Format::C},       {".c", report::Format::C},
        {".hpp", report::Format::C},     {".hh", report::Format::C},
        {".hxx", report::Format::C},     {".cc", report::Format::C},
        {".cpp", report::Format::C},
        {".txt", report::Format::Values}, {".mem", report::Format::Mem},
        {".coe", report::Format::Coe},   {".mif", report::Format::Mif},
        {".hex", report::Format::Ihex},  {".ihex", report::Format::Ihex},
        {".bin", report::Format::Bin},   {".vhd", report::Format::Vhdl},
        {".vhdl", report::Format::Vhdl}};
    const auto found = kByExtension.find(lowerExtension(path));
    if (found == kByExtension.end()) {
        return std::nullopt;
    }
    return found->second;
}

Destination destinationOf(const std::string &text) {
    if (text == "-") {
        return Destination{};
    }
    return Destination{std::filesystem::path(text)};
}

using report::splitList;

std::string checkPlotFile(const std::filesystem::path &plot) {
    if (lowerExtension(plot) != ".svg") {
        return "--plot: '" + plot.string() + "' must end in .svg (the plot is an SVG file)";
    }
    return {};
}

}  // namespace

Parsed<RunOptions> parseRunCommandLine(int argc, char **argv) {
    CLI::App app{kDescription, "gclkgamma"};
    app.footer(kFooter);
    app.get_formatter()->column_width(26);
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    app.set_version_flag("--version", "gclkgamma " GCLKGAMMA_VERSION_STRING,
                         "Print the version and exit");

    RunOptions options;
    report::Run &run = options.run;
    run.channels = {channelOf(3.0f, "3.0")};
    int32_t doubleFre = 0;
    std::string outputText;
    std::string plotText;
    std::string dumpText;

    const std::string timing = "Display timing";
    auto *gclk = addInt32(app, "--gclk", run.gclk,
                          "GCLK: the datasheet's segment length, grayscale-clock\n"
                          "cycles per PWM segment (one per refresh, or\n"
                          "sub-period), the longest a pixel is lit in one")
                     ->group(timing);
    auto *doubleFreOption =
        addChoice<int32_t>(app, "--double-fre", doubleFre, {{"1", 1}, {"2", 2}, {"4", 4}, {"8", 8}},
                           "frequency multiple instead of --gclk:\n"
                           "1, 2, 4, 8 set GCLK to 1024, 512, 256, 128",
                           "M")
            ->group(timing);
    gclk->excludes(doubleFreOption);
    doubleFreOption->excludes(gclk);
    auto *frame = addInt32(app, "--frame-fre", run.frameFre,
                           "frame frequency: new pictures per second, whole\n"
                           "hertz (e.g. 60)", Unit::kHertz)
                      ->group(timing);
    auto *refresh = addInt32(app, "--refresh-fre", run.refreshFre,
                             "refresh frequency: times per second the driver shows\n"
                             "the current frame, whole hertz (e.g. 960: 16\n"
                             "sub-periods per frame at 60)", Unit::kHertz)
                        ->group(timing);

    const std::string curve = "Curve";
    auto *gamma = addParsed(app, "--gamma",
                            "gamma exponent of the ideal curve L * (code/255)^gamma,\n"
                            "strictly between 1 and 5 (default 3.0); three values\n"
                            "R,G,B give a table per colour channel",
                            "X[,G,B]",
                            [&run](const std::string &text) {
                                const std::vector<std::string> parts = splitList(text, ',');
                                if (parts.size() != 1 && parts.size() != 3) {
                                    return "'" + std::string(report::trimBlanks(text)) + "' has " + std::to_string(parts.size()) +
                                           " values; give one, or three (red,green,blue)";
                                }
                                run.channels.clear();
                                for (const std::string &part : parts) {
                                    const std::optional<float> value = parseSingle(part);
                                    if (!value) {
                                        return "'" + part + "' is not a number";
                                    }
                                    run.channels.push_back(channelOf(*value, part));
                                }
                                return std::string{};
                            })
                      ->group(curve);
    (void)gamma;
    addInt32(app, "--merge-bit", run.mergeBit,
             "merge-bit mode: low bits of the bit-reversed scan order\n"
             "kept together: 0 none, 1 one, 2 two, other values three;\n"
             "a real gray level of 2048, 4096, ..., 32768 always uses 0\n"
             "(default 0)")
        ->group(curve);
    addInt32(app, "--delta", run.delta,
             "gray-level counts added to codes 1..254 of the optimized\n"
             "curve before the cutoff stage (default 0)")
        ->group(curve);
    app.add_flag("--force", options.force,
                 "compute even when the library rejects the settings\n"
                 "(the message becomes a warning)")
        ->group(curve);
    app.add_flag("--strict", options.strict,
                 "treat the warnings (a table that falls or leaves\n"
                 "0..65535) and, with --force, the library's rejection as\n"
                 "errors: exit 1, nothing written but the summary")
        ->group(curve);

    const std::string output = "Output";
    auto *format = addChoice<report::Format>(
                       app, "--format", options.format.format,
                       {{"table", report::Format::Table},
                        {"csv", report::Format::Csv},
                        {"json", report::Format::Json},
                        {"c", report::Format::C},
                        {"values", report::Format::Values},
                        {"mem", report::Format::Mem},
                        {"coe", report::Format::Coe},
                        {"mif", report::Format::Mif},
                        {"ihex", report::Format::Ihex},
                        {"bin", report::Format::Bin},
                        {"vhdl", report::Format::Vhdl}},
                       "table (default): aligned columns code, standard,\n"
                       "  optimized, cutoff, result under a header (three\n"
                       "  channels: code, result_r, result_g, result_b);\n"
                       "csv: one table, five columns: code and the four\n"
                       "  tables, one row per code (three channels: each\n"
                       "  table per channel, standard_r..result_b);\n"
                       "json: settings, derived values and the four tables\n"
                       "  (three channels: a 'channels' array);\n"
                       "c: a C header with the 256 result values;\n"
                       "values: the 256 result values, one per line.\n"
                       "The result values as memory words (three channels:\n"
                       "red, green, blue at addresses 0, 256, 512):\n"
                       "mem: Verilog $readmemh, one hex word a line;\n"
                       "coe: a Xilinx coefficient file;\n"
                       "mif: an Intel/Altera memory initialization file;\n"
                       "ihex: an Intel HEX image of the words' bytes;\n"
                       "bin: the words' bytes, raw;\n"
                       "vhdl: a VHDL package gclkgamma_table_pkg with the\n"
                       "  constant gclkgamma_table (three: _r, _g, _b)",
                       "FORMAT")
                       ->group(output);
    auto *outputFile = app.add_option("-o,--output", outputText,
                                      "write the table to FILE instead of stdout (- is\n"
                                      "stdout); a regular file is replaced whole, keeping\n"
                                      "its mode, never left half-written")
                           ->type_name("FILE")
                           ->group(output);
    auto *cName = addParsed(app, "--c-name",
                            "name of the array in --format c (default gclkgamma_table;\n"
                            "with three channels NAME_r, NAME_g, NAME_b)",
                            "IDENT",
                            [&options](const std::string &text) {
                                options.format.cName = text;
                                return report::cNameProblem(text);
                            })
                      ->group(output);
    auto *cType = addChoice<report::CType>(app, "--c-type", options.format.cType,
                                           {{"int32_t", report::CType::Int32},
                                            {"uint16_t", report::CType::Uint16},
                                            {"uint32_t", report::CType::Uint32}},
                                           "element type of the C array (default int32_t);\n"
                                           "refused when an entry does not fit",
                                           "TYPE")
                      ->group(output);
    auto *hex = app.add_flag("--hex", options.format.hex, "the C array's values in hexadecimal")
                    ->group(output);
    auto *wordBits = addChoice<int>(app, "--word-bits", options.format.wordBits,
                                    {{"16", 16}, {"32", 32}},
                                    "bits of a memory word in mem, coe, mif, ihex, bin,\n"
                                    "vhdl (default 16); refused when an entry does not fit",
                                    "16|32")
                         ->group(output);
    auto *endian = addChoice<report::Endian>(app, "--endian", options.format.endian,
                                             {{"little", report::Endian::Little},
                                              {"big", report::Endian::Big}},
                                             "byte order of a word in ihex and bin\n"
                                             "(default little)",
                                             "little|big")
                       ->group(output);
    auto *plot = app.add_option("--plot", plotText,
                                "draw the result table and the ideal curve into an SVG file")
                     ->type_name("FILE.svg")
                     ->group(output);
    app.add_flag("--plot-log", options.plotLog,
                 "logarithmic y axis in the plot, to show the dark end")
        ->needs(plot)
        ->group(output);
    auto *summary = app.add_flag("--summary", options.summary,
                                 "print distinct levels, smallest and largest step, whether\n"
                                 "the table ever falls, entries outside 0..65535")
                        ->group(output);
    auto *dump = app.add_option("--dump", dumpText, "write the diagnostic snapshot DIR/test.gamma")
                     ->type_name("DIR")
                     ->group(output);
    app.add_flag("--trace", options.trace,
                 "write the library's trace of the optimized curve\n"
                 "(\"index = value*8\" lines) to stderr")
        ->group(output);

    const auto check = [&]() -> std::string {
        std::vector<std::string> missing;
        if (gclk->count() == 0 && doubleFreOption->count() == 0) {
            missing.emplace_back("--gclk or --double-fre");
        }
        if (frame->count() == 0) {
            missing.emplace_back("--frame-fre");
        }
        if (refresh->count() == 0) {
            missing.emplace_back("--refresh-fre");
        }
        if (!missing.empty()) {
            return missingText(missing);
        }
        if (doubleFreOption->count() != 0) {
            run.doubleFre = doubleFre;
            run.gclk = gclkFromDoubleFre(doubleFre, 0);
        }
        if (outputFile->count() != 0) {
            options.output = destinationOf(outputText);
            if (format->count() == 0 && options.output.file) {
                const std::string ext = lowerExtension(*options.output.file);
                if (const auto byExtension = formatForExtension(*options.output.file)) {
                    options.format.format = *byExtension;
                } else if (!ext.empty()) {
                    return "-o " + options.output.file->string() + ": the extension " + ext +
                           " names no format; give --format (" + kFormatNames +
                           ") or an extension of one (" + kFormatExtensions + ")";
                }
            }
        }
        if (options.format.format != report::Format::C) {
            for (const CLI::Option *cOnly : {cName, cType, hex}) {
                if (cOnly->count() != 0) {
                    return cOnly->get_name() + " applies to --format c only";
                }
            }
        }
        if (!report::isMemoryFormat(options.format.format) && wordBits->count() != 0) {
            return "--word-bits applies to --format mem, coe, mif, ihex, bin or vhdl only";
        }
        if (!report::isByteFormat(options.format.format) && endian->count() != 0) {
            return "--endian applies to --format ihex or bin only";
        }
        if (plot->count() != 0) {
            options.plot = std::filesystem::path(plotText);
            if (std::string problem = checkPlotFile(*options.plot); !problem.empty()) {
                return problem;
            }
        }
        if (dump->count() != 0) {
            if (run.threeChannels()) {
                return "--dump: the snapshot is of one gamma; give --gamma one value with --dump";
            }
            options.dumpDir = std::filesystem::path(dumpText);
        }
        const bool otherOutput = plot->count() != 0 || summary->count() != 0 || dump->count() != 0;
        options.printTable = format->count() != 0 || outputFile->count() != 0 || !otherOutput;
        // A machine format on stdout stays one file of that format.
        options.summaryToStderr = options.printTable && !options.output.file &&
                                  options.format.format != report::Format::Table;
        return {};
    };
    const int status = parseWith(app, kRunCommand, argc, argv, check);
    if (status >= 0) {
        return {std::nullopt, status};
    }
    return {std::move(options), kExitOk};
}

Parsed<SweepOptions> parseSweepCommandLine(int argc, char **argv) {
    CLI::App app{kSweepDescription, "gclkgamma sweep"};
    app.footer(kSweepFooter);
    app.get_formatter()->column_width(26);
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    SweepOptions options;
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
    const auto intAxis = [&app](const std::string &name, IntAxis &axis, const std::string &help,
                                Unit unit = Unit::kCount) {
        return addParsed(app, name, help, "V|A,B|START:STOP[:STEP]", [&axis, unit](const std::string &text) {
            return parseIntAxis(text, axis, unit == Unit::kHertz);
        });
    };
    std::vector<CLI::Option *> grid;
    grid.push_back(intAxis("--gclk", options.gclk, "GCLK values"));
    grid.push_back(intAxis("--double-fre", options.gclk, "--double-fre multiples (1, 2, 4, 8) instead"));
    grid[0]->excludes(grid[1]);
    grid[1]->excludes(grid[0]);
    grid.push_back(intAxis("--frame-fre", options.frameFre, "frame frequencies", Unit::kHertz));
    grid.push_back(intAxis("--refresh-fre", options.refreshFre, "refresh frequencies", Unit::kHertz));
    grid.push_back(addParsed(app, "--gamma", "gamma exponents (default 3.0)", "X|A,B|START:STOP:STEP",
                             [&options](const std::string &text) {
                                 return parseGammaAxis(text, options.gamma);
                             }));
    grid.push_back(intAxis("--merge-bit", options.mergeBit, "merge-bit modes (default 0)"));
    grid.push_back(intAxis("--delta", options.delta, "deltas (default 0)"));
    std::string settingsText;
    auto *settings = app.add_option("--settings", settingsText,
                                    "a CSV file with one setting per row, instead of the grid\n"
                                    "(- reads standard input)")
                         ->type_name("FILE.csv|-");
    auto *format = addChoice<SweepFormat>(app, "--format", options.format,
                                          {{"csv", SweepFormat::Csv}, {"json", SweepFormat::Json}},
                                          "csv (default) or json", "FORMAT");
    std::string outputText;
    auto *outputFile =
        app.add_option("-o,--output", outputText, "write the rows to FILE instead of stdout")
            ->type_name("FILE");
    app.add_flag("--keep-rejected", options.keepRejected,
                 "write rejected settings too, with their code");
    addParsed(app, "--jobs", "threads to compute with (default: all cores)", "N",
              [&options](const std::string &text) {
                  const Int32Parse parsed = parseInt32(text);
                  if (!parsed.value || *parsed.value < 1 || *parsed.value > 1024) {
                      return "'" + text + "' is not a thread count 1..1024";
                  }
                  options.jobs = static_cast<unsigned>(*parsed.value);
                  return std::string{};
              });

    const auto check = [&]() -> std::string {
        if (settings->count() != 0) {
            for (const CLI::Option *axis : grid) {
                if (axis->count() != 0) {
                    return "sweep: --settings and " + axis->get_name() +
                           " cannot be combined: give the settings either in the file or as "
                           "ranges";
                }
            }
            options.settingsFile = std::filesystem::path(settingsText);
        } else {
            std::vector<std::string> missing;
            if (grid[0]->count() == 0 && grid[1]->count() == 0) {
                missing.emplace_back("--gclk or --double-fre");
            }
            if (grid[2]->count() == 0) {
                missing.emplace_back("--frame-fre");
            }
            if (grid[3]->count() == 0) {
                missing.emplace_back("--refresh-fre");
            }
            if (!missing.empty()) {
                std::string text = missingText(missing);
                text.insert(kMissing.size(), "sweep: ");
                return text + " (or --settings FILE.csv)";
            }
            options.doubleFre = grid[1]->count() != 0;
            if (options.doubleFre) {
                for (uint64_t k = 0; k < options.gclk.size(); ++k) {
                    const int32_t m = options.gclk.at(k);
                    if (m != 1 && m != 2 && m != 4 && m != 8) {
                        return "--double-fre: " + std::to_string(m) + " is not one of 1, 2, 4, 8";
                    }
                }
            }
            if (grid[4]->count() == 0) {
                options.gamma.values = {"3.0"};
            }
            if (grid[5]->count() == 0) {
                options.mergeBit.values = {0};
            }
            if (grid[6]->count() == 0) {
                options.delta.values = {0};
            }
            uint64_t rows = 1;
            for (const uint64_t size : {options.gclk.size(), options.frameFre.size(),
                                        options.refreshFre.size(), options.gamma.size(),
                                        options.mergeBit.size(), options.delta.size()}) {
                if (size > kMaxAxis || rows > kMaxAxis / size) {
                    return "sweep: the grid has more than 2^40 settings";
                }
                rows *= size;
            }
        }
        if (outputFile->count() != 0) {
            options.output = destinationOf(outputText);
            if (format->count() == 0 && options.output.file &&
                lowerExtension(*options.output.file) == ".json") {
                options.format = SweepFormat::Json;
            }
        }
        return {};
    };
    const int status = parseWith(app, kSweepCommand, argc, argv, check);
    if (status >= 0) {
        return {std::nullopt, status};
    }
    return {std::move(options), kExitOk};
}

}  // namespace gclkgamma::tool
