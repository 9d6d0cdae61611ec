// gclkgamma sweep: one row of figures per setting of a grid or a settings
// file, computed on several threads and written in the order of the settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "options.h"

namespace gclkgamma::tool {

// Runs the sweep and writes its rows; returns the exit status.  A regular
// settings file is read twice: once to check every row (a bad row stops the
// sweep before anything is written), once while computing, so that no more
// than a window of rows is ever held in memory; standard input and pipes are
// read once, as they come.
int runSweep(const SweepOptions &options);

// The progress line: "\r[####....] done/total rows, R rows/s, S s left ", or
// without a total (a settings file read from a pipe) "\rdone rows, R rows/s ".
std::string progressLine(std::optional<uint64_t> total, uint64_t done, double elapsed);

}  // namespace gclkgamma::tool
