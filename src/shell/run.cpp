// The run and the lines every format shares: the settings in words and as
// options, the derived values, why the library rejects a setting, and the
// warnings about a table that falls or leaves the 16-bit range.
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "common/int32_arith.h"
#include "shell/report.h"

#include "shell/advice.h"
#include "shell/table_figures.h"

namespace gclkgamma::shell {

// True for a run without channels, as no code disagrees. A channel that was never computed still
// holds the default code 0 and counts as accepted, so call computeRun() first.
bool Run::accepted() const {
    for (const Channel &channel : channels) {
        if (channel.code != 0) {
            return false;
        }
    }
    return true;
}

// `index` is not checked: it must be below the number of channels.
Settings coreSettings(const Run &run, std::size_t index) {
    return run.withGamma(run.channels[index].gamma);
}

// A rejected channel does not stop the loop, so every channel ends with its own code and whatever
// tables the core left. The message and warning functions below read these stored results and
// compute nothing again.
void computeRun(Run &run) {
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        Channel &channel = run.channels[i];
        channel.code = computeTables(coreSettings(run, i), channel.tables);
    }
}

// The index test keeps a bad index from reading past the array. A run of one or two channels gets
// the empty name, which callers take as "name no channel". The returned view points at static
// storage, so it outlives the run.
std::string_view channelName(const Run &run, std::size_t index) {
    static constexpr std::array<std::string_view, 3> kNames{"red", "green", "blue"};
    return run.threeChannels() && index < 3 ? kNames[index] : std::string_view{};
}

std::string_view channelSuffix(const Run &run, std::size_t index) {
    static constexpr std::array<std::string_view, 3> kSuffixes{"r", "g", "b"};
    return run.threeChannels() && index < 3 ? kSuffixes[index] : std::string_view{};
}

// A NaN is told apart by its sign bit because comparing it with zero is false either way.
// Infinities go through the ordinary formatting.
std::string formatSingle(float value) {
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    return fmt::format("{}", value);
}

namespace {

// The gammas of the run: "2.2", or "2.2/2.4/2.6" with `separator` "/".
std::string gammaList(const Run &run, const char *separator) {
    std::string out;
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        out += (i == 0 ? "" : separator) + formatSingle(run.channels[i].gamma);
    }
    return out;
}

// Prefers the typed text because the single-precision value may differ from it: "1e-50" is stored
// as 0, which the user would not recognize.
std::string typedGamma(const Channel &channel) {
    return channel.gammaText.empty() ? formatSingle(channel.gamma) : channel.gammaText;
}

// Prefix of a message about one channel of a three-channel run: "red ", "".
std::string channelPrefix(const Run &run, std::size_t index) {
    const std::string_view name = channelName(run, index);
    return name.empty() ? std::string{} : std::string(name) + " ";
}

std::string describeGamma(const Run &run, std::size_t index) {
    const Channel &channel = run.channels[index];
    const std::string typed = typedGamma(channel);
    const std::string head = channelPrefix(run, index) + "gamma " + typed;
    constexpr const char *kRange = "the gamma exponent must lie strictly between 1 and 5";
    // A NaN compares false with both bounds, so it gets its own wording before any range is
    // mentioned.
    if (std::isnan(channel.gamma)) {
        return head + " is not a number: " + kRange;
    }
    // A decimal inside (1, 5) can round to 1 or 5 in single precision; say so
    // rather than reject a value that looks accepted.
    if (!channel.gammaText.empty()) {
        // Reads the typed text again in double precision. For example "4.99999999" lies below 5 as
        // a double but is stored as 5 in single precision, so the message reads "gamma 4.99999999
        // (5 in single precision) is out of range".
        const double written = std::strtod(channel.gammaText.c_str(), nullptr);
        if (written > 1.0 && written < 5.0) {
            return head + " (" + formatSingle(channel.gamma) + " in single precision) is out of range: " +
                   kRange;
        }
    }
    return head + " is out of range: " + kRange;
}

// Explains code 2 in one of two ways: settings that are zero or negative are listed by name;
// otherwise the formula is retraced with its numbers, so that a wrapped product or an oversized
// quotient becomes visible.
std::string describeGrayLevel(const Run &run, const Tables &tables, const SettingNames &names) {
    const int32_t level = tables.realGrayLevel;
    // The nearest accepted value of each timing parameter, the others unchanged.
    std::string nearest =
        nearestAcceptedText(run.gclk, run.frameFre, run.refreshFre, names.gclk, names.refresh, names.frame);
    // The separator is added only when there is a suggestion, so both messages can append
    // `nearest` as it is.
    if (!nearest.empty()) {
        nearest = "; " + nearest;
    }
    std::vector<std::string> nonPositive;
    if (run.gclk <= 0) {
        nonPositive.push_back(fmt::format("{} {}", names.gclk, run.gclk));
    }
    if (run.frameFre <= 0) {
        nonPositive.push_back(fmt::format("{} {}", names.frameFre, run.frameFre));
    }
    if (run.refreshFre <= 0) {
        nonPositive.push_back(fmt::format("{} {}", names.refreshFre, run.refreshFre));
    }
    const std::string formula =
        fmt::format("{} * {} / {} - 1", names.refresh, names.gclk, names.frame);
    if (!nonPositive.empty()) {
        std::string listed;
        for (std::size_t k = 0; k < nonPositive.size(); ++k) {
            // Two items are joined as "A and B", three as "A, B and C".
            listed += (k == 0 ? "" : (k + 1 == nonPositive.size() ? " and " : ", ")) + nonPositive[k];
        }
        const bool one = nonPositive.size() == 1;
        // With a frame frequency of 0 the formula has no quotient, so the level is said to stay at
        // its value rather than to be the formula's result.
        const std::string derived =
            fmt::format("the real gray level {} {} {}", formula, run.frameFre == 0 ? "stays" : "is", level);
        return fmt::format("{} {} not positive: {} must be at least 1 ({}, but it must be 10..65536)",
                           listed, one ? "is" : "are", one ? "it" : "they", derived) +
               nearest;
    }
    // Reached only when all three timing settings are at least 1, so the division below has no
    // zero divisor.
    std::string text = fmt::format("real gray level {} is out of range: {} {} * {} {}", level,
                                   names.refresh, run.refreshFre, names.gclk, run.gclk);
    // The 64-bit product is the true one, to compare with the 32-bit one: 100000 * 50000 is
    // 5000000000, which wraps to 705032704.
    const int64_t exact = static_cast<int64_t>(run.refreshFre) * run.gclk;
    const int32_t product = wrapMul(run.refreshFre, run.gclk);
    if (exact != product) {
        text += fmt::format(" (= {}, which wraps to {} in 32 bits)", exact, product);
    }
    text += fmt::format(" / {} {} - 1 = {}", names.frame, run.frameFre, level);
    // Divides the wrapped product, not the exact one, so that the quotient follows from the
    // figures already printed.
    const float quotient = static_cast<float>(product) / static_cast<float>(run.frameFre);
    // The test is made on the rounded single-precision value: a product of 2147483647 over a frame
    // frequency of 1 becomes 2147483648 and gets the note.
    if (!(quotient > -2147483649.0f && quotient < 2147483648.0f)) {
        text += fmt::format(" (the quotient {:.0f} lies outside the 32-bit range)", quotient);
    }
    return text + ", but it must be 10..65536" + nearest;
}

}  // namespace

std::string settingsLine(const Run &run) {
    std::string gclk = fmt::format("GCLK {}", run.gclk);
    if (run.doubleFre) {
        gclk += fmt::format(" (double-fre {})", *run.doubleFre);
    }
    std::string gamma = gammaList(run, "/");
    if (run.threeChannels()) {
        gamma += " (red/green/blue)";
    }
    return fmt::format(
        "{}, frame frequency {}, refresh frequency {}, gamma {}, merge-bit {}, delta {}", gclk,
        run.frameFre, run.refreshFre, gamma, run.mergeBit, run.delta);
}

// Gives either --double-fre or --gclk, not both, while settingsLine() shows the two together. The
// gammas are the stored single-precision values joined by commas, as in "2.2,2.4,2.6", not the
// typed text.
std::string commandLine(const Run &run) {
    const std::string timing = run.doubleFre ? fmt::format("--double-fre {}", *run.doubleFre)
                                             : fmt::format("--gclk {}", run.gclk);
    return fmt::format("{} --frame-fre {} --refresh-fre {} --gamma {} --merge-bit {} --delta {}",
                       timing, run.frameFre, run.refreshFre, gammaList(run, ","), run.mergeBit,
                       run.delta);
}

std::string derivedLine(const Run &run) {
    // Stands in for the tables of a run without channels, so that front() is not called on an
    // empty vector.
    const Tables empty;
    const Tables &t = run.channels.empty() ? empty : run.channels.front().tables;
    // A bit depth of 12 gives a shift of 4 and a factor of 16; a depth of 16 gives 0 and 1.
    const int32_t shift = 16 - t.grayLevelBit;
    return fmt::format("real gray level {}, bit depth {}, result = cutoff * 2^{} = cutoff * {}",
                       t.realGrayLevel, t.grayLevelBit, shift, int64_t{1} << shift);
}

// Meant for a nonzero code: code 0 would fall to the default and be reported as a rejection. Only
// the gamma message names its channel, as the other causes come from settings the channels share.
std::string rejectionText(const Run &run, std::size_t index, const SettingNames &names) {
    const Channel &channel = run.channels[index];
    switch (channel.code) {
    case 1: return describeGamma(run, index);
    case 2: return describeGrayLevel(run, channel.tables, names);
    case 3:
        return fmt::format("gray-level bit depth {} is out of range: it must be 11..16",
                           channel.tables.grayLevelBit);
    default: return fmt::format("the library rejects these settings with code {}", channel.code);
    }
}

std::vector<std::string> warnings(const Run &run) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < run.channels.size(); ++i) {
        const Table &result = run.channels[i].tables.result;
        if (result.empty()) {
            continue;
        }
        // One pass gives the figures for both checks. Each channel adds at most two lines, range
        // before falls, however many entries are affected.
        const TableFigures f = analyzeTable(result);
        const std::string_view name = channelName(run, i);
        const std::string prefix = name.empty() ? std::string{} : std::string(name) + " channel: ";
        if (f.outOfRangeCount > 0) {
            const int at = f.firstOutOfRangeAt;
            lines.push_back(fmt::format(
                "{}{} result entr{} outside 0..65535, which a 16-bit register cannot hold; the "
                "first is code {} = {}",
                prefix, f.outOfRangeCount, f.outOfRangeCount == 1 ? "y lies" : "ies lie", at,
                result[static_cast<std::size_t>(at)]));
        }
        if (f.fallCount > 0) {
            // The index is that of the later, lower entry: for a fall from code 40 to code 41 it
            // is 41, and `at - 1` reads the higher one. It must be at least 1, since the unsigned
            // subtraction would wrap at 0.
            const auto at = static_cast<std::size_t>(f.firstFallAt);
            lines.push_back(fmt::format(
                "{}the result table falls {} time{}; the first from code {} = {} to code {} = {}",
                prefix, f.fallCount, f.fallCount == 1 ? "" : "s", at - 1, result[at - 1], at,
                result[at]));
        }
    }
    return lines;
}

std::string formatWarnings(const Run &run) {
    std::string out;
    for (const std::string &line : warnings(run)) {
        out += "warning: " + line + "\n";
    }
    return out;
}

// The checks run from general to specific and the first that fails gives the reason, so a name
// with several problems gets one message.
std::string cNameProblem(std::string_view name) {
    // C89 to C23 keywords, the alternative spellings of C23 included.
    static constexpr std::array<std::string_view, 59> kKeywords{
        "alignas", "alignof", "auto", "bool", "break", "case", "char", "const", "constexpr",
        "continue", "default", "do", "double", "else", "enum", "extern", "false", "float", "for",
        "goto", "if", "inline", "int", "long", "nullptr", "register", "restrict", "return",
        "short", "signed", "sizeof", "static", "static_assert", "struct", "switch",
        "thread_local", "true", "typedef", "typeof", "typeof_unqual", "union", "unsigned", "void",
        "volatile", "while", "_Alignas", "_Alignof", "_Atomic", "_BitInt", "_Bool", "_Complex",
        "_Decimal128", "_Decimal32", "_Decimal64", "_Generic", "_Imaginary", "_Noreturn",
        "_Static_assert", "_Thread_local"};
    const auto isStart = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    };
    // The empty test comes first because front() needs a character. Later checks rely on it too,
    // as an empty name returns before them.
    bool identifier = !name.empty() && isStart(name.front());
    for (const char c : name) {
        identifier = identifier && (isStart(c) || (c >= '0' && c <= '9'));
    }
    std::string quoted(1, '\'');
    quoted += name;
    quoted += '\'';
    if (!identifier) {
        return quoted + " is not a C identifier (letters, digits and '_', not starting with a digit)";
    }
    // Compared before the underscore rule, so "_Bool" is called a keyword rather than merely
    // reserved. The match is exact and case-sensitive: "Int" passes.
    for (const std::string_view keyword : kKeywords) {
        if (name == keyword) {
            return quoted + " is a C keyword";
        }
    }
    if (name.front() == '_') {
        return quoted + " is reserved: names starting with '_' belong to the C implementation";
    }
    // The length test keeps `size() - 2` from wrapping for a one-letter name, where substr() would
    // throw.
    if (name.size() >= 2 && name.substr(name.size() - 2) == "_t") {
        return quoted + " is reserved: names ending in '_t' belong to POSIX";
    }
    return {};
}

}  // namespace gclkgamma::shell
