// Writing the tool's output files safely.
//
// A regular file (or a new one) is written to a temporary file beside it and
// renamed over it, so that a reader never sees half a table; it keeps the
// mode (and, where permitted, the owner) of the file it replaces.  A symbolic
// link is followed: its target is replaced, the link stays.  Anything that is
// not a regular file (a FIFO, a terminal, /dev/null, a device) is opened and
// written directly; it is never replaced by a file.
//
// One run's outputs are all-or-nothing: an OutputSet prepares every file
// first (writing the temporaries) and only then moves them into place.  If
// any output cannot be prepared, none of them changes.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gclkgamma::tool {

class PreparedFile;

class OutputSet {
public:
    OutputSet();
    ~OutputSet();  // removes the temporaries of a set that was not committed
    OutputSet(const OutputSet &) = delete;
    OutputSet &operator=(const OutputSet &) = delete;

    // Prepares `contents` for `target`: writes the temporary file of a regular
    // target, or only checks that a special file can be opened.  Returns a
    // message such as "cannot write out.csv: Permission denied" on failure.
    std::optional<std::string> add(const std::filesystem::path &target, std::string contents);

    // Writes the special files, then renames every temporary into place.
    // Returns a message on the first failure; when a special file fails no
    // regular file has changed yet.
    std::optional<std::string> commit();

private:
    std::vector<std::unique_ptr<PreparedFile>> files_;
};

// A file written piece by piece (the sweep's rows), with the same rules:
// temporary and rename for a regular file, directly otherwise.  Nothing is in
// place until finish(); destroying it before then removes the temporary.
class StreamingFile {
public:
    StreamingFile();
    ~StreamingFile();
    StreamingFile(const StreamingFile &) = delete;
    StreamingFile &operator=(const StreamingFile &) = delete;

    std::optional<std::string> open(const std::filesystem::path &target);
    std::optional<std::string> write(std::string_view bytes);
    std::optional<std::string> finish();

private:
    std::unique_ptr<PreparedFile> file_;
};

// Writes all of `bytes` to standard output; false after an error.
bool writeStdout(std::string_view bytes);
bool writeStderr(std::string_view bytes);

}  // namespace gclkgamma::tool
