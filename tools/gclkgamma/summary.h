// --summary: a few lines on the result table's quality, the things a display
// engineer checks before loading it into a driver.
#pragma once

#include <string>

#include "common/table.h"

namespace gclkgamma::tool {

// Distinct levels, the smallest and largest step between neighbouring codes,
// whether the table ever falls, and a warning for entries a 16-bit register
// cannot hold (outside 0..65535).  Lines end in '\n'.
std::string summarize(const Table &result);

}  // namespace gclkgamma::tool
