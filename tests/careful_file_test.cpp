// The careful file writer under its two policies: what stands at the name,
// the permissions of the file and of its directory, and what is left behind.
#include "files/careful_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "test_support.h"

namespace gclkgamma::files {
namespace {

namespace fs = std::filesystem;
using gclkgamma::testing::TempDir;

constexpr uid_t kNobody = 65534;

std::string contentsOf(const fs::path &file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writePlain(const fs::path &file, const std::string &bytes, mode_t mode) {
    std::ofstream(file, std::ios::binary) << bytes;
    ::chmod(file.c_str(), mode);
}

struct stat statOf(const fs::path &file) {
    struct stat info {};
    ::lstat(file.c_str(), &info);
    return info;
}

// Every name in the directory, hidden ones included.
std::vector<std::string> namesIn(const fs::path &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `body` as an unprivileged user: in a child that gives up root when
// the tests run as root (as CI does), where permissions would not bind.
// `body` returns an empty string or what went wrong.
std::string unprivileged(const std::function<std::string()> &body) {
    if (::geteuid() != 0) {
        return body();
    }
    int channel[2];
    if (::pipe(channel) != 0) {
        return "pipe failed";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string result = (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)
                                 ? body()
                                 : std::string("cannot become nobody");
        (void)!::write(channel[1], result.data(), result.size());
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
}

class CarefulFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Open to everybody, so that an unprivileged child may work in it.
        ::chmod(dir_.path().c_str(), 01777);
    }
    fs::path at(const char *name) const { return dir_.path() / name; }

    TempDir dir_;
};

TEST_F(CarefulFile, NewFileAndReplacementKeepingTheOldMode) {
    const mode_t oldUmask = ::umask(022);
    EXPECT_FALSE(writeFileCarefully(at("new.txt"), "one\n", kDumpPolicy));
    EXPECT_EQ(contentsOf(at("new.txt")), "one\n");
    EXPECT_EQ(statOf(at("new.txt")).st_mode & 07777, 0644u);

    writePlain(at("private.txt"), "old\n", 0600);
    EXPECT_FALSE(writeFileCarefully(at("private.txt"), "two\n", kOutputPolicy));
    EXPECT_EQ(contentsOf(at("private.txt")), "two\n");
    EXPECT_EQ(statOf(at("private.txt")).st_mode & 07777, 0600u);
    ::umask(oldUmask);
    // Nothing but the two files: no temporary stays behind.
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"new.txt", "private.txt"}));
}

TEST_F(CarefulFile, LinksAreRefusedForTheDumpAndFollowedForOutputs) {
    writePlain(at("target.txt"), "target\n", 0644);
    fs::create_symlink("target.txt", at("link.txt"));
    const std::optional<Failure> refused = writeFileCarefully(at("link.txt"), "x\n", kDumpPolicy);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message("link.txt"), "cannot write link.txt: it is a symbolic link");
    EXPECT_EQ(contentsOf(at("target.txt")), "target\n");

    EXPECT_FALSE(writeFileCarefully(at("link.txt"), "through\n", kOutputPolicy));
    EXPECT_TRUE(fs::is_symlink(at("link.txt")));
    EXPECT_EQ(contentsOf(at("target.txt")), "through\n");
}

TEST_F(CarefulFile, AFifoIsRefusedForTheDumpWithoutBlocking) {
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0644), 0);
    const std::optional<Failure> refused = writeFileCarefully(at("fifo"), "x\n", kDumpPolicy);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->message("fifo"), "cannot write fifo: it is not a regular file");
}

TEST_F(CarefulFile, AFileTheWriterMayNotWriteIsRefusedAndLeftAsItIs) {
    writePlain(at("locked.txt"), "kept\n", 0444);
    const std::string problem = unprivileged([&]() -> std::string {
        for (const Policy &policy : {kDumpPolicy, kOutputPolicy}) {
            const std::optional<Failure> refused =
                writeFileCarefully(at("locked.txt"), "new\n", policy);
            if (!refused || refused->error != EACCES) {
                return "not refused with EACCES";
            }
        }
        return "";
    });
    EXPECT_EQ(problem, "");
    EXPECT_EQ(contentsOf(at("locked.txt")), "kept\n");
    EXPECT_EQ(statOf(at("locked.txt")).st_mode & 07777, 0444u);
}

TEST_F(CarefulFile, InADirectoryThatCannotBeWritten) {
    const fs::path locked = at("locked");
    fs::create_directory(locked);
    writePlain(locked / "test.gamma", "old\n", 0666);
    writePlain(locked / "out.csv", "old\n", 0666);
    ::chmod(locked.c_str(), 0555);
    const ino_t inode = statOf(locked / "test.gamma").st_ino;
    const std::string problem = unprivileged([&]() -> std::string {
        // The dump writes a writable file in place, as a plain open would.
        if (writeFileCarefully(locked / "test.gamma", "new\n", kDumpPolicy)) {
            return "the dump was not written in place";
        }
        // An output names the directory as the problem.
        const std::optional<Failure> refused =
            writeFileCarefully(locked / "out.csv", "new\n", kOutputPolicy);
        if (!refused || refused->subject != Failure::Subject::kDirectory) {
            return "the output's failure does not name the directory";
        }
        const std::string expected = "cannot write locked/out.csv: cannot create a file in the "
                                     "directory locked: " + std::string(std::strerror(EACCES));
        if (refused->message("locked/out.csv") != expected) {
            return "message: " + refused->message("locked/out.csv");
        }
        // A new dump cannot be created there at all.
        if (!writeFileCarefully(locked / "new.gamma", "new\n", kDumpPolicy)) {
            return "a new file appeared in a read-only directory";
        }
        return "";
    });
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(problem, "");
    EXPECT_EQ(contentsOf(locked / "test.gamma"), "new\n");
    EXPECT_EQ(statOf(locked / "test.gamma").st_ino, inode);
    EXPECT_EQ(contentsOf(locked / "out.csv"), "old\n");
    EXPECT_EQ(namesIn(locked), (std::vector<std::string>{"out.csv", "test.gamma"}));
}

TEST_F(CarefulFile, TheDumpKeepsTheModeAndOwnerOfAnotherUsersFile) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "making a file of another user needs root";
    }
    // Root's file, writable by all: the unprivileged dump writes into it in
    // place, so that it stays root's and keeps its mode.
    writePlain(at("test.gamma"), "root's\n", 0666);
    const std::string problem = unprivileged([&]() -> std::string {
        return writeFileCarefully(at("test.gamma"), "dump\n", kDumpPolicy) ? "not written" : "";
    });
    EXPECT_EQ(problem, "");
    const struct stat info = statOf(at("test.gamma"));
    EXPECT_EQ(contentsOf(at("test.gamma")), "dump\n");
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 07777, 0666u);

    // Root replacing another user's private file keeps its owner too.
    writePlain(at("theirs.gamma"), "theirs\n", 0600);
    ASSERT_EQ(::chown(at("theirs.gamma").c_str(), kNobody, kNobody), 0);
    EXPECT_FALSE(writeFileCarefully(at("theirs.gamma"), "dump\n", kDumpPolicy));
    EXPECT_EQ(statOf(at("theirs.gamma")).st_uid, kNobody);
    EXPECT_EQ(statOf(at("theirs.gamma")).st_mode & 07777, 0600u);
}

TEST_F(CarefulFile, NamesTheFileNameWhenItIsNoFile) {
    const std::optional<Failure> empty = writeFileCarefully("", "x", kOutputPolicy);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->message(""), "cannot write '': the file name is empty");
    fs::create_directory(at("dir"));
    const std::optional<Failure> directory = writeFileCarefully(at("dir"), "x", kOutputPolicy);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->message("dir"), "cannot write dir: it is a directory");
}

TEST_F(CarefulFile, IdentifiesOneFileUnderTwoNames) {
    writePlain(at("real.svg"), "", 0644);
    fs::create_symlink("real.svg", at("link.svg"));
    const auto real = identify(at("real.svg"), Links::kFollow);
    const auto link = identify(at("link.svg"), Links::kFollow);
    const auto linkItself = identify(at("link.svg"), Links::kRefuse);
    ASSERT_TRUE(real && link && linkItself);
    EXPECT_EQ(*real, *link);
    EXPECT_NE(*real, *linkItself);
    // Files that do not exist yet compare by where they would be.
    EXPECT_EQ(*identify(at("new.csv"), Links::kFollow),
              *identify(dir_.path() / "." / "new.csv", Links::kFollow));
    EXPECT_NE(*identify(at("new.csv"), Links::kFollow), *identify(at("other.csv"), Links::kFollow));
}

// The sync seam: how often it was called, and whether syncing fails.
int g_syncs = 0;
bool g_syncFails = false;
int countingSync(int) {
    ++g_syncs;
    if (g_syncFails) {
        errno = EIO;
        return -1;
    }
    return 0;
}

TEST_F(CarefulFile, SyncsTheNewContentsBeforeTheyTakeTheName) {
    // A lost fsync (a disk that reports the write late) must stop the
    // replacement: the old file stays, and nothing else is left.
    writePlain(at("test.gamma"), "old\n", 0644);
    for (Policy policy : {kDumpPolicy, kOutputPolicy}) {
        policy.syncFile = countingSync;
        g_syncs = 0;
        g_syncFails = false;
        EXPECT_FALSE(writeFileCarefully(at("test.gamma"), "synced\n", policy));
        EXPECT_EQ(g_syncs, 1);
        EXPECT_EQ(contentsOf(at("test.gamma")), "synced\n");

        g_syncs = 0;
        g_syncFails = true;
        const std::optional<Failure> failed =
            writeFileCarefully(at("test.gamma"), "lost\n", policy);
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->error, EIO);
        EXPECT_EQ(g_syncs, 1);
        EXPECT_EQ(contentsOf(at("test.gamma")), "synced\n");
        EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"test.gamma"}));
    }
    g_syncFails = false;
}

TEST_F(CarefulFile, AnOutputSetChangesNothingWhenOneFileFails) {
    writePlain(at("a.csv"), "previous\n", 0644);
    {
        OutputSet set;
        EXPECT_FALSE(set.add(at("a.csv"), "new\n"));
        EXPECT_TRUE(set.add(at("missing") / "b.csv", "new\n"));
        // The set is dropped uncommitted.
    }
    EXPECT_EQ(contentsOf(at("a.csv")), "previous\n");
    EXPECT_EQ(namesIn(dir_.path()), (std::vector<std::string>{"a.csv"}));
}

}  // namespace
}  // namespace gclkgamma::files
