// Writing an output file so that it is either complete or not there: the
// bytes go to a temporary file beside the target, which is then renamed over
// it.  A reader never sees half a table, and a failure leaves an existing
// file as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace gclkgamma::tool {

// Writes `contents` to `target`, replacing it whole.  Returns a message such
// as "cannot write out.csv: Permission denied" on failure, after removing the
// temporary file.
std::optional<std::string> writeFileAtomically(const std::filesystem::path &target,
                                               std::string_view contents);

}  // namespace gclkgamma::tool
