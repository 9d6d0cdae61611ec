#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace gclkgamma {

class GammaCorrection;

// Name of the snapshot file process() writes into the working directory.
inline constexpr const char *kDiagnosticDumpFileName = "test.gamma";

// Line printed to the console when the snapshot file cannot be opened.
inline constexpr const char *kDumpOpenFailedLine = "it failed to open file\r\n";

// The snapshot of `context` as the bytes of a "test.gamma" file.
std::string formatDiagnosticDump(const GammaCorrection &context);

// Makes `file` hold the snapshot, through replaceFileCarefully(): a link, a
// FIFO or anything else that is not a regular file at that name is refused,
// and a failure part-way leaves the old file.  On refusal or failure prints
// kDumpOpenFailedLine to `console` and returns false.
bool writeDiagnosticDump(const GammaCorrection &context, const std::filesystem::path &file,
                         std::ostream &console);

}  // namespace gclkgamma
