/*
 * Checks the diagnostic dump at two levels: the text that formatDiagnosticDump builds, compared
 * byte for byte, and the file that writeDiagnosticDump leaves on disk. The larger tests take real
 * tables from computeTables through Snapshot, which pairs them with matching header fields. The
 * others pass small hand-made fields and tables, so signs, number formats and empty tables can be
 * tested without the computation. Every expected line ends in CR LF, in the text and in the
 * console message alike.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "diagnostics/diagnostic_dump.h"
#include "pipeline/compute.h"
#include "test_support.h"

namespace gclkgamma {
namespace {

using gclkgamma::testing::readBytes;
using gclkgamma::testing::TempDir;
using gclkgamma::testing::writeBytes;

// What process() dumps for GCLK 130, frame 60, refresh 960, gamma 2.2.
struct Snapshot {
    DumpFields fields;
    Tables tables;
    // Filled by position: standard, optimized, cutoff, result. The section test expects the
    // headings in this same order.
    DumpTables view() const {
        return {tables.standard, tables.optimized, tables.cutoff, tables.result};
    }
    std::string text() const { return formatDiagnosticDump(fields, view()); }
};

Snapshot processedExample() {
    const Settings settings{130, 60, 960, 2.2f, 0, 0};
    Snapshot e;
    // EXPECT rather than ASSERT, because ASSERT macros return void and this function returns a
    // Snapshot. A failed computation is therefore recorded and the test goes on with whatever the
    // tables hold.
    EXPECT_EQ(computeTables(settings, e.tables), kOk);
    // Also positional. The first two values come from the computed tables (12 and 2079 here) and
    // the rest repeat the settings, except the 1, which is printed as m_GammaModel and has no
    // counterpart in Settings.
    e.fields = {e.tables.grayLevelBit, e.tables.realGrayLevel, 130, 60, 960, 2.2f, 1, 0, 0};
    return e;
}

TEST(DiagnosticDump, ExampleFileStartsWithFieldsAndStandardHeader) {
    const std::string text = processedExample().text();
    const std::string head =
        "  \"m_GrayLevelBit\": 12,\r\n"
        "  \"m_RealGrayLevel\": 2079,\r\n"
        "  \"m_GCLK\": 130,\r\n"
        "  \"m_FrameFre\": 60,\r\n"
        "  \"m_RefreshFre\": 960,\r\n"
        "  \"m_GammaValue\": 2.2,\r\n"
        "  \"m_GammaModel\": 1,\r\n"
        "  \"m_MergeBit\": 0,\r\n"
        "  \"m_GammaDelta\": 0,\r\n"
        "................................ m_gamma_Standard....................... \r\n"
        "    0,\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
}

TEST(DiagnosticDump, EachSectionListsAllButTheLastEntry) {
    const Snapshot e = processedExample();
    const std::string text = e.text();

    std::string expected;
    const auto section = [&](const char *name, const Table &t) {
        expected += std::string("................................ ") + name +
                    "....................... \r\n";
        // Written as i + 1 < size because size() - 1 would wrap on an empty table. A table of n
        // entries gives n - 1 lines.
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
            expected += "    " + std::to_string(t[i]) + ",\r\n";
        }
    };
    section("m_gamma_Standard", e.tables.standard);
    section("m_gamma_Optimize", e.tables.optimized);
    section("m_gamma_Cutoff", e.tables.cutoff);
    section("m_gamma_Result", e.tables.result);
    // Must stop the test here: with a shorter text the unsigned subtraction below would wrap and
    // substr would throw.
    ASSERT_GE(text.size(), expected.size());
    EXPECT_EQ(text.substr(text.size() - expected.size()), expected);

    // 13 lines plus 255 entry lines for each of the four 256-entry tables,
    // every one ended by CR LF and no line feed on its own.
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++lines;
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
        }
    }
    // The 13 are nine field lines and four section headings, so the total is 1033.
    EXPECT_EQ(lines, 13u + 4u * 255u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
}

// Covers the short tables: {-7, 5} prints only -7, while a single entry and an empty table both
// print just their heading.
TEST(DiagnosticDump, SignedValuesAndEmptyTables) {
    DumpFields fields;
    fields.gammaValue = 3.0f;
    fields.gammaDelta = -3;
    fields.mergeBit = -1;
    fields.realGrayLevel = INT32_MIN;
    const Table standard{-7, 5};
    const Table optimize{1};
    const std::string text = formatDiagnosticDump(fields, {standard, optimize, {}, {}});
    EXPECT_NE(text.find("  \"m_RealGrayLevel\": -2147483648,\r\n"), std::string::npos);
    EXPECT_NE(text.find("  \"m_MergeBit\": -1,\r\n"), std::string::npos);
    EXPECT_NE(text.find("  \"m_GammaDelta\": -3,\r\n"), std::string::npos);
    EXPECT_NE(text.find("  \"m_GammaValue\": 3,\r\n"), std::string::npos);
    const std::string tables =
        "................................ m_gamma_Standard....................... \r\n"
        "    -7,\r\n"
        "................................ m_gamma_Optimize....................... \r\n"
        "................................ m_gamma_Cutoff....................... \r\n"
        "................................ m_gamma_Result....................... \r\n";
    EXPECT_EQ(text.substr(text.size() - tables.size()), tables);
}

// Six significant digits with trailing zeros dropped, and an exponent below 1e-4 or from 1e6 up:
// 100000 stays plain, 1234567 becomes 1.23457e+06. 1e-40f is subnormal, so its nearest float
// prints as 9.99995e-41.
TEST(DiagnosticDump, GammaIsWrittenAsCGeneralFormat) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct {
        float value;
        const char *text;
    } const cases[] = {
        {3.0f, "3"},          {2.2f, "2.2"},          {2.8f, "2.8"},
        {0.5f, "0.5"},        {0.0f, "0"},            {-0.0f, "-0"},
        {0.0001f, "0.0001"},  {1e-5f, "1e-05"},       {100000.0f, "100000"},
        {1234567.0f, "1.23457e+06"}, {1e20f, "1e+20"}, {-4.75f, "-4.75"},
        {1.0f / 3.0f, "0.333333"},   {3e38f, "3e+38"}, {1e-40f, "9.99995e-41"},
        {nan, "nan"},         {-nan, "-nan"},         {inf, "inf"},
        {-inf, "-inf"},
    };
    for (const auto &c : cases) {
        DumpFields fields;
        fields.gammaValue = c.value;
        // Key and line ending are part of the search, so "3" cannot match "3.0", nor "nan" match
        // "-nan".
        const std::string line = std::string("  \"m_GammaValue\": ") + c.text + ",\r\n";
        EXPECT_NE(formatDiagnosticDump(fields, {}).find(line), std::string::npos) << c.text;
    }
}

TEST(DiagnosticDump, WritesTheBytesAndReplacesAnOldFile) {
    TempDir dir;
    const auto file = dir / kDiagnosticDumpFileName;
    // Far longer than the dump, so any old bytes left after the new text would show up in the
    // comparison.
    writeBytes(file, std::string(100000, 'x'));
    const Snapshot e = processedExample();
    std::ostringstream console;
    EXPECT_TRUE(writeDiagnosticDump(e.fields, e.view(), file, console));
    EXPECT_EQ(readBytes(file), e.text());
    EXPECT_EQ(console.str(), "");

    // A second, shorter dump over the first checks replacement again, this time on a file the
    // writer itself made.
    EXPECT_TRUE(writeDiagnosticDump(DumpFields{}, DumpTables{}, file, console));
    EXPECT_EQ(readBytes(file), formatDiagnosticDump(DumpFields{}, DumpTables{}));
}

TEST(DiagnosticDump, UnopenableFilePrintsTheFailureLineAndChangesNothing) {
    TempDir dir;
    const auto asDirectory = dir / kDiagnosticDumpFileName;
    std::filesystem::create_directory(asDirectory);
    const auto missingParent = dir.path() / "missing" / kDiagnosticDumpFileName;
    // Two ways for opening to fail: the path is already a directory, or its parent does not exist.
    // Each target gets a fresh stream, so the exact match also proves the line is printed once.
    for (const auto &target : {asDirectory, missingParent}) {
        std::ostringstream console;
        EXPECT_FALSE(writeDiagnosticDump(DumpFields{}, DumpTables{}, target, console));
        EXPECT_EQ(console.str(), "it failed to open file\r\n");
    }
    // The failed calls must neither replace or fill the directory nor create the missing parent.
    EXPECT_TRUE(std::filesystem::is_directory(asDirectory));
    EXPECT_TRUE(std::filesystem::is_empty(asDirectory));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
}

}  // namespace
}  // namespace gclkgamma
