// The diagnostic dump's failure paths, seen by a host: process() through the
// shared library with a diagnostic code that matches the local time, in a
// working directory where "test.gamma" cannot be written, or holds an old
// file.  In every case process() completes, sets the flag and gives the
// same table as without the dump; a failure only adds its line to standard
// output.  The tests run as root in CI, where permission bits stop nothing,
// so the directories are made unwritable by other means.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "capture_stdout.h"
#include "context/gamma_correction.h"
#include "diagnostics/diagnostic_dump.h"
#include "gclkgamma.h"
#include "pipeline/compute.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using gclkgamma::kDiagnosticDumpFileName;
using gclkgamma::kDumpOpenFailedLine;
using gclkgamma::testing::processCapturingStdout;
using gclkgamma::testing::readBytes;
using gclkgamma::testing::TempDir;
using gclkgamma::testing::writeBytes;

using Table256 = std::array<int, GCLKGAMMA_TABLE_SIZE>;

Table256 fetch() {
    Table256 table{};
    getCorrectedDataSet(table.data());
    return table;
}

// process() with the diagnostic code of the current minute; the call is
// repeated when the minute changed around it, so that the code surely
// matched.  Returns what it printed.
std::optional<std::string> processWithMatchingCode() {
    std::string out;
    const bool matched = gclkgamma::testing::withinOneMinute([&](const gclkgamma::LocalTime &now) {
        reserve(gclkgamma::diagnosticCode(now));
        out = processCapturingStdout();
    });
    reserve(0);
    if (!matched) {
        return std::nullopt;
    }
    return out;
}

struct Panel {
    int gclk, frame, refresh, delta;
};
// The panel of every test: an accepted 12-bit set with a delta.
constexpr Panel kPanel{130, 60, 960, -3};
// A panel of 10-bit values, whose snapshot is shorter.
constexpr Panel kSmallPanel{12, 1, 1, 0};

gclkgamma::Settings settingsOf(const Panel &p) {
    return {p.gclk, p.frame, p.refresh, 2.2f, 1, p.delta};
}

void setParameters(const Panel &p) { gclkgamma::testing::setLibraryParameters(settingsOf(p)); }

// The snapshot a dump of these parameters holds, from the pure computation.
std::string expectedSnapshot(const Panel &p) {
    gclkgamma::Tables t;
    gclkgamma::computeTables(settingsOf(p), t);
    const gclkgamma::DumpFields fields{t.grayLevelBit, t.realGrayLevel, p.gclk, p.frame,
                                       p.refresh,      2.2f,            1,      1,
                                       p.delta};
    return gclkgamma::formatDiagnosticDump(fields,
                                           {t.standard, t.optimized, t.cutoff, t.result});
}

class DumpAtProcess : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = fs::current_path();
        setParameters(kPanel);
        ASSERT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);
        // Without a matching code: no dump, the reference output and table.
        quietOut_ = processCapturingStdout();
        ASSERT_TRUE(isGammaCorrectionOverFlag());
        quietTable_ = fetch();
    }
    void TearDown() override { fs::current_path(previous_); }

    // process() with a matching code in the current working directory: it
    // completes, sets the flag, gives the quiet run's table, and prints the
    // quiet run's output plus `extraLine`.
    void expectProcessCompletes(const std::string &extraLine) {
        const std::optional<std::string> out = processWithMatchingCode();
        ASSERT_TRUE(out.has_value()) << "the local time is not available or kept changing";
        EXPECT_EQ(*out, quietOut_ + extraLine);
        EXPECT_TRUE(isGammaCorrectionOverFlag());
        EXPECT_EQ(fetch(), quietTable_);
        EXPECT_FALSE(isGammaCorrectionOverFlag());
    }

    fs::path previous_;
    std::string quietOut_;
    Table256 quietTable_{};
};

TEST_F(DumpAtProcess, WorkingDirectoryThatNoLongerExists) {
#if defined(_WIN32)
    GTEST_SKIP() << "Windows does not remove a directory that is in use";
#endif
    TempDir dir;
    const fs::path gone = dir / "gone";
    fs::create_directory(gone);
    fs::current_path(gone);
    fs::remove(gone);
    expectProcessCompletes(kDumpOpenFailedLine);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(DumpAtProcess, WorkingDirectoryWhereNoFileCanBeCreated) {
    // procfs refuses new files to every user, root included.
    if (!fs::is_directory("/proc/self")) {
        GTEST_SKIP() << "no /proc";
    }
    fs::current_path("/proc");
    expectProcessCompletes(kDumpOpenFailedLine);
    EXPECT_FALSE(fs::exists(fs::path("/proc") / kDiagnosticDumpFileName));
}

TEST_F(DumpAtProcess, DirectoryNamedLikeTheDump) {
    TempDir dir;
    const fs::path asDirectory = dir / kDiagnosticDumpFileName;
    fs::create_directory(asDirectory);
    fs::current_path(dir.path());
    expectProcessCompletes(kDumpOpenFailedLine);
    EXPECT_TRUE(fs::is_directory(asDirectory));
    EXPECT_TRUE(fs::is_empty(asDirectory));
}

TEST_F(DumpAtProcess, LinkIntoAMissingDirectory) {
#if defined(_WIN32)
    GTEST_SKIP() << "symbolic links need a privilege on Windows";
#endif
    TempDir dir;
    const fs::path link = dir / kDiagnosticDumpFileName;
    fs::create_symlink(dir / "missing" / "target", link);
    fs::current_path(dir.path());
    expectProcessCompletes(kDumpOpenFailedLine);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST_F(DumpAtProcess, ExistingFileIsReplacedNeverAppendedTo) {
    TempDir dir;
    const fs::path file = dir / kDiagnosticDumpFileName;
    const std::string old(100000, 'x');
    writeBytes(file, old);
    fs::current_path(dir.path());

    expectProcessCompletes("");
    const std::string first = expectedSnapshot(kPanel);
    EXPECT_EQ(readBytes(file), first);

    // A second dump, of a shorter snapshot, leaves only that one.
    setParameters(kSmallPanel);
    ASSERT_EQ(get_ErrorInfo(), GCLKGAMMA_OK);
    const std::optional<std::string> out = processWithMatchingCode();
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->find("it failed"), std::string::npos);
    const std::string second = expectedSnapshot(kSmallPanel);
    ASSERT_LT(second.size(), first.size());
    EXPECT_EQ(readBytes(file), second);
}

}  // namespace
