// --plot: the result table against the input code as an SVG picture, with the
// ideal power law (code/255)^gamma over the result's 16-bit range, so that the
// eye sees at once where the table follows the ideal and where the optimized
// curve lifts the dark end above it, and the same law in gray-level counts,
// L * (code/255)^gamma scaled by 2^(16 - bits) like the result.  A
// three-channel run draws each channel's result and ideal law in red, green
// and blue.
#pragma once

#include <string>

#include "shell/report.h"

namespace gclkgamma::shell {

enum class YAxis { kLinear, kLogarithmic };

// A self-contained SVG 1.1 document for a run with one or three channels.
// Entries that a logarithmic axis cannot show (zero or negative) are left out
// of the curves there.
std::string renderPlot(const Run &run, YAxis axis);

}  // namespace gclkgamma::shell
