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

// Writes the snapshot to `file`, created or truncated.  If the file cannot be
// opened, prints kDumpOpenFailedLine to `console` and returns false; errors
// while writing are not detected.
bool writeDiagnosticDump(const GammaCorrection &context, const std::filesystem::path &file,
                         std::ostream &console);

}  // namespace gclkgamma
