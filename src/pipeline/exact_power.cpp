// The standard curve's own power: P = single(Q^e) for Q = single(i) / 255,
// i = 1..254, and a float exponent 1 < e < 5, as exp(e * log Q), with no
// call into the C library and no fused multiply-add.
//
// Method (the same operations in every variant; u = 2^-53):
//
//  1. log Q from a table (exact_power_tables.inc, generated with MPFR):
//     hi + mid + lo, hi and mid of 29 significant bits each, lo a double.
//     |hi + mid + lo - log Q| <= 2^-111 |log Q|.
//  2. y = e * log Q as a = e*hi and b = e*mid, both exact (24 + 29 bits),
//     c = e*lo rounded: |c - e*lo| <= u * 2^-58 |y|.  Fast2Sum (|a| >= |b|):
//     s = a + b, t = b - (s - a), so that s + t = a + b exactly, and
//     yl = t + c rounded: |t| <= u|s|, the rounding costs <= u(u + 2^-58)|y|.
//     So s + yl = y + eta with |eta| <= 2^-105.8 |y| < 2^-101, as |y| < 28.
//  3. k = round(s * 128/ln 2): the product plus 1.5 * 2^52 rounds to an
//     integer in the low bits of the sum (|k| <= 5118 < 2^13); kd = that sum
//     minus 1.5 * 2^52, exactly.  |s * 128/ln 2 - kd| <= 1/2 + 2^-39.
//     r1 = s - kd*L1 is exact: kd*L1 is exact (L1 = ln 2/128 to 40 bits, a
//     multiple of 2^-48), both terms are multiples of ulp(s) (a power of two
//     <= 2^-48 since |s| < 32) and |r1| < 0.0028 < 2^53 ulp(s) (|s| > 2^-9,
//     so ulp(s) >= 2^-61).  v = yl - kd*L2 (L2 = ln 2/128 - L1 rounded,
//     |L2| < 2^-49): kd*L2, v and the neglected rest of ln 2/128 cost less
//     than 2^-86 in all.  r = r1 + v rounded: |r - rho| <= u|r| + 2^-86
//     <= 2^-61.5, where rho = y - kd ln 2/128, |rho| <= R = 0.00271.
//  4. exp(r) - 1 ~ p = r + r^2 (1/2 + r (1/6 + r (1/24 + r/120))): the
//     truncation is <= R^6/720 e^R <= 2^-60.6; the evaluation of the
//     r^2 term (<= 3.7e-6, relative error <= 4u) costs <= 2^-68; the error
//     of r carries over with factor e^R <= 1.003; rounding p, u|p| <= 2^-61.5.
//     So |p - (exp(rho) - 1)| <= 1.16e-18.
//  5. 2^(j/128), j = k mod 128, from a double-double table th + tl (error
//     <= 2^-106 relative); x = th + (tl + th*p), each operation rounded.
//     The two inner roundings cost <= 2 u |p| th <= 6.1e-19 th; with step 4
//     the inner value th + (tl + th*p) is within 1.8e-18 of 2^(j/128)
//     exp(rho) relatively (dividing by th e^rho >= 0.997 th).  The last
//     addition rounds to nearest: half an ulp.  x lies in [0.99, 2.01).
//  6. X = x * 2^m, m = (k - j)/128, by adding m to the exponent field: exact,
//     X >= (1/255)^5 > 2^-40 is far from the subnormals.
//
// Bound: X = 2^(k/128) exp(rho) = Q^e up to a relative error below 1.8e-18
// before the last rounding, which is at most 1.8e-18 * 2^53 < 0.017 ulp
// since a double lies below 2^53 of its ulps, plus the half ulp of step 5:
//
//     |X - Q^e| <= 0.517 ulp(Q^e) < 1 ulp.
//
// Measured with MPFR on 5 million pairs: at most 0.5105 ulp.  A correctly
// rounded pow is within half an ulp, so X is the correctly rounded double or
// one of its neighbours.  The pinned pairs (pow_pins.inc)
// are every pair whose correctly rounded double lies within 4 ulps of a
// single rounding midpoint; at every other pair that double is at least 5
// ulps from a midpoint, X at least 4, on the same side: single(X) is the
// single of the correctly rounded pow.  scripts/verify-power checks this
// against the platform's pow over all 4.8e9 pairs.
//
// The steps rely on rounding to nearest, which the library's entry points
// establish.
#include "pipeline/exact_power.h"

#include <cstdlib>
#include <cstring>

#include "pipeline/exact_power_kernels.h"

namespace gclkgamma {
namespace power {
namespace {

uint64_t bitsOfDouble(double d) noexcept {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

double doubleOf(uint64_t bits) noexcept {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

#if defined(GCLKGAMMA_POWER_X86)
bool processorHasAvx2() noexcept {
    // GCC's and Clang's check reads CPUID and the operating system's
    // support for the 256-bit registers (XGETBV).
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
#endif

Kernel chooseKernel() noexcept {
    Kernel best = Kernel::kScalar;
    for (const Kernel k : {Kernel::kSse2, Kernel::kAvx2}) {
        if (kernelAvailable(k)) {
            best = k;
        }
    }
    if (const char *wanted = std::getenv("GCLKGAMMA_POWER_KERNEL")) {
        for (const Kernel k : {Kernel::kScalar, Kernel::kSse2, Kernel::kAvx2}) {
            if (std::strcmp(wanted, kernelName(k)) == 0 && kernelAvailable(k)) {
                best = k;
            }
        }
    }
    return best;
}

}  // namespace

void powersScalar(float gamma, double *out) noexcept {
    const double e = static_cast<double>(gamma);
    for (int i = 0; i < 256; ++i) {
        // Step 2: y = s + yl.
        const double a = e * kLogHi[i];
        const double b = e * kLogMid[i];
        const double c = e * kLogLo[i];
        const double s = a + b;
        const double t = b - (s - a);
        const double yl = t + c;
        // Step 3: k and the reduced argument r.
        const double shifted = s * kInvLn2N + kShift;
        const double kd = shifted - kShift;
        const double r1 = s - kd * kLn2N1;
        const double v = yl - kd * kLn2N2;
        const double r = r1 + v;
        // Step 4.
        const double rr = r * r;
        const double poly = 0.5 + r * (kExpC3 + r * (kExpC4 + r * kExpC5));
        const double p = r + rr * poly;
        // Step 5: the low 7 bits of the shifted sum are k mod 128.
        const uint64_t kBits = bitsOfDouble(shifted);
        const uint64_t j = kBits & 127u;
        const double th = kExp2Hi[j];
        const double tl = kExp2Lo[j];
        const double x = th + (tl + th * p);
        // Step 6: kBits - j is 1.5 * 2^52 + 128 m, whose shift by 45 leaves
        // m << 52 (modulo 2^64), the exponent field's part.
        out[i] = doubleOf(bitsOfDouble(x) + ((kBits - j) << 45));
    }
}

bool kernelAvailable(Kernel kernel) noexcept {
    switch (kernel) {
    case Kernel::kScalar:
        return true;
#if defined(GCLKGAMMA_POWER_X86)
    case Kernel::kSse2:
        return true;  // the baseline of every x86 build of the library
    case Kernel::kAvx2: {
        static const bool avx2 = processorHasAvx2();
        return avx2;
    }
#endif
    default:
        return false;
    }
}

void powersWith(Kernel kernel, float gamma, double *out) noexcept {
    switch (kernel) {
#if defined(GCLKGAMMA_POWER_X86)
    case Kernel::kSse2:
        powersSse2(gamma, out);
        return;
    case Kernel::kAvx2:
        powersAvx2(gamma, out);
        return;
#endif
    default:
        powersScalar(gamma, out);
        return;
    }
}

Kernel activeKernel() noexcept {
    // Chosen on first use; the initialization of a local static is
    // thread-safe, and later calls only read it.
    static const Kernel kernel = chooseKernel();
    return kernel;
}

const char *kernelName(Kernel kernel) noexcept {
    switch (kernel) {
    case Kernel::kSse2: return "sse2";
    case Kernel::kAvx2: return "avx2";
    default: return "scalar";
    }
}

}  // namespace power

void exactPowers(float gamma, std::span<float, 256> out) noexcept {
    alignas(32) double powers[256];
    power::powersWith(power::activeKernel(), gamma, powers);
    for (int i = 1; i < 255; ++i) {
        out[static_cast<std::size_t>(i)] = static_cast<float>(powers[i]);
    }
    out[0] = 0.0f;
    out[255] = 1.0f;
}

}  // namespace gclkgamma
