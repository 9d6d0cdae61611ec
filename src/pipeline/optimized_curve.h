#pragma once

#include <span>

#include "common/table.h"

namespace gclkgamma {

// Fills `out` with the optimized curve of `standard`; see optimized_curve.cpp.
void buildOptimizedCurve(std::span<const int32_t> standard, Table &out);

}  // namespace gclkgamma
