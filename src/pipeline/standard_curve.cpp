// The standard curve samples the ideal power law at the 256 input codes and
// expresses each sample in gray-level counts, 0 to the real gray level L:
//
//     entry(i) = round_half_up(L * (i / 255) ^ gamma)
//
// The precision of every step is part of the table: the quotient i/255 and
// the power are rounded to single precision, the product with L is taken in
// single, and only the +0.5 is added in double before rounding to single
// again.  Evaluating it all in double moves single entries by one count
// (gamma 2.8f, L 16384, entry 197 is 7955 here and 7954 in double).
#include "pipeline/standard_curve.h"

#include <cmath>

#include "common/int32_arith.h"

namespace gclkgamma {

void buildStandardCurve(float gamma, int32_t realGrayLevel, Table &out) {
    out.clear();
    const double exponent = static_cast<double>(gamma);
    const float fullScale = static_cast<float>(realGrayLevel);
    for (int i = 0; i < kInputCodes; ++i) {
        const float q = static_cast<float>(i) / 255.0f;
        const float p = static_cast<float>(std::pow(static_cast<double>(q), exponent));
        const float product = p * fullScale;
        const float rounded = static_cast<float>(static_cast<double>(product) + 0.5);
        out.push_back(toInt32(rounded));
    }
}

}  // namespace gclkgamma
