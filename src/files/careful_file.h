// Writing a file without ever losing, half-writing or littering one: the
// one writer behind the diagnostic dump and every output of the tool.
//
// A regular file (or a new one) is written to a temporary file in the same
// directory and made to appear by one rename, so that a reader sees the old
// bytes or the new ones, never half of them, and a failure part-way changes
// nothing.  On Linux the temporary file has no name until it is complete
// (O_TMPFILE), so a process killed in the middle, even by SIGKILL, leaves
// nothing behind; elsewhere it is a hidden name beside the target, which
// removeTemporariesOnSignal() can take away.  A replaced file keeps its mode
// and, where the system lets the writer give it, its owner.
//
// What stands at the name decides the rest, by a Policy:
//   - a symbolic link is refused, or followed to the file it names;
//   - anything that is not a regular file (a FIFO, a terminal, /dev/null, a
//     device) is refused, or opened and written directly;
//   - a file the writer may not write is refused, as open() would refuse it;
//   - when the directory cannot take a temporary file, or a replacement
//     could not keep the old file's owner, the write fails naming the
//     directory, or the old file is truncated and written in place.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gclkgamma::files {

enum class Links { kRefuse, kFollow };
enum class SpecialFiles { kRefuse, kWriteDirectly };
enum class WhenNotReplaceable { kFail, kWriteInPlace };

struct Policy {
    Links links;
    SpecialFiles specialFiles;
    WhenNotReplaceable whenNotReplaceable;
    // How a written file is made durable before it takes the name: fsync()
    // unless a test puts its own in, to see that it is called and what a
    // failure of it does.
    int (*syncFile)(int fd) = nullptr;
};

// The diagnostic dump lands in a directory the library does not own: it
// never writes through a link or into a special file, and it writes a
// writable file in place where the plain open would have.
inline constexpr Policy kDumpPolicy{Links::kRefuse, SpecialFiles::kRefuse,
                                    WhenNotReplaceable::kWriteInPlace};

// The tool's outputs go where the user points them: through links, into
// FIFOs and terminals; a directory it cannot write is the user's to fix.
inline constexpr Policy kOutputPolicy{Links::kFollow, SpecialFiles::kWriteDirectly,
                                      WhenNotReplaceable::kFail};

// Why a write failed: the errno value and what it concerns.
struct Failure {
    enum class Subject { kFile, kDirectory, kName };
    int error = 0;
    Subject subject = Subject::kFile;
    std::string detail;  // a reason of our own, where errno has none

    // "cannot write NAME: REASON", naming the directory where it is at fault.
    std::string message(const std::filesystem::path &shownName) const;
};

// Writes `bytes` as the whole content of `file`.  Returns nothing on
// success; on failure nothing has changed at the name.  Never throws.
std::optional<Failure> writeFileCarefully(const std::filesystem::path &file,
                                          std::string_view bytes, const Policy &policy) noexcept;

#if !defined(_WIN32)

// Which file a name stands for once links are followed, so that two outputs
// of one run can be told to name the same file before either is written.
// Names of files that do not exist yet compare by their absolute path.
struct FileIdentity {
    bool exists = false;
    unsigned long long device = 0, inode = 0;
    std::filesystem::path absolute;
    bool operator==(const FileIdentity &) const = default;
};
std::optional<FileIdentity> identify(const std::filesystem::path &file, Links links);

class PendingFile;

// One run's outputs, all or nothing: every file is prepared (its temporary
// written, or its special file checked) before any is put in place.
class OutputSet {
public:
    OutputSet();
    ~OutputSet();  // a set that was not committed leaves every name as it was
    OutputSet(const OutputSet &) = delete;
    OutputSet &operator=(const OutputSet &) = delete;

    // Prepares `contents` for `target`; the message names what failed.
    std::optional<std::string> add(const std::filesystem::path &target, std::string contents,
                                   const Policy &policy = kOutputPolicy);

    // Writes the special files, then moves every temporary into place.
    // When a special file fails, no regular file has changed yet.
    std::optional<std::string> commit();

private:
    std::vector<std::unique_ptr<PendingFile>> files_;
};

// A file written piece by piece (the sweep's rows), by the same rules;
// nothing is in place until finish(), and destroying it before then leaves
// the name as it was.
class StreamingFile {
public:
    StreamingFile();
    ~StreamingFile();
    StreamingFile(const StreamingFile &) = delete;
    StreamingFile &operator=(const StreamingFile &) = delete;

    std::optional<std::string> open(const std::filesystem::path &target,
                                    const Policy &policy = kOutputPolicy);
    std::optional<std::string> write(std::string_view bytes);
    std::optional<std::string> finish();

private:
    std::unique_ptr<PendingFile> file_;
};

// Writes all of `bytes` to the descriptor, through short writes and
// interruptions; false after an error (errno tells which).
bool writeAllTo(int fd, std::string_view bytes);

// For programs (never the library, which leaves signals to its host):
// installs handlers for SIGINT, SIGTERM and SIGHUP that remove the named
// temporary files still pending, then end the process as the signal would.
// Unnamed temporaries need none of this.
void removeTemporariesOnSignal();

#endif

}  // namespace gclkgamma::files
