/*
 * Turns the two command lines, a single run's and a sweep's, into option structures, or into an
 * exit status once a message has been printed. Each parse function builds a CLI11 app whose
 * callbacks write by reference into local options, texts and given-pointers, so those must outlive
 * the parse. parseWith runs the app, refuses repeats and then calls finishRun or finishSweep,
 * which judge combinations and fill in what depends on several options. Between helpers an empty
 * string means accepted and any other text is the message to print; a negative status means go on.
 */
#include "options.h"

#include <CLI/CLI.hpp>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <string_view>
#include <thread>

#include "gclkgamma.h"
#include "help_text.h"
#include "shell/double_fre.h"

namespace gclkgamma::tool {
namespace {

// Which command a message is about: its help, and its usage line for a
// command line that lacks what the command needs.
struct Command {
    // Printed after "see", so it is the command to type, not the help text itself.
    const char *help;
    // Ends with its own newline, because usageError adds none after it.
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
    // Remembered before the erase, since afterwards the text no longer shows that it was marked.
    const bool missing = message.starts_with(kMissing);
    if (missing) {
        // The marker is a control character and must not reach the terminal.
        message.erase(0, kMissing.size());
    }
    std::cerr << "gclkgamma: " << message << " (see " << command.help << ")\n";
    if (missing) {
        std::cerr << command.usage;
    }
    // Handed back so that a caller can print and leave with one return statement.
    return kExitUsage;
}

// CLI11's own refusals in the tool's words.
std::string parseErrorText(const CLI::App &app, const CLI::ParseError &error) {
    // The branches below take names and values out of CLI11's English sentences. Each that relies
    // on a phrase tests for it first, so a sentence worded differently falls through to the last
    // return and is shown as it came.
    const std::string what = error.what();
    if (dynamic_cast<const CLI::ExtrasError *>(&error) != nullptr) {
        // The arguments CLI11 could not place. Just the first is reported; a leading dash tells a
        // mistyped option from a value that stands alone.
        const std::vector<std::string> extras = app.remaining();
        std::string first = extras.empty() ? what : extras.front();
        if (first.starts_with("-")) {
            return "unknown option " + first;
        }
        return "unexpected argument '" + first + "': every value follows its option";
    }
    if (dynamic_cast<const CLI::ArgumentMismatch *>(&error) != nullptr) {
        // The option's name is what stands before the colon. Without a colon find() gives npos and
        // the whole text is taken as the name, which then most likely matches no option and ends
        // in the shorter message below.
        const std::string name = what.substr(0, what.find(':'));
        for (const CLI::Option *option : app.get_options()) {
            // check_name accepts each spelling of an option, so -o finds the option declared as
            // "-o,--output" and its type name FILE.
            if (option->check_name(name)) {
                return name + " needs a value: " + name + " " + option->get_type_name();
            }
        }
        return name + " needs a value";
    }
    // Comes from the excludes() pairs on --gclk and --double-fre. " excludes " is 10 characters
    // long, hence the at + 10: "--gclk excludes --double-fre" is cut into "--gclk" and
    // "--double-fre".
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
        // The order test keeps the unsigned length below from wrapping. In the example the colon
        // is at 17 and the equals sign's blank at 26, so the name starts at 19 and is 26 - 17 - 2
        // = 7 characters long: "--force". The value starts 3 characters after 26.
        if (colon != std::string::npos && equals != std::string::npos && equals > colon) {
            return what.substr(colon + 2, equals - colon - 2) + " is a flag: '" +
                   what.substr(equals + 3) + "' is not a value it takes (give the flag alone)";
        }
    }
    // Comes from needs() on --plot-log: "--plot-log requires --plot" becomes "--plot-log applies
    // to --plot only: give --plot too". " requires " is 10 characters long as well.
    if (dynamic_cast<const CLI::RequiresError *>(&error) != nullptr) {
        const std::size_t at = what.find(" requires ");
        if (at != std::string::npos) {
            return what.substr(0, at) + " applies to " + what.substr(at + 10) + " only: give " +
                   what.substr(at + 10) + " too";
        }
    }
    // Also the way out for the ValidationError that addParsed throws: CLI11 has already put the
    // option's name and a colon before the problem, so the text needs no rewording.
    return what;
}

// Runs CLI11 and turns its exceptions into exit statuses.  `check` runs after
// a successful parse and returns a message for a combination it refuses.
int parseWith(CLI::App &app, const Command &command, int argc, char **argv,
              const std::function<std::string()> &check) {
    // The result is an exit status of 0 or more when the program should end, and -1 when it should
    // go on. parsedOf relies on that split.
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &error) {
        // CLI11 reports a request for help or the version as an exception with exit code 0.
        // app.exit prints the text asked for and returns 0, which ends the program as a success.
        if (error.get_exit_code() == 0) {
            return app.exit(error);  // --help, --version
        }
        return usageError(command, parseErrorText(app, error));
    }
    // Every option once: a repeated one would silently override.  Counted
    // here, not by CLI11's Throw policy: that refuses the repeat before the
    // value of another option is read (the tests fix that a bad value's
    // message wins), and it lets repeated flags pass.
    for (const CLI::Option *option : app.get_options()) {
        // An option here takes one value, so its count is the number of times it was given:
        // "--gclk 1 --gclk 2" counts 2. The policy set in setUpApp lets the parse get this far
        // with a repeat.
        if (option->count() > 1) {
            return usageError(command, option->get_name() + " is given " +
                                           std::to_string(option->count()) + " times; give it once");
        }
    }
    // Comes last because the checks read counts and values that must be final, and because they
    // also write derived settings into the options.
    if (const std::string problem = check(); !problem.empty()) {
        return usageError(command, problem);
    }
    // No exit status is negative, so this cannot be mistaken for one, not even for the 0 of
    // --help.
    return -1;
}

// "A, B and C are required" for the options a command line lacks, marked for
// the usage line.
std::string missingText(const std::vector<std::string> &names) {
    std::string text(kMissing);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The first name is tested for before the last, so a single name gets no "and". Three
        // names give "--gclk or --double-fre, --frame-fre and --refresh-fre".
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    }
    return text + (names.size() == 1 ? " is required" : " are required");
}

// An option whose text is parsed once, straight into its target.
CLI::Option *addParsed(CLI::App &app, const std::string &name, const std::string &help,
                       const std::string &typeName,
                       std::function<std::string(const std::string &)> parse) {
    // The callback runs inside app.parse, after this function has returned, so name and parse are
    // captured by value. What parse itself refers to must still be alive then.
    return app
        .add_option_function<std::string>(
            name,
            [name, parse](const std::string &text) {
                // An empty text accepts the value. Anything else is thrown as CLI11's own error
                // type, so that parseWith catches it together with CLI11's refusals and one path
                // prints them all.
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
    // For a parsed number the error must be empty, since addParsed takes any text returned from
    // here as a refusal.
    return frequency && !parsed.value ? parsed.error + shell::wholeHertzHint(text) : parsed.error;
}

// Chooses the value's name in the help, N or HZ, and whether a refusal may carry the whole-hertz
// hint.
enum class Unit { kCount, kHertz };

// The callback keeps a reference to target, which must therefore outlive the parse; a text without
// a value leaves target at its default.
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

// The words of `values` as a choice's map.
template <typename T, std::size_t N, typename NameOf>
std::map<std::string, T> choicesOf(const T (&values)[N], NameOf nameOf) {
    // A map is sorted by key, so the words appear in messages in alphabetical order, not in the
    // order of the array.
    std::map<std::string, T> choices;
    for (const T value : values) {
        choices.emplace(std::string(nameOf(value)), value);
    }
    return choices;
}

// A word option: the text must be one of the map's keys.
template <typename T>
CLI::Option *addChoice(CLI::App &app, const std::string &name, T &target,
                       const std::map<std::string, T> &choices, const std::string &help,
                       const std::string &typeName) {
    // The map is captured by value because callers pass temporaries that are gone before the
    // parse; target is captured by reference because it is the result.
    return addParsed(app, name, help, typeName, [&target, choices](const std::string &text) {
        // Blanks around a word, as around a number, are no part of it.
        const auto found = choices.find(std::string(shell::trimBlanks(text)));
        if (found != choices.end()) {
            target = found->second;
            return std::string{};
        }
        // Built from the same map as the lookup, so the list cannot drift from what is accepted.
        // "--word-bits 8" gives "'8' is not one of 16, 32". The text is quoted as typed, blanks
        // included.
        std::string names;
        for (const auto &[key, value] : choices) {
            names += (names.empty() ? "" : ", ") + key;
        }
        return "'" + text + "' is not one of " + names;
    });
}

// Sets the number and the text it was read from together, so that the two cannot disagree.
shell::Channel channelOf(float gamma, std::string text) {
    shell::Channel channel;
    channel.gamma = gamma;
    channel.gammaText = std::move(text);
    return channel;
}

// The result keeps its dot: "out.SVG" gives ".svg", and a name without an extension gives an empty
// string. Just the ASCII letters are changed, whatever the locale.
std::string lowerExtension(const std::filesystem::path &path) {
    std::string ext = path.extension().string();
    for (char &c : ext) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return ext;
}

// A Destination without a file stands for standard output. Just the exact text "-" means that;
// "./-" is a file.
Destination destinationOf(const std::string &text) {
    if (text == "-") {
        return Destination{};
    }
    return Destination{std::filesystem::path(text)};
}

using shell::splitList;

// A file named ".svg" and nothing more is refused too: std::filesystem takes a leading dot as part
// of the name, so its extension is empty.
std::string checkPlotFile(const std::filesystem::path &plot) {
    if (lowerExtension(plot) != ".svg") {
        return "--plot: '" + plot.string() + "' must end in .svg (the plot is an SVG file)";
    }
    return {};
}

// Sets up what both commands share: the help's layout, and the last value of
// a repeated option read (parseWith then refuses the repeat).
void setUpApp(CLI::App &app, const char *footer) {
    app.footer(footer);
    app.get_formatter()->column_width(26);
    // CLI11 copies these defaults into an option when it is added, so setUpApp must be called
    // before the first option is.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

// ---------------------------------------------------------------------------
// gclkgamma [options]

// --double-fre M takes the multiples as words: "04" and "+4" are none.
std::map<std::string, int32_t> doubleFreChoices() {
    // The keys are the plain decimal forms, and addChoice compares whole words, which is what
    // rules out other spellings of the same number.
    std::map<std::string, int32_t> choices;
    for (const int32_t multiple : shell::kDoubleFreMultiples) {
        choices.emplace(std::to_string(multiple), multiple);
    }
    return choices;
}

// The texts of options that are judged after the parse, and the options whose
// presence the checks ask about.
struct RunTexts {
    // Kept apart from the run, since finishRun hands it to setDoubleFre once it knows that the
    // timing is complete.
    int32_t doubleFre = 0;
    std::string output;
    std::string plot;
    std::string dump;
};

// The pointers belong to the CLI::App and are good for as long as it lives. They are needed
// because a value alone cannot tell an option left out from one given its default.
struct RunGiven {
    CLI::Option *gclk = nullptr;
    CLI::Option *doubleFre = nullptr;
    CLI::Option *frameFre = nullptr;
    CLI::Option *refreshFre = nullptr;
    CLI::Option *format = nullptr;
    CLI::Option *output = nullptr;
    CLI::Option *cName = nullptr;
    CLI::Option *cType = nullptr;
    CLI::Option *hex = nullptr;
    CLI::Option *wordBits = nullptr;
    CLI::Option *endian = nullptr;
    CLI::Option *plot = nullptr;
    CLI::Option *summary = nullptr;
    CLI::Option *dump = nullptr;
};

// --gamma X or R,G,B: one channel, or three.
std::string parseGammas(const std::string &text, shell::Run &run) {
    // The number of parts is judged before the channels are touched. "2.2" makes one channel,
    // "2.2,2.0,1.8" three in the order red, green, blue, and "2.2,2.0" is refused.
    const std::vector<std::string> parts = splitList(text, ',');
    if (parts.size() != 1 && parts.size() != 3) {
        return "'" + std::string(shell::trimBlanks(text)) + "' has " + std::to_string(parts.size()) +
               " values; give one, or three (red,green,blue)";
    }
    // Removes the default channel that parseRunCommandLine put in, which would otherwise stay in
    // front of the given ones.
    run.channels.clear();
    for (const std::string &part : parts) {
        const std::optional<float> value = parseSingle(part);
        if (!value) {
            // The channels may be half filled here. That does no harm, because the refusal ends
            // the parse and parsedOf then returns no options.
            return "'" + part + "' is not a number";
        }
        run.channels.push_back(channelOf(*value, part));
    }
    return {};
}

void addTimingOptions(CLI::App &app, shell::Run &run, RunTexts &texts, RunGiven &given) {
    const std::string timing = "Display timing";
    // Writes straight into the run, whereas --double-fre below goes to the texts and reaches the
    // run through finishRun.
    given.gclk = addInt32(app, "--gclk", run.gclk, help::kGclk)->group(timing);
    given.doubleFre = addChoice<int32_t>(app, "--double-fre", texts.doubleFre,
                                         doubleFreChoices(), help::kDoubleFre,
                                         "M")
                          ->group(timing);
    // CLI11 judges this within the parse, so the later checks can count on at most one of the two
    // being present.
    given.gclk->excludes(given.doubleFre);
    given.doubleFre->excludes(given.gclk);
    given.frameFre =
        addInt32(app, "--frame-fre", run.frameFre, help::kFrameFre, Unit::kHertz)->group(timing);
    given.refreshFre =
        addInt32(app, "--refresh-fre", run.refreshFre, help::kRefreshFre, Unit::kHertz)
            ->group(timing);
}

void addCurveOptions(CLI::App &app, RunOptions &options) {
    const std::string curve = "Curve";
    shell::Run &run = options.run;
    // The returned pointer is not kept: a run starts with a default gamma, so no later check has
    // to ask whether one was given.
    addParsed(app, "--gamma", help::kGamma, "X[,G,B]",
              [&run](const std::string &text) { return parseGammas(text, run); })
        ->group(curve);
    addInt32(app, "--merge-bit", run.mergeBit, help::kMergeBit)->group(curve);
    addInt32(app, "--delta", run.delta, help::kDelta)->group(curve);
    app.add_flag("--force", options.force, help::kForce)->group(curve);
    app.add_flag("--strict", options.strict, help::kStrict)->group(curve);
}

void addOutputOptions(CLI::App &app, RunOptions &options, RunTexts &texts, RunGiven &given) {
    const std::string output = "Output";
    shell::FormatOptions &format = options.format;
    // The format options are kept in `given` because checkFormatOnlyOptions must refuse one that
    // was typed but has no effect, and the stored values do not show that.
    given.format = addChoice(app, "--format", format.format,
                             choicesOf(shell::kFormats, shell::formatName), help::kFormat,
                             "FORMAT")
                       ->group(output);
    given.output = app.add_option("-o,--output", texts.output, help::kOutput)
                       ->type_name("FILE")
                       ->group(output);
    given.cName = addParsed(app, "--c-name", help::kCName, "IDENT",
                            [&format](const std::string &text) {
                                // Stored before it is judged; a refused name ends the parse, so
                                // the stored text is not used.
                                format.cName = text;
                                return shell::cNameProblem(text);
                            })
                      ->group(output);
    given.cType = addChoice(app, "--c-type", format.cType,
                            choicesOf(shell::kCTypes, shell::cTypeName), help::kCType, "TYPE")
                      ->group(output);
    given.hex = app.add_flag("--hex", format.hex, help::kHex)->group(output);
    given.wordBits = addChoice<int>(app, "--word-bits", format.wordBits, {{"16", 16}, {"32", 32}},
                                    help::kWordBits, "16|32")
                         ->group(output);
    given.endian = addChoice(app, "--endian", format.endian,
                             choicesOf(shell::kEndians, shell::endianName), help::kEndian,
                             "little|big")
                       ->group(output);
    given.plot = app.add_option("--plot", texts.plot, help::kPlot)
                     ->type_name("FILE.svg")
                     ->group(output);
    // needs() makes CLI11 refuse the flag without --plot, which parseErrorText rewords.
    app.add_flag("--plot-log", options.plotLog, help::kPlotLog)->needs(given.plot)->group(output);
    given.summary = app.add_flag("--summary", options.summary, help::kSummary)->group(output);
    given.dump =
        app.add_option("--dump", texts.dump, help::kDump)->type_name("DIR")->group(output);
    app.add_flag("--trace", options.trace, help::kTrace)->group(output);
}

// "--gclk or --double-fre, --frame-fre and --refresh-fre": what a grid or a
// run lacks of the timing, which CLI11's required options would name one at
// a time.
std::vector<std::string> missingTiming(const CLI::Option *gclk, const CLI::Option *doubleFre,
                                       const CLI::Option *frameFre,
                                       const CLI::Option *refreshFre) {
    std::vector<std::string> missing;
    // The pair counts as one missing item, since either of them settles it. Items are added in the
    // order the message lists them.
    if (gclk->count() == 0 && doubleFre->count() == 0) {
        missing.emplace_back("--gclk or --double-fre");
    }
    if (frameFre->count() == 0) {
        missing.emplace_back("--frame-fre");
    }
    if (refreshFre->count() == 0) {
        missing.emplace_back("--refresh-fre");
    }
    return missing;
}

// -o FILE: where the table goes, and its format from the extension when
// --format is not given.
std::string resolveRunOutput(const RunGiven &given, const RunTexts &texts, RunOptions &options) {
    // Without -o the destination stays standard output and the format stays as --format or the
    // default left it.
    if (given.output->count() == 0) {
        return {};
    }
    options.output = destinationOf(texts.output);
    // An explicit --format wins over the extension, and standard output has no extension to go by.
    if (given.format->count() != 0 || !options.output.file) {
        return {};
    }
    // Three outcomes: a known extension sets the format, an unknown one is refused rather than
    // filled with the default format, and a name without an extension keeps the default.
    const std::string ext = lowerExtension(*options.output.file);
    if (const auto byExtension = shell::formatForExtension(ext)) {
        options.format.format = *byExtension;
    } else if (!ext.empty()) {
        return "-o " + options.output.file->string() + ": " +
               shell::unknownExtensionText(ext, "--format");
    }
    return {};
}

// Options that apply to some formats only, given with another.
std::string checkFormatOnlyOptions(const RunGiven &given, shell::Format format) {
    if (format != shell::Format::kC) {
        // Checked in this order, so with several of them given the message names the first.
        for (const CLI::Option *cOnly : {given.cName, given.cType, given.hex}) {
            if (cOnly->count() != 0) {
                return cOnly->get_name() + " applies to --format c only";
            }
        }
    }
    if (!shell::isMemoryFormat(format) && given.wordBits->count() != 0) {
        return "--word-bits applies to --format mem, coe, mif, ihex, bin or vhdl only";
    }
    if (!shell::isByteFormat(format) && given.endian->count() != 0) {
        return "--endian applies to --format ihex or bin only";
    }
    return {};
}

// --plot and --dump, and whether the table is printed beside them.
std::string resolveOtherOutputs(const RunGiven &given, const RunTexts &texts,
                                RunOptions &options) {
    if (given.plot->count() != 0) {
        // Set before the check, whose refusal discards the options as a whole.
        options.plot = std::filesystem::path(texts.plot);
        if (std::string problem = checkPlotFile(*options.plot); !problem.empty()) {
            return problem;
        }
    }
    if (given.dump->count() != 0) {
        // dumpText in main.cpp reads the first channel alone, so with three gammas the other two
        // would be dropped without a word.
        if (options.run.threeChannels()) {
            return "--dump: the snapshot is of one gamma; give --gamma one value with --dump";
        }
        options.dumpDir = std::filesystem::path(texts.dump);
    }
    const bool otherOutput =
        given.plot->count() != 0 || given.summary->count() != 0 || given.dump->count() != 0;
    // "--plot g.svg" alone draws the plot and prints no table; adding --format or -o asks for the
    // table as well; with none of these options the table is the default output. The summary's
    // stream below depends on this value and on the resolved file and format, so resolveRunOutput
    // must have run before.
    options.printTable = given.format->count() != 0 || given.output->count() != 0 || !otherOutput;
    // A machine format on stdout stays one file of that format.
    options.summaryToStderr = options.printTable && !options.output.file &&
                              options.format.format != shell::Format::kTable;
    return {};
}

// The checks after a successful parse, in the order their messages win.
std::string finishRun(const RunGiven &given, const RunTexts &texts, RunOptions &options) {
    // The missing options come first because everything after this may take the timing as given.
    if (const auto missing =
            missingTiming(given.gclk, given.doubleFre, given.frameFre, given.refreshFre);
        !missing.empty()) {
        return missingText(missing);
    }
    if (given.doubleFre->count() != 0) {
        // Called here and not from the option's callback, so that the frequencies are already in
        // the run, whatever the order on the command line.
        options.run.setDoubleFre(texts.doubleFre);
    }
    if (std::string problem = resolveRunOutput(given, texts, options); !problem.empty()) {
        return problem;
    }
    // Must follow resolveRunOutput, because the format judged here may have come from the file's
    // extension.
    if (std::string problem = checkFormatOnlyOptions(given, options.format.format);
        !problem.empty()) {
        return problem;
    }
    return resolveOtherOutputs(given, texts, options);
}

// ---------------------------------------------------------------------------
// gclkgamma sweep [options]

// The grid's axes, outermost first, as options.
struct SweepGiven {
    CLI::Option *gclk = nullptr;
    CLI::Option *doubleFre = nullptr;
    CLI::Option *frameFre = nullptr;
    CLI::Option *refreshFre = nullptr;
    CLI::Option *gamma = nullptr;
    CLI::Option *mergeBit = nullptr;
    CLI::Option *delta = nullptr;
    CLI::Option *settings = nullptr;
    CLI::Option *format = nullptr;
    CLI::Option *output = nullptr;

    // The options that --settings replaces, in the order finishSweep looks for a conflict. The
    // settings, format and output options are left out because they go with either source.
    std::vector<const CLI::Option *> grid() const {
        return {gclk, doubleFre, frameFre, refreshFre, gamma, mergeBit, delta};
    }
};

// Raw texts that finishSweep turns into paths after the parse.
struct SweepTexts {
    std::string settings;
    std::string output;
};

void addGridOptions(CLI::App &app, SweepOptions &options, SweepGiven &given) {
    // The returned option's callback holds a reference to the axis, a member of the caller's
    // SweepOptions, and fills it during the parse.
    const auto intAxis = [&app](const std::string &name, IntAxis &axis, const std::string &help,
                                Unit unit = Unit::kCount) {
        return addParsed(app, name, help, "V|A,B|START:STOP[:STEP]",
                         [&axis, unit](const std::string &text) {
                             return parseIntAxis(text, axis, unit == Unit::kHertz);
                         });
    };
    given.gclk = intAxis("--gclk", options.gclk, "GCLK values");
    // Both options fill the same axis, options.gclk. They exclude each other, and finishGrid sets
    // options.doubleFre to tell whether its values are GCLK values or multiples.
    given.doubleFre =
        intAxis("--double-fre", options.gclk, "--double-fre multiples (1, 2, 4, 8) instead");
    given.gclk->excludes(given.doubleFre);
    given.doubleFre->excludes(given.gclk);
    given.frameFre = intAxis("--frame-fre", options.frameFre, "frame frequencies", Unit::kHertz);
    given.refreshFre =
        intAxis("--refresh-fre", options.refreshFre, "refresh frequencies", Unit::kHertz);
    given.gamma = addParsed(app, "--gamma", "gamma exponents (default 3.0)", "X|A,B|START:STOP:STEP",
                            [&options](const std::string &text) {
                                return parseGammaAxis(text, options.gamma);
                            });
    given.mergeBit = intAxis("--merge-bit", options.mergeBit, "merge-bit modes (default 0)");
    given.delta = intAxis("--delta", options.delta, "deltas (default 0)");
}

void addSweepOutputOptions(CLI::App &app, SweepOptions &options, SweepTexts &texts,
                           SweepGiven &given) {
    given.settings = app.add_option("--settings", texts.settings, help::kSweepSettings)
                         ->type_name("FILE.csv|-");
    given.format = addChoice<SweepFormat>(app, "--format", options.format,
                                          {{"csv", SweepFormat::kCsv}, {"json", SweepFormat::kJson}},
                                          "csv (default) or json", "FORMAT");
    given.output = app.add_option("-o,--output", texts.output, help::kSweepOutput)->type_name("FILE");
    app.add_flag("--keep-rejected", options.keepRejected, help::kSweepKeepRejected);
    // The presence test comes first, so the number is read only if there is one. With the range
    // checked, the cast to unsigned cannot change it: "0" and "1025" are refused, 1 and 1024 pass.
    addParsed(app, "--jobs", help::kSweepJobs, "N", [&options](const std::string &text) {
        const Int32Parse parsed = parseInt32(text);
        if (!parsed.value || *parsed.value < 1 || *parsed.value > 1024) {
            return "'" + text + "' is not a thread count 1..1024";
        }
        options.jobs = static_cast<unsigned>(*parsed.value);
        return std::string{};
    });
}

// The grid: the timing given, the multiples known, the defaults filled in and
// at most 2^40 settings.
std::string finishGrid(const SweepGiven &given, SweepOptions &options) {
    if (const auto missing =
            missingTiming(given.gclk, given.doubleFre, given.frameFre, given.refreshFre);
        !missing.empty()) {
        std::string text = missingText(missing);
        // Goes in behind the marker, not before it: usageError looks for the marker at the very
        // start and would otherwise print it and leave out the usage line.
        text.insert(kMissing.size(), "sweep: ");
        return text + " (or --settings FILE.csv)";
    }
    options.doubleFre = given.doubleFre->count() != 0;
    if (options.doubleFre) {
        // Judged value by value after the parse, because the axis parser is shared with --gclk and
        // does not know the multiples. "--double-fre 2,3" is refused for its 3.
        for (uint64_t k = 0; k < options.gclk.size(); ++k) {
            const int32_t m = options.gclk.at(k);
            if (!shell::isDoubleFreMultiple(m)) {
                return "--double-fre: " + std::to_string(m) + " is not one of " +
                       shell::kDoubleFreList;
            }
        }
    }
    if (given.gamma->count() == 0) {
        // The gamma axis holds texts, not numbers, so its default is written as a user would type
        // it.
        options.gamma.values = {"3.0"};
    }
    if (given.mergeBit->count() == 0) {
        options.mergeBit.values = {0};
    }
    if (given.delta->count() == 0) {
        options.delta.values = {0};
    }
    uint64_t rows = 1;
    for (const uint64_t size : {options.gclk.size(), options.frameFre.size(),
                                options.refreshFre.size(), options.gamma.size(),
                                options.mergeBit.size(), options.delta.size()}) {
        // Dividing the limit tests the product before it is formed, so rows cannot overflow. With
        // rows at 2^30, a size of 2^10 just fits under 2^40, while 2^11 lowers the quotient to
        // 2^29 and is refused. The division needs each axis to hold at least one value; the
        // defaults above see to that for the three optional ones.
        if (size > kMaxAxis || rows > kMaxAxis / size) {
            return "sweep: the grid has more than 2^40 settings";
        }
        rows *= size;
    }
    return {};
}

std::string finishSweep(const SweepGiven &given, const SweepTexts &texts,
                        SweepOptions &options) {
    // The settings come either from a file or from the grid. With a file finishGrid is skipped, so
    // no timing is demanded and the axes do not get their defaults.
    if (given.settings->count() != 0) {
        for (const CLI::Option *axis : given.grid()) {
            if (axis->count() != 0) {
                return "sweep: --settings and " + axis->get_name() +
                       " cannot be combined: give the settings either in the file or as ranges";
            }
        }
        options.settingsFile = std::filesystem::path(texts.settings);
    } else if (std::string problem = finishGrid(given, options); !problem.empty()) {
        return problem;
    }
    if (given.output->count() != 0) {
        options.output = destinationOf(texts.output);
        // Only .json, in any case of letters, changes the format. Unlike in resolveRunOutput,
        // another extension is no error and leaves the format as it was.
        if (given.format->count() == 0 && options.output.file &&
            lowerExtension(*options.output.file) == ".json") {
            options.format = SweepFormat::kJson;
        }
    }
    return {};
}

template <typename Options>
Parsed<Options> parsedOf(int status, Options &&options) {
    // A status of 0 also lands here: after --help there are no options, and main returns the
    // status at once. The argument must be an rvalue; for an lvalue Options would be deduced as a
    // reference type.
    if (status >= 0) {
        return {std::nullopt, status};
    }
    return {std::move(options), kExitOk};
}

}  // namespace

Parsed<RunOptions> parseRunCommandLine(int argc, char **argv) {
    CLI::App app{help::kDescription, "gclkgamma"};
    setUpApp(app, help::kFooter);
    app.set_version_flag("--version", "gclkgamma " GCLKGAMMA_VERSION_STRING,
                         "Print the version and exit");

    RunOptions options;
    // Set before the parse, so that --gamma can replace it and a command line without --gamma
    // still has one channel.
    options.run.channels = {channelOf(3.0f, "3.0")};
    RunTexts texts;
    RunGiven given;
    addTimingOptions(app, options.run, texts, given);
    addCurveOptions(app, options);
    addOutputOptions(app, options, texts, given);
    // The callbacks and this check refer to the locals above, so the options are moved out only
    // once the parse is over.
    const int status = parseWith(app, kRunCommand, argc, argv,
                                 [&] { return finishRun(given, texts, options); });
    return parsedOf(status, std::move(options));
}

// main passes its arguments shifted by one, so argv[0] is the word "sweep", which CLI11 skips as
// it would a program name.
Parsed<SweepOptions> parseSweepCommandLine(int argc, char **argv) {
    CLI::App app{help::kSweepDescription, "gclkgamma sweep"};
    setUpApp(app, help::kSweepFooter);

    SweepOptions options;
    // hardware_concurrency may return 0 when the number is unknown; the maximum keeps at least one
    // thread. --jobs overwrites this value.
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
    SweepTexts texts;
    SweepGiven given;
    addGridOptions(app, options, given);
    addSweepOutputOptions(app, options, texts, given);
    const int status = parseWith(app, kSweepCommand, argc, argv,
                                 [&] { return finishSweep(given, texts, options); });
    return parsedOf(status, std::move(options));
}

}  // namespace gclkgamma::tool
