// The diagnostic dump's failure paths, seen by a host: process() through the
// shared library with a diagnostic code that matches the local time, in a
// working directory where "test.gamma" cannot be written, or holds an old
// file.  In every case process() completes, sets the flag and gives the
// same table as without the dump; a failure only adds its line to standard
// output.  The tests run as root in CI, where permission bits stop nothing,
// so the directories are made unwritable by other means.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sched.h>
#include <sys/mount.h>
#endif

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
    const gclkgamma::DumpFields fields{.grayLevelBit = t.grayLevelBit,
                                       .realGrayLevel = t.realGrayLevel,
                                       .gclk = p.gclk,
                                       .frameFre = p.frame,
                                       .refreshFre = p.refresh,
                                       .gammaValue = 2.2f,
                                       .gammaModel = 1,
                                       .mergeBit = 1,
                                       .gammaDelta = p.delta};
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
#elif defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "dump file case skipped in WebAssembly: emscripten's in-memory file "
                    "system still creates files in a removed working directory";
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
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "dump file case skipped in WebAssembly: emscripten's in-memory file "
                    "system has no procfs that refuses new files";
#endif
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

// What stands at "test.gamma" when the dump is due, one row each.  A row
// arranges the name inside the working directory, with whatever it points
// at in a directory beside it; after process() nothing beside it has
// changed, and the working directory is as before, but for test.gamma when
// the row expects the dump to replace it.  No temporary file is left behind
// in either case.

// Each entry of a tree by its relative path: its type and, for a link its
// target, for a regular file its bytes and modification time.  FIFOs are
// never opened.
using Tree = std::map<std::string, std::string>;

Tree treeOf(const fs::path &root) {
    Tree tree;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        const fs::file_status status = entry.symlink_status();
        std::string &what = tree[fs::relative(entry.path(), root).generic_string()];
        switch (status.type()) {
        case fs::file_type::symlink: what = "link to " + fs::read_symlink(entry).string(); break;
        case fs::file_type::regular:
            // In nanoseconds: the clock's own count is __int128 in libc++,
            // which std::to_string does not take.
            what = "file " +
                   std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      fs::last_write_time(entry).time_since_epoch())
                                      .count()) +
                   " " + readBytes(entry.path());
            break;
        case fs::file_type::directory: what = "directory"; break;
        case fs::file_type::fifo: what = "fifo"; break;
        default: what = "other"; break;
        }
    }
    return tree;
}

// What a row arranged, and what must be undone after process().
struct Arrangement {
    std::string skipReason;        // non-empty: this platform cannot do it
    std::function<void()> release; // after process(): unblock and join helpers
    std::function<void()> cleanUp; // after the checks: unmount
};

struct DumpTarget {
    const char *name;
    // Makes test.gamma in `work` (the working directory), with what it
    // refers to in `beside`.
    Arrangement (*arrange)(const fs::path &work, const fs::path &beside);
    bool replaced;  // the dump replaces the name; otherwise it is refused
};

std::ostream &operator<<(std::ostream &out, const DumpTarget &row) { return out << row.name; }

Arrangement skip(std::string reason) { return {std::move(reason), {}, {}}; }

#if defined(_WIN32)
constexpr const char *kNoPosixFiles = "symbolic links and FIFOs are POSIX files";
#endif

Arrangement linkToExistingFile(const fs::path &work, const fs::path &beside) {
#if defined(_WIN32)
    (void)work, (void)beside;
    return skip(kNoPosixFiles);
#else
    writeBytes(beside / "victim", "somebody else's file\n");
    fs::create_symlink(beside / "victim", work / kDiagnosticDumpFileName);
    return {};
#endif
}

Arrangement danglingLink(const fs::path &work, const fs::path &beside) {
#if defined(_WIN32)
    (void)work, (void)beside;
    return skip(kNoPosixFiles);
#else
    // The target's directory is there, the target is not: following the
    // link would create it.
    fs::create_symlink(beside / "created-through-the-link", work / kDiagnosticDumpFileName);
    return {};
#endif
}

Arrangement hardLink(const fs::path &work, const fs::path &beside) {
    writeBytes(beside / "other-name", "the old dump, under another name\r\n");
    std::error_code error;
    fs::create_hard_link(beside / "other-name", work / kDiagnosticDumpFileName, error);
    if (error) {
        // emscripten's in-memory file system, for one, has no hard links.
        return skip("no hard link here: " + error.message());
    }
    return {};
}

Arrangement fifoWithoutReader(const fs::path &work, const fs::path &) {
#if defined(_WIN32)
    (void)work;
    return skip(kNoPosixFiles);
#else
    if (mkfifo((work / kDiagnosticDumpFileName).c_str(), 0644) != 0) {
        return skip(std::string("mkfifo: ") + std::strerror(errno));
    }
    return {};
#endif
}

// A reader that waits for a writer, takes one byte and goes: a writer that
// opened the FIFO would get SIGPIPE at its next line.  After process() the
// test lets the waiting reader go with a writer of its own that writes
// nothing, so the reader must have read nothing.
Arrangement fifoWhoseReaderClosesEarly(const fs::path &work, const fs::path &) {
#if defined(_WIN32)
    (void)work;
    return skip(kNoPosixFiles);
#else
    const fs::path fifo = work / kDiagnosticDumpFileName;
    if (mkfifo(fifo.c_str(), 0644) != 0) {
        return skip(std::string("mkfifo: ") + std::strerror(errno));
    }
    auto bytesRead = std::make_shared<ssize_t>(-1);
    auto reader = std::make_shared<std::thread>([fifo, bytesRead] {
        const int fd = open(fifo.c_str(), O_RDONLY);
        if (fd < 0) return;
        char byte = 0;
        *bytesRead = read(fd, &byte, 1);
        close(fd);
    });
    Arrangement arrangement;
    arrangement.release = [fifo, reader, bytesRead] {
        // The open succeeds once the reader is waiting in its own open.
        int fd = -1;
        while ((fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && errno == ENXIO) {
            std::this_thread::yield();
        }
        EXPECT_GE(fd, 0) << std::strerror(errno);
        if (fd >= 0) close(fd);
        reader->join();
        EXPECT_EQ(*bytesRead, 0) << "the dump wrote into the FIFO";
    };
    return arrangement;
#endif
}

// A file system with one page free: the dump starts, and runs out of space
// part-way.  A tmpfs in a mount namespace of this test process's own, so
// that nothing outside it sees the mount.
Arrangement fullFileSystem(const fs::path &work, const fs::path &) {
#if !defined(__linux__)
    (void)work;
    return skip("needs a Linux tmpfs");
#else
    if (unshare(CLONE_NEWNS) != 0) {
        return skip(std::string("no mount namespace of its own (needs CAP_SYS_ADMIN): ") +
                    std::strerror(errno));
    }
    // Only the propagation changes: source and type are ignored, but given
    // as "none" rather than null so that memcheck sees readable strings.
    if (mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("gclkgamma-test", work.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
        return skip(std::string("cannot mount a tmpfs: ") + std::strerror(errno));
    }
    Arrangement arrangement;
    arrangement.cleanUp = [work] { umount2(work.c_str(), MNT_DETACH); };
    writeBytes(work / kDiagnosticDumpFileName, "the old dump\r\n");
    const fs::path filler = work / "filler";
    const int fd = open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    const std::string page(4096, 'f');
    off_t size = 0;
    for (ssize_t n; (n = write(fd, page.data(), page.size())) > 0;) size += n;
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(ftruncate(fd, size >= 4096 ? size - 4096 : 0), 0);
    close(fd);
    return arrangement;
#endif
}

Arrangement regularFile(const fs::path &work, const fs::path &) {
    writeBytes(work / kDiagnosticDumpFileName, std::string(100000, 'x'));
    return {};
}

const DumpTarget kDumpTargets[] = {
    {"LinkToExistingFile", linkToExistingFile, false},
    {"DanglingLink", danglingLink, false},
    {"HardLink", hardLink, true},
    {"FifoWithoutReader", fifoWithoutReader, false},
    {"FifoWhoseReaderClosesEarly", fifoWhoseReaderClosesEarly, false},
    {"FullFileSystem", fullFileSystem, false},
    {"RegularFile", regularFile, true},
};

class DumpTargets : public DumpAtProcess, public ::testing::WithParamInterface<DumpTarget> {};

TEST_P(DumpTargets, NothingElseChanges) {
    const DumpTarget &row = GetParam();
    TempDir dir;
    const fs::path work = dir / "work";
    const fs::path beside = dir / "beside";
    fs::create_directory(work);
    fs::create_directory(beside);
    Arrangement arrangement = row.arrange(work, beside);
    if (!arrangement.skipReason.empty()) {
        if (arrangement.cleanUp) arrangement.cleanUp();
        GTEST_SKIP() << arrangement.skipReason;
    }
    const Tree besideBefore = treeOf(beside);
    Tree workExpected = treeOf(work);
    fs::current_path(work);

    expectProcessCompletes(row.replaced ? "" : kDumpOpenFailedLine);
    if (arrangement.release) arrangement.release();
    fs::current_path(previous_);

    EXPECT_EQ(treeOf(beside), besideBefore);
    const Tree workAfter = treeOf(work);
    if (row.replaced) {
        const fs::path dump = work / kDiagnosticDumpFileName;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dump)));
        EXPECT_EQ(readBytes(dump), expectedSnapshot(kPanel));
        workExpected[kDiagnosticDumpFileName] = workAfter.count(kDiagnosticDumpFileName)
                                                    ? workAfter.at(kDiagnosticDumpFileName)
                                                    : "missing";
    }
    EXPECT_EQ(workAfter, workExpected);
    if (arrangement.cleanUp) arrangement.cleanUp();
}

INSTANTIATE_TEST_SUITE_P(Dump, DumpTargets, ::testing::ValuesIn(kDumpTargets),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
