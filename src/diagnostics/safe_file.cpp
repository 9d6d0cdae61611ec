// The careful replacement of a file: look at the name without following it,
// write a fresh temporary file next to it, and let one rename make the new
// contents appear.  Nothing is ever opened at the name itself, so a link is
// never followed, a FIFO never blocks and never raises SIGPIPE, a hard link's
// other names keep their bytes, and a failure part-way leaves the old file.
#include "diagnostics/safe_file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace gclkgamma {
namespace {

// How often a fresh temporary name is tried when one is taken.  In a
// directory other users can write, a taken name is somebody else's file and
// is left alone.
constexpr int kNameAttempts = 16;

// A name unlikely to be taken: the file's own name behind a dot, then a
// number mixed from the clock, a counter and the process.
std::filesystem::path temporaryNameFor(const std::filesystem::path &file, uint64_t salt) {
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
    std::filesystem::path name = file;
    name.replace_filename(leaf);
    return name;
}

#if defined(_WIN32)

bool nameMayBeReplaced(const std::filesystem::path &file) {
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    // A symbolic link or junction is a reparse point, whatever it points to.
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

bool replace(const std::filesystem::path &file, std::string_view bytes) {
    if (!nameMayBeReplaced(file)) return false;
    const uint64_t salt = static_cast<uint64_t>(GetCurrentProcessId()) << 32;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::filesystem::path temporary = temporaryNameFor(file, salt);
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

#else

// What lstat() finds at the name: nothing, or a regular file.  A symbolic
// link is reported as a link, never as what it points to, and looking does
// not open anything, so a FIFO cannot block here.
bool nameMayBeReplaced(const std::filesystem::path &file) {
    struct stat status {};
    if (lstat(file.c_str(), &status) != 0) {
        return errno == ENOENT;
    }
    return S_ISREG(status.st_mode);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// fsync() reports lost writes (a full or failing disk, a network file
// system's late error).  A file system that cannot sync at all loses
// nothing by it.
bool syncToDisk(int fd) {
    while (fsync(fd) != 0) {
        if (errno == EINTR) continue;
        return errno == EINVAL || errno == ENOTSUP || errno == EOPNOTSUPP || errno == ENOSYS;
    }
    return true;
}

bool replace(const std::filesystem::path &file, std::string_view bytes) {
    if (!nameMayBeReplaced(file)) return false;
    const uint64_t salt = static_cast<uint64_t>(getpid()) << 32;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::filesystem::path temporary = temporaryNameFor(file, salt);
        // O_EXCL: a new file or nothing; an existing name, link or not, is
        // never opened.  Mode 0666 under the umask, as for any new file.
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0666);
        if (fd < 0) {
            if (errno == EEXIST || errno == EINTR) continue;
            return false;
        }
        bool written = writeAll(fd, bytes) && syncToDisk(fd);
        int error = errno;
        // Linux releases the descriptor even when close() fails; it is
        // never closed twice.
        if (close(fd) != 0 && written) {
            written = false;
            error = errno;
        }
        if (written && rename(temporary.c_str(), file.c_str()) == 0) {
            return true;
        }
        if (written) error = errno;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    return false;
}

#endif

}  // namespace

bool replaceFileCarefully(const std::filesystem::path &file, std::string_view bytes) noexcept {
    try {
        return replace(file, bytes);
    } catch (...) {
        // Out of memory while building the temporary name: nothing was
        // created.
        return false;
    }
}

}  // namespace gclkgamma
