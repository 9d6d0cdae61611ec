// Signed 32-bit arithmetic as the tables define it: two's complement, modulo
// 2^32.  C++ leaves signed overflow undefined, so every operation that may
// overflow goes through uint32_t and back (the conversion back is modular
// since C++20).
#pragma once

#include <cmath>
#include <cstdint>

namespace gclkgamma {

constexpr int32_t wrapAdd(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

constexpr int32_t wrapSub(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

constexpr int32_t wrapMul(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Left shift in which the bits shifted out are lost; shifts of 32 or more
// (and negative ones) give 0, as if shifting one bit at a time.
constexpr int32_t wrapShl(int32_t a, int32_t bits) noexcept {
    if (bits < 0 || bits >= 32) {
        return 0;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(a) << bits);
}

// Truncation toward zero.  A value that is NaN, infinite or whose truncation
// lies outside the int32 range gives INT32_MIN, as x86's cvttss2si/cvttsd2si
// do; a plain C++ cast would be undefined there.
inline int32_t toInt32(double x) noexcept {
    if (!(x > -2147483649.0 && x < 2147483648.0)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(x);
}

inline int32_t toInt32(float x) noexcept { return toInt32(static_cast<double>(x)); }

}  // namespace gclkgamma
