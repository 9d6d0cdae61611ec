// Running the library for the tool: a GammaCorrection of the tool's own (never
// the process-wide context of the C interface), set up from the command line,
// judged by get_ErrorInfo(), and the one-line message that explains a
// rejection in display terms.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "context/gamma_correction.h"
#include "options.h"

namespace gclkgamma::tool {

// Stores the settings in `context` the way a host would through the setters
// (doubleFre included) and returns the code of get_ErrorInfo().
int32_t configure(const Settings &settings, GammaCorrection &context);

// One line (without newline) naming the rejected parameter, its value and the
// accepted range, for a code of get_ErrorInfo() other than 0; `context` holds
// the derived values get_ErrorInfo() left.
std::string describeRejection(const Settings &settings, const GammaCorrection &context,
                              int32_t code);

// Runs the pipeline.  The trace goes to `trace`; the diagnostic trigger never
// fires, since the tool writes its dump only on request.
void compute(GammaCorrection &context, std::ostream &trace);

// Shortest text that reads back as the same single-precision value.
std::string formatSingle(float value);

// The settings as the equivalent command line, for comments and titles.
std::string describeSettings(const GammaCorrection &context);

}  // namespace gclkgamma::tool
