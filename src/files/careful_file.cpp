// The careful writer: look at the name without opening it, write a
// temporary file in its directory, and let one rename (or, for an unnamed
// temporary, one link) make the new contents appear.
#include "files/careful_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gclkgamma::files {

namespace fs = std::filesystem;

std::string Failure::message(const fs::path &shownName) const {
    const std::string reason = detail.empty() ? std::string(std::strerror(error)) : detail;
    std::string text = "cannot write ";
    text += shownName.empty() ? std::string("''") : shownName.string();
    text += ": ";
    if (subject == Subject::kDirectory) {
        const fs::path directory = shownName.parent_path();
        text += "cannot create a file in the directory ";
        text += directory.empty() ? std::string(".") : directory.string();
        text += ": ";
    }
    text += reason;
    return text;
}

namespace {

// How often a fresh temporary name is tried when one is taken.  In a
// directory other users can write, a taken name is somebody else's file and
// is left alone.
constexpr int kNameAttempts = 32;

// A hidden name beside `file` unlikely to be taken: the file's own name
// behind a dot, then a number mixed from the clock, a counter and the
// process.
fs::path temporaryNameFor(const fs::path &file, uint64_t salt) {
    static std::atomic<uint64_t> counter{0};
    uint64_t x = salt ^ static_cast<uint64_t>(
                            std::chrono::steady_clock::now().time_since_epoch().count());
    x += 0x9E3779B97F4A7C15ull * (counter.fetch_add(1, std::memory_order_relaxed) + 1);
    // splitmix64's finalizer: every input bit moves every output bit.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string suffix(16, '0');
    for (char &digit : suffix) {
        digit = kHex[x & 15];
        x >>= 4;
    }
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // a string literal + std::string chain.
    std::string leaf(1, '.');
    leaf.append(file.filename().string()).append(1, '.').append(suffix).append(".tmp");
    fs::path name = file;
    name.replace_filename(leaf);
    return name;
}

}  // namespace

#if defined(_WIN32)

// The DLL's dump: a link or junction (a reparse point), a directory or a
// device at the name is refused; a read-only file is refused by the rename,
// as opening it would be.
namespace {

bool nameMayBeReplaced(const fs::path &file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    constexpr DWORD kNotAPlainFile =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
    return (attributes & kNotAPlainFile) == 0;
}

bool writeAll(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u
                                                      : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

bool replace(const fs::path &file, std::string_view bytes) {
    if (!nameMayBeReplaced(file)) return false;
    const uint64_t salt = static_cast<uint64_t>(GetCurrentProcessId()) << 32;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const fs::path temporary = temporaryNameFor(file, salt);
        // Opened without sharing restrictions, as the dump file always was.
        HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) continue;
            return false;
        }
        bool written = writeAll(handle, bytes);
        written = FlushFileBuffers(handle) && written;
        written = CloseHandle(handle) && written;
        if (written && MoveFileExW(temporary.c_str(), file.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            return true;
        }
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        SetLastError(error);
        return false;
    }
    return false;
}

}  // namespace

std::optional<Failure> writeFileCarefully(const fs::path &file, std::string_view bytes,
                                          const Policy &) noexcept {
    try {
        if (replace(file, bytes)) {
            return std::nullopt;
        }
        return Failure{EACCES, Failure::Subject::kFile, {}};
    } catch (...) {
        return Failure{ENOMEM, Failure::Subject::kFile, {}};
    }
}

#else

namespace {

// The named temporaries a signal handler may have to remove: fixed slots,
// so that the handler touches no allocator and takes no lock.
constexpr int kSlots = 16;
constexpr std::size_t kPathBytes = 4096;
struct TemporarySlot {
    std::atomic<bool> claimed{false};
    std::atomic<bool> live{false};
    char path[kPathBytes];
};
TemporarySlot g_temporaries[kSlots];

int registerTemporary(const fs::path &path) {
    const std::string &text = path.native();
    if (text.size() >= kPathBytes) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        if (g_temporaries[i].claimed.compare_exchange_strong(expected, true)) {
            std::memcpy(g_temporaries[i].path, text.c_str(), text.size() + 1);
            g_temporaries[i].live.store(true, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void unregisterTemporary(int slot) {
    if (slot >= 0) {
        g_temporaries[slot].live.store(false, std::memory_order_release);
        g_temporaries[slot].claimed.store(false, std::memory_order_release);
    }
}

extern "C" void removeTemporariesAndDie(int signal) {
    for (TemporarySlot &slot : g_temporaries) {
        if (slot.live.load(std::memory_order_acquire)) {
            ::unlink(slot.path);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::optional<Failure> fromErrno(Failure::Subject subject = Failure::Subject::kFile) {
    return Failure{errno, subject, {}};
}

std::optional<Failure> because(const char *detail) {
    return Failure{0, Failure::Subject::kFile, detail};
}

// fsync() reports lost writes (a full or failing disk, a network file
// system's late error).  A file system that cannot sync at all loses
// nothing by it.
bool syncToDisk(int fd, int (*syncFile)(int)) {
    while ((syncFile != nullptr ? syncFile(fd) : ::fsync(fd)) != 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS;
    }
    return true;
}

bool closeChecked(int fd) {
    // Linux releases the descriptor even when close() fails: never retried.
    return ::close(fd) == 0 || errno == EINTR;
}

// Follows a chain of symbolic links to the path it ends at (which need not
// exist yet: a dangling link is written through to its target).
std::optional<fs::path> resolveLinks(const fs::path &target, int &error) {
    fs::path current = target;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0) {
            if (errno == ENOENT) {
                return current;
            }
            error = errno;
            return std::nullopt;
        }
        if (!S_ISLNK(info.st_mode)) {
            return current;
        }
        std::error_code ec;
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            error = ec.value();
            return std::nullopt;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = ELOOP;
    return std::nullopt;
}

bool inOwnGroups(gid_t group) {
    if (group == ::getegid()) {
        return true;
    }
    gid_t groups[256];
    const int count = ::getgroups(256, groups);
    for (int i = 0; i < count; ++i) {
        if (groups[i] == group) {
            return true;
        }
    }
    return false;
}

// Whether a file created now could be given this owner and group.
bool canGiveOwnership(uid_t owner, gid_t group) {
    if (::geteuid() == 0) {
        return true;
    }
    return owner == ::geteuid() && inOwnGroups(group);
}

bool isDirectoryFault(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

}  // namespace

// One output on its way to its name.
class PendingFile {
public:
    PendingFile(fs::path target, const Policy &policy)
        : target_(std::move(target)), policy_(policy) {}
    PendingFile(const PendingFile &) = delete;
    PendingFile &operator=(const PendingFile &) = delete;
    ~PendingFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (existingFd_ >= 0 && existingFd_ != fd_) {
            ::close(existingFd_);
        }
        if (!temporary_.empty()) {
            ::unlink(temporary_.c_str());
        }
        unregisterTemporary(slot_);
    }

    const fs::path &target() const { return target_; }

    // Written at commit time rather than through a temporary: a special file
    // or a file written in place.
    bool deferred() const { return way_ != Way::kTemporary; }

    // Decides how the name is written and opens what can be opened now.  A
    // deferred file is only checked unless `startNow` (the streaming case).
    std::optional<Failure> open(bool startNow) {
        if (target_.empty()) {
            return Failure{0, Failure::Subject::kName, "the file name is empty"};
        }
        if (target_.filename().empty()) {
            return Failure{EISDIR, Failure::Subject::kName, "it is a directory"};
        }
        resolved_ = target_;
        if (policy_.links == Links::kFollow) {
            int error = 0;
            const std::optional<fs::path> resolved = resolveLinks(target_, error);
            if (!resolved) {
                return Failure{error, Failure::Subject::kFile, {}};
            }
            resolved_ = *resolved;
        }
        struct stat info {};
        if (::lstat(resolved_.c_str(), &info) != 0) {
            if (errno != ENOENT) {
                return fromErrno();
            }
            return createTemporary();
        }
        if (S_ISLNK(info.st_mode)) {
            return because("it is a symbolic link");
        }
        if (S_ISDIR(info.st_mode)) {
            return Failure{EISDIR, Failure::Subject::kFile, "it is a directory"};
        }
        if (!S_ISREG(info.st_mode)) {
            if (policy_.specialFiles == SpecialFiles::kRefuse) {
                return because("it is not a regular file");
            }
            way_ = Way::kDirect;
            if (startNow) {
                return start();
            }
            if (::access(resolved_.c_str(), W_OK) != 0) {
                return fromErrno();
            }
            return std::nullopt;
        }
        return openExisting(info, startNow);
    }

    std::optional<Failure> write(std::string_view bytes) {
        if (!writeAllTo(fd_, bytes)) {
            return fromErrno();
        }
        return std::nullopt;
    }

    // A deferred file: opened (a special file) or truncated (in place) now.
    std::optional<Failure> start() {
        if (way_ == Way::kDirect) {
            int fd;
            do {
                fd = ::open(resolved_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                return fromErrno();
            }
            fd_ = fd;
            return std::nullopt;
        }
        if (::ftruncate(existingFd_, 0) != 0) {
            return fromErrno();
        }
        fd_ = existingFd_;
        existingFd_ = -1;
        return std::nullopt;
    }

    // The bytes are all written: a temporary gets the old file's mode and
    // owner and reaches the disk; a deferred file is closed.
    std::optional<Failure> finish() {
        if (way_ == Way::kTemporary && hasExisting_) {
            // The owner where permitted; otherwise the new file is the
            // writer's, as a rewrite by hand would give.
            if (::fchown(fd_, owner_, group_) != 0) {
                errno = 0;
            }
            if (::fchmod(fd_, mode_) != 0) {
                return fromErrno();
            }
        }
        // On the disk before the rename makes it the file, so that a crash
        // leaves the old file or the new one, never an empty one.
        if (way_ != Way::kDirect && !syncToDisk(fd_, policy_.syncFile)) {
            return fromErrno();
        }
        if (way_ == Way::kTemporary && unnamed_) {
            return std::nullopt;  // the descriptor names it until it is linked
        }
        const int fd = fd_;
        fd_ = -1;
        if (!closeChecked(fd)) {
            return fromErrno();
        }
        return std::nullopt;
    }

    // Makes the finished temporary the file.
    std::optional<Failure> commit() {
        if (way_ != Way::kTemporary) {
            return std::nullopt;
        }
        if (unnamed_) {
            if (auto failure = linkUnnamed()) {
                return failure;
            }
        } else if (::rename(temporary_.c_str(), resolved_.c_str()) != 0) {
            return fromErrno();
        }
        temporary_.clear();
        unregisterTemporary(slot_);
        slot_ = -1;
        return std::nullopt;
    }

private:
    enum class Way { kTemporary, kInPlace, kDirect };

    std::optional<Failure> openExisting(const struct stat &info, bool startNow) {
        // Opening it for writing asks what a plain open would: a file the
        // writer may not write is refused here and left as it is.  No link
        // is followed, no FIFO put in its place blocks.
        int fd;
        do {
            fd = ::open(resolved_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            return fromErrno();
        }
        existingFd_ = fd;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            return fromErrno();
        }
        if (!S_ISREG(opened.st_mode) || opened.st_dev != info.st_dev ||
            opened.st_ino != info.st_ino) {
            return because("it changed while it was opened");
        }
        hasExisting_ = true;
        mode_ = opened.st_mode & 07777;
        owner_ = opened.st_uid;
        group_ = opened.st_gid;
        const bool inPlaceAllowed = policy_.whenNotReplaceable == WhenNotReplaceable::kWriteInPlace;
        if (inPlaceAllowed && !canGiveOwnership(owner_, group_)) {
            // A replacement would be the writer's own file: written in place,
            // it stays the owner's.
            return writeInPlace(startNow);
        }
        std::optional<Failure> failure = createTemporary();
        if (failure && inPlaceAllowed && failure->subject == Failure::Subject::kDirectory &&
            isDirectoryFault(failure->error)) {
            return writeInPlace(startNow);
        }
        return failure;
    }

    std::optional<Failure> writeInPlace(bool startNow) {
        way_ = Way::kInPlace;
        return startNow ? start() : std::nullopt;
    }

    fs::path directory() const {
        const fs::path parent = resolved_.parent_path();
        return parent.empty() ? fs::path(".") : parent;
    }

    std::optional<Failure> createTemporary() {
        // A replacement starts private and gets the old mode once complete;
        // a new file gets 0666 less the umask, as any program's output does.
        const mode_t mode = hasExisting_ ? 0600 : 0666;
        way_ = Way::kTemporary;
#if defined(O_TMPFILE)
        // Unnamed until complete, so that no kill leaves it behind; linking
        // it needs /proc.
        if (::access("/proc/self/fd", X_OK) == 0) {
            int fd;
            do {
                fd = ::open(directory().c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
            } while (fd < 0 && errno == EINTR);
            if (fd >= 0) {
                fd_ = fd;
                unnamed_ = true;
                return std::nullopt;
            }
            // File systems without it say so; then a named temporary.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
                return fromErrno(Failure::Subject::kDirectory);
            }
        }
#endif
        const uint64_t salt = static_cast<uint64_t>(::getpid()) << 32;
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const fs::path candidate = temporaryNameFor(resolved_, salt);
            // O_EXCL: a new file or nothing; an existing name, link or not,
            // is never opened.
            const int fd = ::open(candidate.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
            if (fd >= 0) {
                fd_ = fd;
                temporary_ = candidate;
                slot_ = registerTemporary(candidate);
                return std::nullopt;
            }
            if (errno != EEXIST && errno != EINTR) {
                return fromErrno(Failure::Subject::kDirectory);
            }
        }
        return Failure{EEXIST, Failure::Subject::kDirectory, "no free temporary name in it"};
    }

    // Gives the unnamed temporary its name: straight at the name when
    // nothing stands there, else a hidden name for the instant before the
    // rename over the old file.
    std::optional<Failure> linkUnnamed() {
        const std::string procPath = "/proc/self/fd/" + std::to_string(fd_);
        if (!hasExisting_) {
            if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, resolved_.c_str(),
                         AT_SYMLINK_FOLLOW) == 0) {
                return closeUnnamed();
            }
            if (errno != EEXIST) {
                return fromErrno();
            }
        }
        const uint64_t salt = static_cast<uint64_t>(::getpid()) << 32;
        for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
            const fs::path candidate = temporaryNameFor(resolved_, salt);
            if (::linkat(AT_FDCWD, procPath.c_str(), AT_FDCWD, candidate.c_str(),
                         AT_SYMLINK_FOLLOW) != 0) {
                if (errno == EEXIST) continue;
                return fromErrno();
            }
            if (::rename(candidate.c_str(), resolved_.c_str()) != 0) {
                const int error = errno;
                ::unlink(candidate.c_str());
                return Failure{error, Failure::Subject::kFile, {}};
            }
            return closeUnnamed();
        }
        return Failure{EEXIST, Failure::Subject::kDirectory, "no free temporary name in it"};
    }

    std::optional<Failure> closeUnnamed() {
        const int fd = fd_;
        fd_ = -1;
        closeChecked(fd);  // the file is in place; its bytes are on the disk
        return std::nullopt;
    }

    fs::path target_;    // as the caller named it
    Policy policy_;
    fs::path resolved_;  // after following links, where the policy allows
    fs::path temporary_;  // a named temporary not yet renamed
    Way way_ = Way::kTemporary;
    int fd_ = -1;
    int existingFd_ = -1;  // the old file, opened for writing
    int slot_ = -1;
    bool unnamed_ = false;
    bool hasExisting_ = false;
    mode_t mode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;

public:
    std::string contents;  // what an OutputSet writes to a deferred file
};

std::optional<Failure> writeFileCarefully(const fs::path &file, std::string_view bytes,
                                          const Policy &policy) noexcept {
    try {
        PendingFile pending(file, policy);
        if (auto failure = pending.open(true)) return failure;
        if (auto failure = pending.write(bytes)) return failure;
        if (auto failure = pending.finish()) return failure;
        return pending.commit();
    } catch (...) {
        return Failure{ENOMEM, Failure::Subject::kFile, {}};
    }
}

std::optional<FileIdentity> identify(const fs::path &file, Links links) {
    fs::path resolved = file;
    if (links == Links::kFollow) {
        int error = 0;
        std::optional<fs::path> followed = resolveLinks(file, error);
        if (!followed) {
            return std::nullopt;
        }
        resolved = *followed;
    }
    FileIdentity identity;
    struct stat info {};
    if (::lstat(resolved.c_str(), &info) == 0) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
        return identity;
    }
    std::error_code ec;
    identity.absolute = fs::weakly_canonical(fs::absolute(resolved, ec), ec);
    if (ec) {
        identity.absolute = fs::absolute(resolved, ec).lexically_normal();
    }
    return identity;
}

OutputSet::OutputSet() = default;
OutputSet::~OutputSet() = default;

std::optional<std::string> OutputSet::add(const fs::path &target, std::string contents,
                                          const Policy &policy) {
    auto file = std::make_unique<PendingFile>(target, policy);
    if (auto failure = file->open(false)) {
        return failure->message(target);
    }
    if (file->deferred()) {
        file->contents = std::move(contents);
    } else {
        if (auto failure = file->write(contents)) {
            return failure->message(target);
        }
        if (auto failure = file->finish()) {
            return failure->message(target);
        }
    }
    files_.push_back(std::move(file));
    return std::nullopt;
}

std::optional<std::string> OutputSet::commit() {
    for (const auto &file : files_) {
        if (file->deferred()) {
            std::optional<Failure> failure = file->start();
            if (!failure) failure = file->write(file->contents);
            if (!failure) failure = file->finish();
            if (failure) {
                return failure->message(file->target());
            }
        }
    }
    for (const auto &file : files_) {
        if (auto failure = file->commit()) {
            return failure->message(file->target());
        }
    }
    files_.clear();
    return std::nullopt;
}

StreamingFile::StreamingFile() = default;
StreamingFile::~StreamingFile() = default;

std::optional<std::string> StreamingFile::open(const fs::path &target, const Policy &policy) {
    file_ = std::make_unique<PendingFile>(target, policy);
    if (auto failure = file_->open(true)) {
        file_.reset();
        return failure->message(target);
    }
    return std::nullopt;
}

std::optional<std::string> StreamingFile::write(std::string_view bytes) {
    if (auto failure = file_->write(bytes)) {
        return failure->message(file_->target());
    }
    return std::nullopt;
}

std::optional<std::string> StreamingFile::finish() {
    std::optional<Failure> failure = file_->finish();
    if (!failure) {
        failure = file_->commit();
    }
    const fs::path target = file_->target();
    file_.reset();
    if (failure) {
        return failure->message(target);
    }
    return std::nullopt;
}

bool writeAllTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void removeTemporariesOnSignal() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndDie;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction previous {};
        // A signal the caller's parent set to be ignored stays ignored.
        if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
    }
}

#endif

}  // namespace gclkgamma::files
