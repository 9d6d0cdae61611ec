// The library's own power, two codes at a time with SSE2 (the baseline of
// every x86-64 processor and of the 32-bit DLL's build).  The operations and
// their order are those of powersScalar in exact_power.cpp, which explains
// them; only the loading of the 2^(j/128) table differs, as SSE2 has no
// gather.
#include "pipeline/exact_power_kernels.h"

#if defined(GCLKGAMMA_POWER_X86)

#include <emmintrin.h>

namespace gclkgamma::power {

void powersSse2(float gamma, double *out) noexcept {
    const __m128d e = _mm_set1_pd(static_cast<double>(gamma));
    const __m128d shift = _mm_set1_pd(kShift);
    const __m128d invLn2N = _mm_set1_pd(kInvLn2N);
    const __m128d ln2N1 = _mm_set1_pd(kLn2N1);
    const __m128d ln2N2 = _mm_set1_pd(kLn2N2);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d c3 = _mm_set1_pd(kExpC3);
    const __m128d c4 = _mm_set1_pd(kExpC4);
    const __m128d c5 = _mm_set1_pd(kExpC5);
    const __m128i low7 = _mm_set_epi32(0, 127, 0, 127);
    for (int i = 0; i < 256; i += 2) {
        const __m128d a = _mm_mul_pd(e, _mm_load_pd(kLogHi + i));
        const __m128d b = _mm_mul_pd(e, _mm_load_pd(kLogMid + i));
        const __m128d c = _mm_mul_pd(e, _mm_load_pd(kLogLo + i));
        const __m128d s = _mm_add_pd(a, b);
        const __m128d t = _mm_sub_pd(b, _mm_sub_pd(s, a));
        const __m128d yl = _mm_add_pd(t, c);

        const __m128d shifted = _mm_add_pd(_mm_mul_pd(s, invLn2N), shift);
        const __m128d kd = _mm_sub_pd(shifted, shift);
        const __m128d r1 = _mm_sub_pd(s, _mm_mul_pd(kd, ln2N1));
        const __m128d v = _mm_sub_pd(yl, _mm_mul_pd(kd, ln2N2));
        const __m128d r = _mm_add_pd(r1, v);

        const __m128d rr = _mm_mul_pd(r, r);
        const __m128d poly = _mm_add_pd(
            half, _mm_mul_pd(r, _mm_add_pd(c3, _mm_mul_pd(r, _mm_add_pd(c4, _mm_mul_pd(r, c5))))));
        const __m128d p = _mm_add_pd(r, _mm_mul_pd(rr, poly));

        const __m128i kBits = _mm_castpd_si128(shifted);
        const __m128i j = _mm_and_si128(kBits, low7);
        const int j0 = _mm_cvtsi128_si32(j);
        const int j1 = _mm_cvtsi128_si32(_mm_srli_si128(j, 8));
        const __m128d th = _mm_loadh_pd(_mm_load_sd(kExp2Hi + j0), kExp2Hi + j1);
        const __m128d tl = _mm_loadh_pd(_mm_load_sd(kExp2Lo + j0), kExp2Lo + j1);
        const __m128d x = _mm_add_pd(th, _mm_add_pd(tl, _mm_mul_pd(th, p)));

        const __m128i scale = _mm_slli_epi64(_mm_sub_epi64(kBits, j), 45);
        _mm_storeu_pd(out + i, _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(x), scale)));
    }
}

}  // namespace gclkgamma::power

#endif
