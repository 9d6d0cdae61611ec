#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

namespace gclkgamma::tool {

namespace fs = std::filesystem;

namespace {

std::string failure(const fs::path &target, const std::string &reason) {
    return "cannot write " + target.string() + ": " + reason;
}

std::string errnoText(int error) { return std::strerror(error); }

// Writes all of `bytes` to `fd`, retrying short writes and interrupts.
int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

// Follows a chain of symbolic links to the path it ends at (which need not
// exist yet: a dangling link is written through to its target).
std::optional<fs::path> resolveLinks(const fs::path &target, std::string &error) {
    fs::path current = target;
    for (int depth = 0; depth < 40; ++depth) {
        std::error_code ec;
        const fs::file_status status = fs::symlink_status(current, ec);
        if (ec && status.type() != fs::file_type::not_found) {
            error = ec.message();
            return std::nullopt;
        }
        if (status.type() != fs::file_type::symlink) {
            return current;
        }
        const fs::path next = fs::read_symlink(current, ec);
        if (ec) {
            error = ec.message();
            return std::nullopt;
        }
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    error = std::strerror(ELOOP);
    return std::nullopt;
}

}  // namespace

// One output: either a temporary file beside a regular (or new) target that
// is renamed over it, or a special file that is written directly.
class PreparedFile {
public:
    explicit PreparedFile(fs::path target) : target_(std::move(target)) {}
    PreparedFile(const PreparedFile &) = delete;
    PreparedFile &operator=(const PreparedFile &) = delete;
    ~PreparedFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        if (!temporary_.empty() && !committed_) {
            std::error_code ec;
            fs::remove(temporary_, ec);
        }
    }

    // Decides how the target is written and opens what can be opened now: the
    // temporary of a regular target.  A special file is only checked here;
    // `openSpecial` opens it too (the streaming case).
    std::optional<std::string> open(bool openSpecial) {
        if (target_.filename().empty()) {
            return failure(target_, "it is a directory");
        }
        std::string error;
        const std::optional<fs::path> resolved = resolveLinks(target_, error);
        if (!resolved) {
            return failure(target_, error);
        }
        resolved_ = *resolved;
        struct stat info {};
        if (::stat(resolved_.c_str(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) {
                return failure(target_, "it is a directory");
            }
            if (!S_ISREG(info.st_mode)) {
                special_ = true;
                if (openSpecial) {
                    return openDirect();
                }
                if (::access(resolved_.c_str(), W_OK) != 0) {
                    return failure(target_, errnoText(errno));
                }
                return std::nullopt;
            }
            existingMode_ = info.st_mode & 07777;
            owner_ = info.st_uid;
            group_ = info.st_gid;
            hasExisting_ = true;
        } else if (errno != ENOENT) {
            return failure(target_, errnoText(errno));
        }
        return createTemporary();
    }

    std::optional<std::string> write(std::string_view bytes) {
        if (const int error = writeAll(fd_, bytes); error != 0) {
            return failure(target_, errnoText(error));
        }
        return std::nullopt;
    }

    // A special file: opened and written now.
    std::optional<std::string> writeSpecial(std::string_view bytes) {
        if (auto error = openDirect()) {
            return error;
        }
        if (auto error = write(bytes)) {
            return error;
        }
        return closeFd();
    }

    // A regular file: the temporary is complete; give it the mode of the file
    // it replaces.
    std::optional<std::string> finishTemporary() {
        if (hasExisting_) {
            // The owner where permitted (as root); otherwise the new file is
            // the user's, which is what a rewrite by hand would give too.
            if (::fchown(fd_, owner_, group_) != 0) {
                errno = 0;
            }
            if (::fchmod(fd_, existingMode_) != 0) {
                return failure(target_, errnoText(errno));
            }
        }
        // On the disk before the rename makes it the file, so that a crash
        // leaves the old file or the new one, never an empty one.
        if (::fsync(fd_) != 0 && errno != EINVAL) {
            return failure(target_, errnoText(errno));
        }
        return closeFd();
    }

    std::optional<std::string> rename() {
        if (::rename(temporary_.c_str(), resolved_.c_str()) != 0) {
            return failure(target_, errnoText(errno));
        }
        committed_ = true;
        return std::nullopt;
    }

    bool special() const { return special_; }
    std::string contents;  // what an OutputSet writes

private:
    std::optional<std::string> openDirect() {
        int fd;
        do {
            fd = ::open(resolved_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            return failure(target_, errnoText(errno));
        }
        fd_ = fd;
        return std::nullopt;
    }

    std::optional<std::string> createTemporary() {
        std::random_device entropy;
        std::mt19937_64 generator((static_cast<uint64_t>(entropy()) << 32) ^
                                  static_cast<uint64_t>(entropy()));
        // A new file gets 0666 less the umask, as any program's output does; a
        // replacement starts private and gets the old mode once complete.
        const mode_t mode = hasExisting_ ? 0600 : 0666;
        for (int attempt = 0; attempt < 100; ++attempt) {
            char name[40];
            std::snprintf(name, sizeof name, ".%016llx.tmp",
                          static_cast<unsigned long long>(generator()));
            fs::path candidate = resolved_;
            std::string file(".");
            file += resolved_.filename().string();
            file += name;
            candidate.replace_filename(file);
            const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd >= 0) {
                fd_ = fd;
                temporary_ = candidate;
                return std::nullopt;
            }
            if (errno != EEXIST && errno != EINTR) {
                return failure(target_, errnoText(errno));
            }
        }
        return failure(target_, "no free temporary name beside it");
    }

    std::optional<std::string> closeFd() {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) {
            return failure(target_, errnoText(errno));
        }
        return std::nullopt;
    }

    fs::path target_;    // as the user named it, for messages
    fs::path resolved_;  // after following symbolic links
    fs::path temporary_;
    int fd_ = -1;
    bool special_ = false;
    bool hasExisting_ = false;
    bool committed_ = false;
    mode_t existingMode_ = 0;
    uid_t owner_ = 0;
    gid_t group_ = 0;
};

OutputSet::OutputSet() = default;
OutputSet::~OutputSet() = default;

std::optional<std::string> OutputSet::add(const fs::path &target, std::string contents) {
    auto file = std::make_unique<PreparedFile>(target);
    if (auto error = file->open(false)) {
        return error;
    }
    if (file->special()) {
        file->contents = std::move(contents);
    } else {
        if (auto error = file->write(contents)) {
            return error;
        }
        if (auto error = file->finishTemporary()) {
            return error;
        }
    }
    files_.push_back(std::move(file));
    return std::nullopt;
}

std::optional<std::string> OutputSet::commit() {
    for (const auto &file : files_) {
        if (file->special()) {
            if (auto error = file->writeSpecial(file->contents)) {
                return error;
            }
        }
    }
    for (const auto &file : files_) {
        if (!file->special()) {
            if (auto error = file->rename()) {
                return error;
            }
        }
    }
    files_.clear();
    return std::nullopt;
}

StreamingFile::StreamingFile() = default;
StreamingFile::~StreamingFile() = default;

std::optional<std::string> StreamingFile::open(const fs::path &target) {
    file_ = std::make_unique<PreparedFile>(target);
    if (auto error = file_->open(true)) {
        file_.reset();
        return error;
    }
    return std::nullopt;
}

std::optional<std::string> StreamingFile::write(std::string_view bytes) {
    return file_->write(bytes);
}

std::optional<std::string> StreamingFile::finish() {
    std::optional<std::string> error =
        file_->special() ? std::optional<std::string>{} : file_->finishTemporary();
    if (!error && !file_->special()) {
        error = file_->rename();
    }
    file_.reset();
    return error;
}

bool writeStdout(std::string_view bytes) { return writeAll(STDOUT_FILENO, bytes) == 0; }
bool writeStderr(std::string_view bytes) { return writeAll(STDERR_FILENO, bytes) == 0; }

}  // namespace gclkgamma::tool
