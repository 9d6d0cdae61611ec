// The table in the formats of --format.  Each takes the context after
// process() and the code get_ErrorInfo() returned for it, and copes with
// tables shorter than 256 entries (a rejected set run with --force may leave
// the cutoff and result tables empty).
#pragma once

#include <cstdint>
#include <string>

#include "context/gamma_correction.h"

namespace gclkgamma::tool {

// Aligned columns code, standard, optimized, cutoff, result under a header
// with the settings, the real gray level and the bit depth.
std::string formatTable(const GammaCorrection &context, int32_t code);

// Header row, then one row per input code; a missing entry is an empty field.
std::string formatCsv(const GammaCorrection &context);

// {"version", "parameters", "derived", "tables"}, as nlohmann-json writes it.
std::string formatJson(const GammaCorrection &context, int32_t code);

// A C header declaring `static const int32_t name[N]` with the N result
// values and a comment with the settings.  The result table must not be empty.
std::string formatCHeader(const GammaCorrection &context, int32_t code, const std::string &name);

// The result values, one per line.
std::string formatValues(const GammaCorrection &context);

}  // namespace gclkgamma::tool
