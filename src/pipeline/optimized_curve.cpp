// At the dark end of the curve one input step is worth less than one gray
// level count, so the standard curve repeats values there and distinct input
// codes would show the same brightness.  The optimized curve lifts every
// repeated entry, and everything after it, by one more count:
//
//     T[0] = 0
//     T[i] = S[i] + #{ 1 <= j <= i : S[j] == S[j-1] }    for 1 <= i <= n-2
//     T[n-1] = S[n-1]
//
// so the inner entries of a non-decreasing curve rise strictly.  The last
// entry keeps full scale; when the gathered lift is larger than the curve's
// last step, the table ends with a drop.
#include "pipeline/optimized_curve.h"

#include "common/int32_arith.h"

namespace gclkgamma {

void buildOptimizedCurve(std::span<const int32_t> standard, Table &out) {
    out.clear();
    // Without a standard entry there is no last entry to keep: the curve is
    // left empty.
    if (standard.empty()) {
        return;
    }
    const std::size_t n = standard.size();
    out.push_back(0);
    int32_t repeats = 0;
    for (std::size_t i = 1; i + 1 < n; ++i) {
        if (standard[i] == standard[i - 1]) {
            repeats = wrapAdd(repeats, 1);
        }
        out.push_back(wrapAdd(standard[i], repeats));
    }
    out.push_back(standard[n - 1]);
}

}  // namespace gclkgamma
