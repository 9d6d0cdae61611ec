// Replacing a small file without ever writing through what stands at its
// name.  The diagnostic dump lands in a working directory the library does
// not own: whatever is called "test.gamma" there may be a link to somebody
// else's file, a FIFO with no reader, or sit on a full file system.
#pragma once

#include <filesystem>
#include <string_view>

namespace gclkgamma {

// Makes `file` a regular file holding exactly `bytes`, or changes nothing.
//
// Refuses, without following a link or blocking, when something other than
// a regular file stands at that name (a symbolic link, dangling or not, a
// FIFO, a device, a directory, on Windows any reparse point).  Otherwise
// writes the bytes to a new temporary file in the same directory, created
// exclusively and with the permissions any newly created file gets there,
// and renames it over `file` only once every write, the flush to the disk
// and the close succeeded.  On any failure the temporary file is removed and
// the old file, if any, stays as it was.
//
// The rename replaces the directory entry, never the old file's contents: a
// second hard link to the old file keeps the old bytes.
//
// Returns true when `file` now holds the bytes.  Never throws; errno (or the
// Windows last error) is left as the failing call set it.
bool replaceFileCarefully(const std::filesystem::path &file, std::string_view bytes) noexcept;

}  // namespace gclkgamma
