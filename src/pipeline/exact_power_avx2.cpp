// The library's own power, four codes at a time with AVX2.  This file alone
// is compiled with -mavx2 -mno-fma (no fused multiply-add, which would change
// the doubles); exact_power.cpp calls it only after checking the processor.
// The operations and their order are those of powersScalar in
// exact_power.cpp, which explains them.
#include "pipeline/exact_power_kernels.h"

#if defined(GCLKGAMMA_POWER_X86)

#include <immintrin.h>

#if !defined(__AVX2__) || defined(__FMA__)
#error "exact_power_avx2.cpp must be compiled with -mavx2 -mno-fma"
#endif

namespace gclkgamma::power {

void powersAvx2(float gamma, double *out) noexcept {
    const __m256d e = _mm256_set1_pd(static_cast<double>(gamma));
    const __m256d shift = _mm256_set1_pd(kShift);
    const __m256d invLn2N = _mm256_set1_pd(kInvLn2N);
    const __m256d ln2N1 = _mm256_set1_pd(kLn2N1);
    const __m256d ln2N2 = _mm256_set1_pd(kLn2N2);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d c3 = _mm256_set1_pd(kExpC3);
    const __m256d c4 = _mm256_set1_pd(kExpC4);
    const __m256d c5 = _mm256_set1_pd(kExpC5);
    const __m256i low7 = _mm256_set1_epi64x(127);
    for (int i = 0; i < 256; i += 4) {
        const __m256d a = _mm256_mul_pd(e, _mm256_load_pd(kLogHi + i));
        const __m256d b = _mm256_mul_pd(e, _mm256_load_pd(kLogMid + i));
        const __m256d c = _mm256_mul_pd(e, _mm256_load_pd(kLogLo + i));
        const __m256d s = _mm256_add_pd(a, b);
        const __m256d t = _mm256_sub_pd(b, _mm256_sub_pd(s, a));
        const __m256d yl = _mm256_add_pd(t, c);

        const __m256d shifted = _mm256_add_pd(_mm256_mul_pd(s, invLn2N), shift);
        const __m256d kd = _mm256_sub_pd(shifted, shift);
        const __m256d r1 = _mm256_sub_pd(s, _mm256_mul_pd(kd, ln2N1));
        const __m256d v = _mm256_sub_pd(yl, _mm256_mul_pd(kd, ln2N2));
        const __m256d r = _mm256_add_pd(r1, v);

        const __m256d rr = _mm256_mul_pd(r, r);
        const __m256d poly = _mm256_add_pd(
            half,
            _mm256_mul_pd(
                r, _mm256_add_pd(c3, _mm256_mul_pd(r, _mm256_add_pd(c4, _mm256_mul_pd(r, c5))))));
        const __m256d p = _mm256_add_pd(r, _mm256_mul_pd(rr, poly));

        const __m256i kBits = _mm256_castpd_si256(shifted);
        const __m256i j = _mm256_and_si256(kBits, low7);
        const __m256d th = _mm256_i64gather_pd(kExp2Hi, j, 8);
        const __m256d tl = _mm256_i64gather_pd(kExp2Lo, j, 8);
        const __m256d x = _mm256_add_pd(th, _mm256_add_pd(tl, _mm256_mul_pd(th, p)));

        const __m256i scale = _mm256_slli_epi64(_mm256_sub_epi64(kBits, j), 45);
        _mm256_storeu_pd(out + i,
                         _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(x), scale)));
    }
}

}  // namespace gclkgamma::power

#endif
