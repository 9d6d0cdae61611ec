// The report's texts from settings and tables given by hand: the lines every
// format shares, the warnings, the refusals of render() and the shapes of the
// formats with one and three channels.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/number_text.h"
#include "shell/report.h"
#include "shell/settings_csv.h"
#include "shell/sweep_rows.h"
#include "shell/table_figures.h"

namespace gclkgamma::shell {
namespace {

// The one table stands in for the four stages, so an expected text depends on a single list of
// numbers. The stages are not consistent with each other: result is not cutoff times 16 here, and
// a test that computes real tables must overwrite them, as ReportCompute does.
Channel channel(float gamma, Table result, int32_t code = 0) {
    Channel c;
    c.gamma = gamma;
    c.code = code;
    // derivedLine() prints both figures: a depth of 12 is 4 short of 16, hence the factor 2^4 = 16
    // in the text that SettingsLineAndCommandLine expects. Changing either number changes that
    // text.
    c.tables.realGrayLevel = 2079;
    c.tables.grayLevelBit = 12;
    c.tables.standard = result;
    c.tables.optimized = result;
    c.tables.cutoff = result;
    // The move comes last because the three copies above still read `result`; moved earlier, they
    // would copy from a moved-from table.
    c.tables.result = std::move(result);
    return c;
}

// Sets just the three frequencies and the channels. The other settings keep the defaults of Run,
// which the expected texts show as merge-bit 0 and delta 0, with no double-fre.
Run runOf(std::vector<Channel> channels) {
    shell::Run run;
    run.gclk = 130;
    run.frameFre = 60;
    run.refreshFre = 960;
    run.channels = std::move(channels);
    return run;
}

// How typed numbers are read, by the tool and the web page alike.
// Distinct levels: the rising tables take a shortcut, the others a sort; both
// must count what a set counts.
TEST(TableFigures, DistinctLevelsOfRisingFallingAndFlatTables) {
    // The second table repeats 16 with 32 in between, so counting the changes between neighbours
    // would give 5 where a set gives 4. The last one checks that values outside 0..65535 count
    // like others: 65536, 0, -3 and 2 make 4.
    const std::vector<std::vector<int32_t>> tables = {
        {0, 16, 32, 32, 48},      // rises with a repeat
        {0, 16, 32, 16, 48},      // falls back to an earlier level
        {7, 7, 7},                // flat
        {5},                      // one entry
        {65536, 0, -3, 65536, 2}, // out of range and falling
    };
    // The fixed seed makes a failure repeat on the next run with the same standard library.
    std::mt19937 rng(7);
    std::vector<std::vector<int32_t>> all = tables;
    for (int round = 0; round < 200; ++round) {
        std::vector<int32_t> t(256);
        int32_t level = 0;
        for (int32_t &entry : t) {
            // Even rounds add 0 to 3 and so cannot fall, which leads to the shortcut for rising
            // tables; odd rounds add -2 to 3 and usually fall somewhere, which leads to the sort.
            // A step of 0 gives repeated levels in both.
            level += std::uniform_int_distribution<int32_t>(round % 2 == 0 ? 0 : -2, 3)(rng);
            entry = level;
        }
        all.push_back(t);
    }
    for (const std::vector<int32_t> &t : all) {
        const std::set<int32_t> levels(t.begin(), t.end());
        // The set drops repeats wherever they stand, so it serves as the reference for both ways
        // of counting.
        EXPECT_EQ(gclkgamma::analyzeTable(t).distinctLevels, static_cast<int>(levels.size()));
    }
}

// A text is converted straight to the nearest single, so 22e-1 must give the very bits of 2.2f.
// Too large a number becomes infinity and too small a one 0, and neither is refused. Blanks and
// tabs at the ends are skipped, while a blank inside, a line end, a hexadecimal number or a
// decimal comma refuses the text.
TEST(NumberText, RealsAreDecimalFormsRoundedOnceToSingle) {
    struct Case {
        const char *text;
        std::optional<float> value;  // nullopt: refused; NaN compared by kind
    };
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {"2.2", 2.2f},       {"+2.2", 2.2f},     {"-2.2", -2.2f},   {"22e-1", 2.2f},
        {".24e1", 2.4f},     {"3.", 3.0f},       {"1E+0", 1.0f},    {"1e999", inf},
        {"-INF", -inf},      {"Infinity", inf},  {"nan", nan},      {"NaN(0x1f)", nan},
        {"nan(abc_1)", nan}, {"nan(1.5)", std::nullopt}, {"1e-50", 0.0f},    {"", std::nullopt}, {"+", std::nullopt},
        {"+-2", std::nullopt}, {"--2", std::nullopt}, {"0x1p1", std::nullopt},
        {"2.2 ", 2.2f}, {" 2.2", 2.2f}, {"\t+2.2\t", 2.2f}, {"2 .2", std::nullopt},
        {"- 2.2", std::nullopt}, {" ", std::nullopt}, {"2.2\n", std::nullopt}, {"1e", std::nullopt},
        {".", std::nullopt},   {"e5", std::nullopt},  {"2,2", std::nullopt},
    };
    for (const Case &c : cases) {
        const std::optional<float> got = parseSingle(c.text);
        // Fatal on a mismatch, because the lines below dereference both optionals and may do so
        // only when both hold a value.
        ASSERT_EQ(got.has_value(), c.value.has_value()) << "'" << c.text << "'";
        if (!got) {
            continue;
        }
        // A NaN equals nothing, itself included, and its payload bits may differ from those of
        // quiet_NaN(), so it is checked by kind.
        if (std::isnan(*c.value)) {
            EXPECT_TRUE(std::isnan(*got)) << c.text;
        } else {
            // Comparing bytes allows no tolerance and tells 0 from -0, which == would accept as
            // equal; 1e-50 must therefore give a positive zero.
            EXPECT_EQ(std::memcmp(&*got, &*c.value, sizeof(float)), 0) << c.text << " gives " << *got;
        }
    }
}

TEST(NumberText, IntegersAreWholeDecimals) {
    EXPECT_EQ(parseDecimalInteger("130"), 130);
    EXPECT_EQ(parseDecimalInteger("+060"), 60);
    // One below INT32_MIN: the parser works in a wider type, and the 32-bit range is left to
    // readInt32().
    EXPECT_EQ(parseDecimalInteger("-2147483649"), -2147483649LL);
    EXPECT_EQ(parseDecimalInteger(" 512"), 512);
    EXPECT_EQ(parseDecimalInteger("\t-3 "), -3);
    // The last text has twenty digits and exceeds even 64 bits, so it is refused here although it
    // is a whole number. readInt32() still has to tell it apart from a malformed one.
    for (const char *bad : {"", " ", "+", "+-1", "1.0", "1e3", "1 2", "- 1", "0x10", "99999999999999999999"}) {
        EXPECT_FALSE(parseDecimalInteger(bad).has_value()) << "'" << bad << "'";
    }
}

// The message every shell shows for a number that is not a 32-bit integer:
// out of range whatever the number of digits, and the text without blanks.
TEST(NumberText, Int32MessagesNameTheRange) {
    // Two kinds of refusal are kept apart: a well-formed number out of range is named bare, a
    // malformed text in quotes. The long run of zeros ending in 1 shows that the value decides and
    // not the digit count, so a length check cannot replace the comparison.
    const struct {
        const char *text;
        std::optional<int32_t> value;
        const char *error;
    } cases[] = {
        {" 512", 512, ""},
        {"-2147483648", INT32_MIN, ""},
        {"+2147483647 ", INT32_MAX, ""},
        {"2147483648", std::nullopt, "2147483648 is outside the accepted range -2147483648..2147483647"},
        {" 99999999999999999999", std::nullopt,
         "99999999999999999999 is outside the accepted range -2147483648..2147483647"},
        {"-123456789012345678901234567890", std::nullopt,
         "-123456789012345678901234567890 is outside the accepted range -2147483648..2147483647"},
        {"+00000000000000000000000000000001", 1, ""},
        {"13.5", std::nullopt, "'13.5' is not a whole decimal number"},
        {"1 000", std::nullopt, "'1 000' is not a whole decimal number"},
        {"--5", std::nullopt, "'--5' is not a whole decimal number"},
        {"", std::nullopt, "'' is not a whole decimal number"},
    };
    for (const auto &c : cases) {
        const Int32Text got = readInt32(c.text);
        EXPECT_EQ(got.value, c.value) << "'" << c.text << "'";
        EXPECT_EQ(got.error, c.error) << "'" << c.text << "'";
    }
    // The hint goes to texts that are numbers but not written as whole decimals. 6e1 gets it
    // although it equals 60, since the integer reader refuses the exponent.
    EXPECT_EQ(wholeHertzHint("59.94"), ": frequencies are whole hertz");
    EXPECT_EQ(wholeHertzHint(" 6e1"), ": frequencies are whole hertz");
    // No hint where it would mislead: 60 is fine as typed, the twenty digits are whole but out of
    // range, and the last two are not numbers.
    for (const char *other : {"60", "99999999999999999999", "abc", "6 0"}) {
        EXPECT_EQ(wholeHertzHint(other), "") << other;
    }
}

// Blanks are trimmed around an item, and empty items are kept, so that a caller can refuse them
// instead of silently losing one. An empty text gives one empty item, not an empty list.
TEST(NumberText, ListsSplitAtEverySeparatorWithoutBlanks) {
    EXPECT_EQ(splitList("2.2, 2.4 ,\t2.6"), (std::vector<std::string>{"2.2", "2.4", "2.6"}));
    EXPECT_EQ(splitList(" 1.8 : 2.8:0.1", ':'), (std::vector<std::string>{"1.8", "2.8", "0.1"}));
    EXPECT_EQ(splitList(""), (std::vector<std::string>{""}));
    EXPECT_EQ(splitList("1,,2"), (std::vector<std::string>{"1", "", "2"}));
}

// The digits are the fewest that read back as the same single. 4.99999999f is already 5 when
// compiled, because neighbouring singles just below 5 lie about 0.0000005 apart. The sign of a NaN
// is shown too.
TEST(ReportLines, ShortestSingleText) {
    const struct {
        float value;
        const char *text;
    } cases[] = {{2.2f, "2.2"},
                 {3.0f, "3"},
                 {1e-5f, "1e-05"},
                 {4.99999999f, "5"},
                 {std::numeric_limits<float>::infinity(), "inf"},
                 {-std::numeric_limits<float>::infinity(), "-inf"},
                 {std::numeric_limits<float>::quiet_NaN(), "nan"},
                 {-std::numeric_limits<float>::quiet_NaN(), "-nan"}};
    for (const auto &c : cases) {
        EXPECT_EQ(formatSingle(c.value), c.text) << c.text;
    }
}

TEST(ReportLines, SettingsLineAndCommandLine) {
    // The type is written shell::Run because a test body is a member of a class derived from
    // testing::Test, whose own member Run would be found first.
    shell::Run one = runOf({channel(2.2f, {0, 1})});
    EXPECT_EQ(settingsLine(one),
              "GCLK 130, frame frequency 60, refresh frequency 960, gamma 2.2, merge-bit 0, delta 0");
    EXPECT_EQ(commandLine(one),
              "--gclk 130 --frame-fre 60 --refresh-fre 960 --gamma 2.2 --merge-bit 0 --delta 0");

    // With a double-fre set, the settings line shows both it and the GCLK of 256, while the
    // command line gives --double-fre alone, since the GCLK follows from it. Three gammas are
    // joined by slashes for reading and by commas for the option.
    shell::Run three = runOf({channel(2.2f, {0}), channel(2.4f, {0}), channel(2.6f, {0})});
    three.gclk = 256;
    three.doubleFre = 4;
    three.mergeBit = 1;
    three.delta = -3;
    EXPECT_EQ(settingsLine(three),
              "GCLK 256 (double-fre 4), frame frequency 60, refresh frequency 960, gamma "
              "2.2/2.4/2.6 (red/green/blue), merge-bit 1, delta -3");
    EXPECT_EQ(commandLine(three),
              "--double-fre 4 --frame-fre 60 --refresh-fre 960 --gamma 2.2,2.4,2.6 --merge-bit 1 "
              "--delta -3");
    EXPECT_EQ(derivedLine(three), "real gray level 2079, bit depth 12, result = cutoff * 2^4 = cutoff * 16");
}

// The typed text is preferred over the value: 1e-50 is 0 as a single, and a message about gamma 0
// would name a number the user never typed. Without a gammaText the value is formatted instead, as
// the 6 below. A single channel gets no colour in front.
TEST(ReportLines, RejectionNamesTheTypedGammaAndTheChannel) {
    shell::Run run = runOf({channel(0.0f, {}, 1)});
    run.channels[0].gammaText = "1e-50";
    EXPECT_EQ(rejectionText(run, 0),
              "gamma 1e-50 is out of range: the gamma exponent must lie strictly between 1 and 5");
    shell::Run three = runOf({channel(2.2f, {0}), channel(6.0f, {0}, 1), channel(2.6f, {0})});
    EXPECT_EQ(rejectionText(three, 1),
              "green gamma 6 is out of range: the gamma exponent must lie strictly between 1 and 5");
}

TEST(ReportWarnings, OneLinePerProblemWithTheFirstCodeAndCount) {
    // Above 16 bits at codes 2 and 3, falling at codes 2 -> 3 and 4 -> 5.
    const Table bad{0, 100, 70000, 66000, 200, 150};
    // Two entries lie outside the range, 70000 and 66000. The three falls are 70000 to 66000,
    // 66000 to 200 and 200 to 150; each problem gives one line with its count and first place, not
    // a line for each entry.
    shell::Run one = runOf({channel(2.2f, bad)});
    const std::vector<std::string> expected{
        "2 result entries lie outside 0..65535, which a 16-bit register cannot hold; the first "
        "is code 2 = 70000",
        "the result table falls 3 times; the first from code 2 = 70000 to code 3 = 66000"};
    EXPECT_EQ(warnings(one), expected);
    EXPECT_EQ(formatWarnings(one), "warning: " + expected[0] + "\nwarning: " + expected[1] + "\n");

    // The single entry -1 is both out of range and a fall, so it gives two lines, in the singular.
    // The red and blue channels rise and add none; the colour in front appears because the run has
    // three channels.
    const Table negative{0, -1, 5};
    shell::Run three = runOf({channel(2.2f, {0, 1, 2}), channel(2.4f, negative), channel(2.6f, {0, 1})});
    const std::vector<std::string> lines = warnings(three);
    // Fatal, because the lines below index the vector.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "green channel: 1 result entry lies outside 0..65535, which a 16-bit register "
              "cannot hold; the first is code 1 = -1");
    EXPECT_EQ(lines[1],
              "green channel: the result table falls 1 time; the first from code 0 = 0 to code 1 "
              "= -1");

    // 65535 is the last value a 16-bit register holds and must not warn. An empty table gives no
    // warning either; refusing it is left to render().
    EXPECT_TRUE(warnings(runOf({channel(2.2f, {0, 16, 32, 65535})})).empty());
    EXPECT_TRUE(warnings(runOf({channel(2.2f, {})})).empty());
}

// One empty channel out of three refuses the whole output, even though red and blue have entries,
// and no partial text comes back with the error.
TEST(ReportRender, RefusesAnEmptyResultInEveryFormat) {
    shell::Run three = runOf({channel(2.2f, {0, 1}), channel(2.4f, {}, 2), channel(2.6f, {0, 1})});
    for (const Format format :
         {Format::kTable, Format::kCsv, Format::kJson, Format::kC, Format::kValues, Format::kMem,
          Format::kCoe, Format::kMif, Format::kIhex, Format::kBin, Format::kVhdl}) {
        const Rendered out = render(three, FormatOptions{format});
        EXPECT_FALSE(out.ok) << formatName(format);
        EXPECT_TRUE(out.text.empty());
        EXPECT_EQ(out.error,
                  "nothing written: the result table of the green channel is empty (the cutoff "
                  "stage refused these settings)");
    }
}

TEST(ReportRender, CheckedCHeaders) {
    // 65535 at code 1 still fits uint16_t, so the message must name code 2, the first entry that
    // does not.
    const shell::Run run = runOf({channel(2.2f, {0, 65535, 65536})});
    const struct {
        const char *name;
        CType type;
        const char *error;  // empty: accepted
    } cases[] = {
        {"panel", CType::kInt32, ""},
        {"panel", CType::kUint32, ""},
        {"panel", CType::kUint16,
         "no C header written: uint16_t cannot hold code 2 = 65536 (it holds 0..65535); use "
         "--c-type int32_t"},
        {"int", CType::kInt32, "--c-name: 'int' is a C keyword"},
        {"", CType::kInt32,
         "--c-name: '' is not a C identifier (letters, digits and '_', not starting with a "
         "digit)"},
    };
    for (const auto &c : cases) {
        FormatOptions options{Format::kC, c.name, c.type, false};
        const Rendered out = render(run, options);
        // An empty `error` in the table means accepted, so `ok` and the message are checked
        // against the same field and cannot disagree unnoticed.
        EXPECT_EQ(out.ok, std::string(c.error).empty()) << c.name << " " << cTypeName(c.type);
        EXPECT_EQ(out.error, c.error);
    }
    // A negative entry fits neither unsigned type, so the advice is int32_t, not a wider unsigned
    // one.
    const Rendered negative =
        render(runOf({channel(2.2f, {0, -5})}), FormatOptions{Format::kC, "t", CType::kUint32});
    EXPECT_EQ(negative.error,
              "no C header written: uint32_t cannot hold code 1 = -5 (it holds no negative value); "
              "use --c-type int32_t");
}

// _Bool also starts with an underscore, yet it is reported as a keyword: the keyword check has to
// come before the one for reserved names.
TEST(ReportRender, CNames) {
    const struct {
        const char *name;
        const char *problem;  // the start of the message; empty: accepted
    } cases[] = {{"panel_gamma", ""},       {"Gamma2", ""},
                 {"x", ""},                 {"2x", "'2x' is not a C identifier"},
                 {"a-b", "'a-b' is not a C identifier"},
                 {"while", "'while' is a C keyword"},
                 {"_Bool", "'_Bool' is a C keyword"},
                 {"constexpr", "'constexpr' is a C keyword"},
                 {"_table", "'_table' is reserved"},
                 {"size_t", "'size_t' is reserved: names ending in '_t'"}};
    for (const auto &c : cases) {
        const std::string problem = cNameProblem(c.name);
        // Just the start of the message is compared. For an accepted name the expected start is
        // empty and this line passes whatever comes back, so the next check is what proves that no
        // problem was reported.
        EXPECT_EQ(problem.substr(0, std::string(c.problem).size()), c.problem) << c.name;
        EXPECT_EQ(problem.empty(), std::string(c.problem).empty()) << c.name;
    }
}

// The names and extensions every shell reads: each name reads back as its
// value, each format but the text table has an extension that chooses it (in
// any case), and an unknown extension is refused with the lists.
TEST(ReportFormats, NamesAndExtensionsReadBack) {
    for (const Format format : kFormats) {
        EXPECT_EQ(formatNamed(formatName(format)), format);
        const std::string_view extension = formatExtension(format);
        // The text table has no extension to choose it by. The empty extension is refused further
        // down, so it does not read back as this format.
        if (format == Format::kTable) {
            EXPECT_EQ(extension, "");
            continue;
        }
        ASSERT_FALSE(extension.empty()) << formatName(format);
        EXPECT_EQ(formatForExtension(extension), format);
        std::string upper(extension);
        for (char &c : upper) {
            // The cast to unsigned char is required: toupper() is undefined for a negative char.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        EXPECT_EQ(formatForExtension(upper), format);
    }
    for (const CType type : kCTypes) {
        EXPECT_EQ(cTypeNamed(cTypeName(type)), type);
    }
    for (const Endian endian : kEndians) {
        EXPECT_EQ(endianNamed(endianName(endian)), endian);
    }
    // Format names are matched with their case, unlike extensions: Csv is refused where .CSV is
    // accepted.
    EXPECT_EQ(formatNamed("Csv"), std::nullopt);
    EXPECT_EQ(formatForExtension(".dat"), std::nullopt);
    EXPECT_EQ(formatForExtension(""), std::nullopt);
    EXPECT_EQ(formatExtension(Format::kC), ".h");
    EXPECT_EQ(formatExtension(Format::kIhex), ".hex");
    EXPECT_EQ(unknownExtensionText(".dat", "--format"),
              "the extension .dat names no format; give --format (table, csv, json, c, values, "
              "mem, coe, mif, ihex, bin, vhdl) or an extension of one (.csv .json .h .hpp .hh "
              ".hxx .c .cc .cpp .txt .mem .coe .mif .hex .ihex .bin .vhd .vhdl)");
}

// The levels 16, 32 and 48 at code 1 differ by channel, so swapped channels show up in each
// format. In hexadecimal they are 0x0010, 0x0020 and 0x0030, as the C header writes them.
TEST(ReportFormats, ThreeChannelShapes) {
    shell::Run three = runOf({channel(2.2f, {0, 16}), channel(2.4f, {0, 32}), channel(2.6f, {0, 48})});
    EXPECT_EQ(formatValues(three), "0 0 0\n16 32 48\n");
    // Columns are grouped by stage and then by channel. The four groups are alike because
    // channel() gives the stages one table.
    EXPECT_EQ(formatCsv(three),
              "code,standard_r,standard_g,standard_b,optimized_r,optimized_g,optimized_b,"
              "cutoff_r,cutoff_g,cutoff_b,result_r,result_g,result_b\n"
              "0,0,0,0,0,0,0,0,0,0,0,0,0\n"
              "1,16,32,48,16,32,48,16,32,48,16,32,48\n");
    const std::string table = formatTable(three);
    EXPECT_NE(table.find("\ncode  result_r  result_g  result_b\n   0         0         0         0\n"
                         "   1        16        32        48\n"),
              std::string::npos)
        << table;
    const std::string header = formatCHeader(three, FormatOptions{Format::kC, "lut", CType::kInt32, true});
    for (const char *part : {"static const int32_t lut_r[2] = {\n    0x0000, 0x0010\n};",
                             "static const int32_t lut_g[2] = {\n    0x0000, 0x0020\n};",
                             "static const int32_t lut_b[2] = {\n    0x0000, 0x0030\n};",
                             "#ifndef LUT_H"}) {
        EXPECT_NE(header.find(part), std::string::npos) << part << "\n" << header;
    }
    const std::string json = formatJson(three);
    for (const char *part : {"\"channels\": [", "\"channel\": \"red\"", "\"channel\": \"blue\"",
                             "\"gamma\": 2.6"}) {
        EXPECT_NE(json.find(part), std::string::npos) << part;
    }
}

TEST(ReportFormats, MissingEntriesAndSpecialValues) {
    Channel c = channel(std::numeric_limits<float>::quiet_NaN(), {0, 16, 32});
    // Just the cutoff stage is missing while the others have three entries. The CSV then leaves
    // its field empty in each row, so the result stays in its column: 1,16,16,,16.
    c.tables.cutoff = {};
    c.code = 1;
    const shell::Run run = runOf({c});
    EXPECT_EQ(formatCsv(run), "code,standard,optimized,cutoff,result\n0,0,0,,0\n1,16,16,,16\n2,32,32,,32\n");
    EXPECT_NE(formatJson(run).find("\"gamma\": null"), std::string::npos);
    // INT32_MIN has no literal of its own type.
    const shell::Run minimum = runOf({channel(2.2f, {INT32_MIN})});
    // In C, -2147483648 is a minus applied to 2147483648, which does not fit a 32-bit int, so the
    // header spells the value as a difference of two that do.
    EXPECT_NE(formatCHeader(minimum, FormatOptions{Format::kC, "t"}).find("(-2147483647 - 1)"),
              std::string::npos);
}

// The sweep's JSON is read by JSON readers: a gamma that is not finite is
// null (a bare inf or nan is no JSON), a finite one the single's shortest
// digits, and the labels are strings whatever their bytes.
TEST(SweepRows, JsonRowsParseWithNonFiniteGammas) {
    // The rows are built the way a sweep does it: header, rows with the separators written by the
    // caller, footer. The whole text is then handed to a real JSON parser, which a search for
    // substrings could not replace.
    const shell::SweepLayout layout{true, true, {"panel"}};
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float gammas[] = {inf, -inf, nan, -nan, 2.2f, 3.0f};
    TableFigures figures;
    figures.distinctLevels = 256;
    figures.smallestStep = -160;
    std::string text = shell::sweepHeader(layout);
    for (std::size_t i = 0; i < std::size(gammas); ++i) {
        shell::SweepSetting row;
        row.gclk = 512;
        row.doubleFre = 2;
        row.gamma = gammas[i];
        // The first label starts with the byte 0xFF, which cannot occur in UTF-8, and contains
        // quotes. A strict parser rejects the document unless the byte is replaced and the quotes
        // are escaped.
        row.labels = {i == 0 ? std::string("\xff\"q\"") : "p" + std::to_string(i)};
        // Rows with a non-finite gamma get code 1 and a null pointer for the figures, so one loop
        // covers both accepted and refused rows.
        const shell::SweepVerdict verdict{std::isfinite(gammas[i]) ? 0 : 1};
        // appendSweepRow() writes no separator. A comma before each row but the first avoids a
        // trailing one, which JSON does not allow.
        text += i == 0 ? "" : ",\n";
        shell::appendSweepRow(layout, row, verdict, verdict.code == 0 ? &figures : nullptr, text);
    }
    text += shell::sweepFooter(layout, true);

    nlohmann::json rows;
    // A bare inf or nan makes the parser throw; the check is fatal since the rest reads `rows`.
    ASSERT_NO_THROW(rows = nlohmann::json::parse(text)) << text;
    ASSERT_TRUE(rows.is_array());
    ASSERT_EQ(rows.size(), std::size(gammas));
    for (std::size_t i = 0; i < std::size(gammas); ++i) {
        const nlohmann::json &row = rows[i];
        EXPECT_EQ(row.at("gclk"), 512);
        EXPECT_EQ(row.at("double_fre"), 2);
        if (std::isfinite(gammas[i])) {
            // The reader goes through a double. The shortest digits of the single still come back
            // to the same single: 2.2 read as a double and narrowed is 2.2f.
            EXPECT_EQ(row.at("gamma").get<float>(), gammas[i]);
            EXPECT_EQ(row.at("distinct_levels"), 256);
            EXPECT_EQ(row.at("smallest_step"), -160);
        } else {
            EXPECT_TRUE(row.at("gamma").is_null()) << row.dump();
            EXPECT_TRUE(row.at("distinct_levels").is_null()) << row.dump();
        }
    }
    // The three bytes are the UTF-8 form of U+FFFD, the replacement character that takes the place
    // of 0xFF; the quotes come back as they were.
    EXPECT_EQ(rows[0].at("panel"), "\xef\xbf\xbd\"q\"");
    // Checked on the raw text, because parsing loses the order of the keys and the form of the
    // numbers: 3 is written without a decimal point. The zero frequencies are the fields this test
    // leaves unset.
    EXPECT_NE(text.find("{\"panel\": \"p5\", \"gclk\": 512, \"double_fre\": 2, \"frame_fre\": 0, "
                        "\"refresh_fre\": 0, \"gamma\": 3, \"merge_bit\": 0"),
              std::string::npos)
        << text;
}

FormatOptions wordOptions(Format format, int wordBits, Endian endian = Endian::kLittle) {
    FormatOptions options{format};
    options.wordBits = wordBits;
    options.endian = endian;
    return options;
}

// The words must hold every entry, unsigned; the first that does not fit is
// named, with the channel, as for the C header's types.
TEST(ReportRender, CheckedMemoryWords) {
    const shell::Run above = runOf({channel(2.2f, {0, 65535, 65536, 70000})});
    const shell::Run negative = runOf({channel(2.2f, {0, -5})});
    // 65552 is 65536 + 16. Cut to 16 bits it would read as 16, a plausible level, which is why a
    // narrow word is refused and not truncated.
    const shell::Run blue =
        runOf({channel(2.2f, {0, 16}), channel(2.4f, {0, 32}), channel(2.6f, {0, 65552})});
    // The largest entry a table can hold; it fits an unsigned 32-bit word, so at that width just
    // negative entries are refused.
    const shell::Run top = runOf({channel(2.2f, {0, INT32_MAX})});
    // The cases point at the runs above, which live until the end of the test. The 8-bit case uses
    // the table with -5 and still expects the message about the width: the width is checked before
    // the entries. For a negative entry no wider word is advised, as none would hold it.
    const struct {
        const shell::Run *run;
        Format format;
        int bits;
        const char *error;  // empty: accepted
    } cases[] = {
        {&above, Format::kMem, 16,
         "no mem file written: a 16-bit word cannot hold code 2 = 65536 (it holds 0..65535); use "
         "--word-bits 32"},
        {&above, Format::kBin, 16,
         "no binary file written: a 16-bit word cannot hold code 2 = 65536 (it holds 0..65535); "
         "use --word-bits 32"},
        {&above, Format::kVhdl, 32, ""},
        {&top, Format::kIhex, 32, ""},
        {&blue, Format::kCoe, 16,
         "no COE file written: a 16-bit word cannot hold code 1 = 65552 of the blue channel (it "
         "holds 0..65535); use --word-bits 32"},
        {&blue, Format::kMif, 32, ""},
        {&negative, Format::kIhex, 32,
         "no Intel HEX file written: a 32-bit word cannot hold code 1 = -5 (a word holds no "
         "negative value)"},
        {&negative, Format::kVhdl, 16,
         "no VHDL package written: a 16-bit word cannot hold code 1 = -5 (a word holds no "
         "negative value)"},
        {&negative, Format::kMif, 8, "no MIF file written: words of 8 bits are not offered (16 or 32)"},
        // Only the memory formats have words.
        {&above, Format::kValues, 16, ""},
    };
    for (const auto &c : cases) {
        const Rendered out = render(*c.run, wordOptions(c.format, c.bits));
        EXPECT_EQ(out.ok, std::string(c.error).empty()) << formatName(c.format) << " " << c.bits;
        EXPECT_EQ(out.error, c.error);
        // Text is present exactly when the output was accepted, so a caller cannot write half a
        // file after a refusal.
        EXPECT_EQ(out.text.empty(), !out.ok);
    }
}

TEST(ReportFormats, WordBytesInBothOrders) {
    // Four different nonzero bytes make the orders distinguishable: 0x0102 is 02 01 in little
    // endian and 01 02 in big endian. The expected strings carry the s suffix because a plain
    // literal would end at its first zero byte.
    const shell::Run one = runOf({channel(2.2f, {0x0102, 0xA0B0})});
    using namespace std::string_literals;
    EXPECT_EQ(formatBin(one, wordOptions(Format::kBin, 16)), "\x02\x01\xB0\xA0"s);
    EXPECT_EQ(formatBin(one, wordOptions(Format::kBin, 16, Endian::kBig)), "\x01\x02\xA0\xB0"s);
    EXPECT_EQ(formatBin(one, wordOptions(Format::kBin, 32)),
              "\x02\x01\x00\x00\xB0\xA0\x00\x00"s);
    EXPECT_EQ(formatBin(one, wordOptions(Format::kBin, 32, Endian::kBig)),
              "\x00\x00\x01\x02\x00\x00\xA0\xB0"s);
    // Three channels one after another.
    const shell::Run three =
        runOf({channel(2.2f, {1, 2}), channel(2.4f, {3, 4}), channel(2.6f, {5, 0xFFFF})});
    EXPECT_EQ(formatBin(three, wordOptions(Format::kBin, 16, Endian::kBig)),
              "\x00\x01\x00\x02\x00\x03\x00\x04\x00\x05\xFF\xFF"s);
    // The checksum makes the record's bytes sum to 0 modulo 256. Here 04 + 01 + 02 + A0 + B0 =
    // 0x157, whose low byte 0x57 needs A9.
    EXPECT_EQ(formatIhex(one, wordOptions(Format::kIhex, 16, Endian::kBig)),
              ":040000000102A0B0A9\n:00000001FF\n");
}

// Intel HEX: 16 bytes a record with its checksum, a new upper address before
// the first record past each 64 KiB, the end-of-file record.
TEST(ReportFormats, IntelHexRecords) {
    using namespace std::string_literals;
    EXPECT_EQ(intelHex("\x01\x02"s), ":020000000102FB\n:00000001FF\n");
    // An empty image still gets its end-of-file record.
    EXPECT_EQ(intelHex(""), ":00000001FF\n");
    // Twenty bytes past 64 KiB give one full record of 16 bytes and a short one of 4 behind the
    // boundary.
    std::string image(0x10000 + 20, '\0');
    image[0x10000] = '\x55';
    const std::string hex = intelHex(image);
    // The last 136 characters are the final five records with their line ends: 44 + 16 + 44 + 20 +
    // 12. After the upper address 0001 the record addresses start again at 0000, where the byte
    // 0x55 stands.
    EXPECT_EQ(hex.substr(hex.size() - 136),
              ":10FFF0000000000000000000000000000000000001\n:020000040001F9\n"
              ":10000000550000000000000000000000000000009B\n:0400100000000000EC\n"
              ":00000001FF\n");
    // The first and the last match coincide, so there is one upper-address record; the first 64
    // KiB go without one, their upper address being 0.
    EXPECT_EQ(hex.find(":02000004"), hex.rfind(":02000004"));
}

TEST(ReportFormats, MemoryFormatShapes) {
    const shell::Run three =
        runOf({channel(2.2f, {0, 16}), channel(2.4f, {0, 32}), channel(2.6f, {0, 65552})});
    // 65552 is 0x10010, so the blue channel needs the 32-bit words and appears as 00010010, eight
    // digits for each word.
    const FormatOptions wide = wordOptions(Format::kMem, 32);
    const std::string mem = formatMem(three, wide);
    EXPECT_NE(mem.find("// red: addresses 0..255\n00000000\n00000010\n"
                       "// green: addresses 256..511\n00000000\n00000020\n"
                       "// blue: addresses 512..767\n00000000\n00010010\n"),
              std::string::npos)
        << mem;
    // COE separates the words with commas and ends the list with a semicolon, so the last word of
    // the last channel is written differently from the others.
    const std::string coe = formatCoe(three, wordOptions(Format::kCoe, 32));
    EXPECT_NE(coe.find("\nmemory_initialization_radix=16;\nmemory_initialization_vector=\n"
                       "00000000,\n00000010,\n00000000,\n00000020,\n00000000,\n00010010;\n"),
              std::string::npos)
        << coe;
    // The depth counts the words stored, 3 channels * 2 entries = 6, so the word addresses run
    // from 00 to 05. The channel comments count 256 codes for each channel instead.
    const std::string mif = formatMif(three, wordOptions(Format::kMif, 32));
    EXPECT_NE(mif.find("\nDEPTH=6;\nWIDTH=32;\nADDRESS_RADIX=HEX;\nDATA_RADIX=HEX;\n\nCONTENT BEGIN\n"
                       "    -- red: addresses 0..255\n    00 : 00000000;\n    01 : 00000010;\n"),
              std::string::npos)
        << mif;
    EXPECT_EQ(mif.substr(mif.size() - 24), "    05 : 00010010;\nEND;\n");
    const std::string vhdl = formatVhdl(three, wordOptions(Format::kVhdl, 32));
    for (const char *part :
         {"package gclkgamma_table_pkg is\n", "std_logic_vector(31 downto 0);",
          "array (0 to 1) of gclkgamma_word;",
          "constant gclkgamma_table_b : gclkgamma_table_type := (\n        x\"00000000\", "
          "x\"00010010\"\n    );\n",
          "end package gclkgamma_table_pkg;\n"}) {
        EXPECT_NE(vhdl.find(part), std::string::npos) << part << "\n" << vhdl;
    }
    // Every comment names the whole command, the warnings, the layout and
    // the byte order.
    for (const auto &[text, marker] :
         {std::pair{mem, "//"}, std::pair{coe, ";"}, std::pair{mif, "--"}, std::pair{vhdl, "--"}}) {
        // The string stops after --format because its value differs between the four texts; the
        // word width is searched for separately below.
        const std::string command = std::string(marker) +
                                    "   gclkgamma --gclk 130 --frame-fre 60 --refresh-fre 960 "
                                    "--gamma 2.2,2.4,2.6 --merge-bit 0 --delta 0 --format ";
        EXPECT_NE(text.find(command), std::string::npos) << text;
        EXPECT_NE(text.find(" --word-bits 32\n"), std::string::npos) << text;
        // The warning about the 16-bit register stays although a 32-bit word holds 65552: the
        // wider file does not make the entry fit the register.
        EXPECT_NE(text.find(std::string(marker) + " WARNING: blue channel: 1 result entry lies"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(std::string(marker) + " Byte order: none"), std::string::npos);
        EXPECT_NE(text.find("red"), std::string::npos);
    }
    // Written despite the library: the command says --force.
    const shell::Run rejected = runOf({channel(6.0f, {0, 16}, 1)});
    const std::string forced = formatMem(rejected, wordOptions(Format::kMem, 16));
    EXPECT_NE(forced.find("--delta 0 --force --format mem --word-bits 16\n"), std::string::npos)
        << forced;
    EXPECT_NE(forced.find("// REJECTED by the library (code 1); written with --force.\n"),
              std::string::npos);
    // Words of 16 bits take four digits, and with a single channel no heading stands between them.
    EXPECT_NE(forced.find("\n0000\n0010\n"), std::string::npos);
}

TEST(ReportCompute, ThreeChannelsAsThreeComputations) {
    // The tables start empty, so whatever is compared below was filled in by computeRun().
    shell::Run run = runOf({channel(2.2f, {}), channel(2.4f, {}), channel(6.0f, {})});
    computeRun(run);
    for (std::size_t i = 0; i < 3; ++i) {
        Tables expected;
        // Each channel is computed again on its own as the reference; a run that mixed up the
        // gammas or tables of its channels would differ from it.
        const int32_t code = computeTables(coreSettings(run, i), expected);
        EXPECT_EQ(run.channels[i].code, code);
        EXPECT_EQ(run.channels[i].tables.result, expected.result);
        EXPECT_EQ(run.channels[i].tables.standard, expected.standard);
    }
    EXPECT_EQ(run.channels[2].code, 1);
    // One refused channel is enough for the whole run to count as not accepted, though red and
    // green go through.
    EXPECT_FALSE(run.accepted());
}

// Settings files as spreadsheets write them (RFC 4180).
std::vector<std::vector<std::string>> csvRecords(const std::string &text, std::string *problem = nullptr,
                                                 uint64_t *line = nullptr,
                                                 std::size_t limit = kMaxSettingsLine) {
    std::istringstream in(text);
    // The reader takes its bytes from `in`, so the stream has to outlive it.
    CsvReader reader(in, limit);
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    while (reader.next(fields)) {
        records.push_back(fields);
    }
    // next() returns false both at the end of the input and at a malformed record; just problem()
    // tells them apart, so it is asked after the loop. Records read before the bad one are still
    // returned.
    if (problem != nullptr) {
        *problem = reader.problem();
    }
    if (line != nullptr) {
        *line = reader.line();
    }
    return records;
}

TEST(SettingsCsv, RecordsAsSpreadsheetsWriteThem) {
    using Records = std::vector<std::vector<std::string>>;
    // Blanks are trimmed outside quotes and kept inside a field, as in x y. Empty lines, lines of
    // blanks and lines whose first non-blank character is # give no record, while a row of bare
    // commas gives one with empty fields. The last case starts with the first byte of a byte-order
    // mark and must keep it.
    const struct {
        const char *name;
        std::string text;
        Records records;
    } cases[] = {
        {"byte-order mark and CRLF", "\xEF\xBB\xBFgclk,gamma\r\n130,2.2\r\n", {{"gclk", "gamma"}, {"130", "2.2"}}},
        {"no line end at the end", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"quoted headers and fields", "\"gclk\",\"name\"\n130,\"panel, left\"\n",
         {{"gclk", "name"}, {"130", "panel, left"}}},
        {"quotes inside quotes", "\"say \"\"hi\"\"\"\n", {{"say \"hi\""}}},
        {"a line end inside quotes", "\"two\r\nlines\",x\n", {{"two\r\nlines", "x"}}},
        {"blanks around fields", " 130 ,\t\"2.2\" , x y \n", {{"130", "2.2", "x y"}}},
        {"empty fields", ",,\n", {{"", "", ""}}},
        {"empty and comment lines", "\n# a comment\n  \n  # indented\na\n\r\n", {{"a"}}},
        {"a lone CR ends a line", "a\rb\r", {{"a"}, {"b"}}},
        {"bytes that start like a mark", "\xEF" "a\n", {{"\xEF" "a"}}},
    };
    for (const auto &c : cases) {
        std::string problem;
        EXPECT_EQ(csvRecords(c.text, &problem), c.records) << c.name;
        // Without this check a reader that stopped early on an error could pass for one that
        // reached the end.
        EXPECT_EQ(problem, "") << c.name;
    }
}

TEST(SettingsCsv, MalformedRecordsNameTheirLine) {
    const struct {
        std::string text;
        uint64_t line;
        const char *problem;
    } cases[] = {
        {"a\n\"open\n", 2, "field 1: a quote is opened and never closed"},
        {"a\n1,\"x\"y\n", 2, "field 2: text follows its closing quote (write a quote inside quotes as \"\")"},
        {"a\n\n1,2222222\n", 3, "the row is longer than 8 bytes, the longest a settings row may be"},
        {"a\n\"12\n345\n6\"\n", 2, "the row is longer than 8 bytes, the longest a settings row may be"},
    };
    for (const auto &c : cases) {
        std::string problem;
        uint64_t line = 0;
        // The limit of 8 bytes makes short texts overflow: 1,2222222 has 9. Line ends inside
        // quotes count towards it too, which is what refuses the last case.
        csvRecords(c.text, &problem, &line, 8);
        EXPECT_EQ(problem, c.problem) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
}

// A row past the limit is refused after reading the limit's bytes, not the
// whole line: memory stays bounded whatever the input.
TEST(SettingsCsv, ALongRowIsRefusedBeforeItIsRead) {
    // The long row has no line end at all, so a reader that first looked for one would take in the
    // whole input.
    std::istringstream in("gclk\n" + std::string(kMaxSettingsLine * 4, ','));
    CsvReader reader(in);
    std::vector<std::string> fields;
    ASSERT_TRUE(reader.next(fields));
    EXPECT_FALSE(reader.next(fields));
    EXPECT_EQ(reader.line(), 2u);
    EXPECT_NE(reader.problem(), "");
    // The position covers the 5 bytes of the header line as well, and the margin of 16 leaves room
    // for them and a little reading ahead. A stream read past its end reports -1, which the cast
    // turns into a huge number, so that case fails here too.
    EXPECT_LE(static_cast<std::size_t>(in.tellg()), kMaxSettingsLine + 16);
}

TEST(SettingsCsv, ColumnsLabelsAndTheSweepsOwnOutput) {
    SettingsColumns columns;
    // The sweep's own CSV: the results are ignored, gclk and double_fre agree.
    ASSERT_EQ(parseSettingsHeader({"panel", "gclk", "double_fre", "frame_fre", "refresh_fre", "gamma",
                                   "code", "out_of_range", "Note"},
                                  columns),
              "");
    // Names that are neither settings nor results of the sweep become labels, in the order of the
    // header and with their case kept. That is why code and out_of_range are absent.
    EXPECT_EQ(columns.labelNames, (std::vector<std::string>{"panel", "Note"}));
    EXPECT_TRUE(columns.doubleFre);
    SweepSetting row;
    ASSERT_EQ(parseSettingsRow({"left", "512", "2", "60", "960", "2.2", "0", "7", "a, b"}, columns, row), "");
    EXPECT_EQ(row.gclk, 512);
    EXPECT_EQ(row.doubleFre, 2);
    EXPECT_EQ(row.gamma, 2.2f);
    EXPECT_EQ(row.labels, (std::vector<std::string>{"left", "a, b"}));
    // A row may give both columns if they agree; 500 against the 512 that belongs to double-fre 2
    // is refused instead of one silently winning.
    EXPECT_EQ(parseSettingsRow({"left", "500", "2", "60", "960", "2.2", "0", "7", ""}, columns, row),
              "gclk 500 is not the GCLK of double-fre 2 (512); give one of them");

    // Names match whatever their case, and a hyphen serves as well as the underscore above. Rows
    // are left empty where the header already fails, since they are not read then.
    const struct {
        std::vector<std::string> header;
        std::vector<std::string> row;
        const char *problem;
    } cases[] = {
        {{"gclk", "frame-fre"}, {}, "the header names no refresh-fre column"},
        {{"frame-fre", "refresh-fre"}, {}, "the header names no gclk (or double-fre) column"},
        {{"gclk", "GCLK"}, {}, "the header names the column 'GCLK' twice"},
        {{"gclk", "", "frame-fre"}, {}, "the header row has an empty column name (column 2)"},
        {{"gclk", "frame-fre", "refresh-fre"}, {"1", "59.94", "960"},
         "frame-fre: '59.94' is not a whole decimal number: frequencies are whole hertz"},
        {{"gclk", "frame-fre", "refresh-fre"}, {"99999999999", "60", "960"},
         "gclk: 99999999999 is outside the accepted range -2147483648..2147483647"},
        {{"gclk", "frame-fre", "refresh-fre"}, {"1", "60"}, "2 fields where the header names 3"},
        {{"double-fre", "frame-fre", "refresh-fre"}, {"3", "60", "960"}, "double-fre: 3 is not one of 1, 2, 4, 8"},
        {{"gclk", "frame-fre", "refresh-fre", "gamma"}, {"1", "60", "960", "x"}, "gamma: 'x' is not a number"},
    };
    for (const auto &c : cases) {
        // `columns` is reused, so the parser has to start afresh for each header. The first case
        // relies on it: a refresh-fre column left over from the header above would hide the
        // missing one.
        const std::string header = parseSettingsHeader(c.header, columns);
        const std::string problem = !header.empty() ? header : parseSettingsRow(c.row, columns, row);
        EXPECT_EQ(problem, c.problem);
    }
}

// Quotes are added for a comma, a quote, a line end, a blank at either end or a leading #. Without
// them the reader would split the field, trim it or, at the start of a row, skip the line as a
// comment.
TEST(SettingsCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    EXPECT_EQ(csvField("panel 1"), "panel 1");
    EXPECT_EQ(csvField(""), "");
    EXPECT_EQ(csvField("a, b"), "\"a, b\"");
    EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csvField(" padded"), "\" padded\"");
    EXPECT_EQ(csvField("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(csvField("#1"), "\"#1\"");
    // What csvField writes reads back as it was.
    for (const std::string text : {"a, b", "say \"hi\"", " padded ", "two\r\nlines", "#not a comment"}) {
        // The second field shows that the closing quote ends the first one where it should, and
        // that nothing of the text spills into its neighbour.
        EXPECT_EQ(csvRecords(csvField(text) + ",x\n"), (std::vector<std::vector<std::string>>{{text, "x"}}))
            << text;
    }
}

}  // namespace
}  // namespace gclkgamma::shell
