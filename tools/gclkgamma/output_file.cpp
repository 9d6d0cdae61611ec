#include "output_file.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <system_error>

namespace gclkgamma::tool {
namespace {

namespace fs = std::filesystem;

std::string failure(const fs::path &target, const std::string &reason) {
    return fmt::format("cannot write {}: {}", target.string(), reason);
}

// A name in the target's directory that no other file has yet.
fs::path temporaryBeside(const fs::path &target) {
    std::random_device entropy;
    std::mt19937_64 generator(
        (static_cast<uint64_t>(entropy()) << 32) ^ static_cast<uint64_t>(entropy()));
    for (;;) {
        fs::path candidate = target;
        candidate.replace_filename(
            fmt::format(".{}.{:016x}.tmp", target.filename().string(), generator()));
        std::error_code ec;
        if (!fs::exists(candidate, ec)) {
            return candidate;
        }
    }
}

}  // namespace

std::optional<std::string> writeFileAtomically(const fs::path &target, std::string_view contents) {
    std::error_code ec;
    if (target.filename().empty() || fs::is_directory(target, ec)) {
        return failure(target, "it is a directory");
    }
    const fs::path temporary = temporaryBeside(target);
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            const int error = errno;
            return failure(target, error != 0 ? std::strerror(error) : "cannot create the file");
        }
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.close();
        if (!out) {
            const int error = errno;
            fs::remove(temporary, ec);
            return failure(target, error != 0 ? std::strerror(error) : "write error");
        }
    }
    fs::rename(temporary, target, ec);
    if (ec) {
        const std::string reason = ec.message();
        fs::remove(temporary, ec);
        return failure(target, reason);
    }
    return std::nullopt;
}

}  // namespace gclkgamma::tool
