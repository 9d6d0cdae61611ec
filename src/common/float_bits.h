// A float's bits and back, by copying: std::bit_cast is missing from some of
// the standard libraries the library is built with (emscripten's libc++).
#pragma once

#include <cstdint>
#include <cstring>

namespace gclkgamma {

inline uint32_t bitsOf(float f) noexcept {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

inline float floatOf(uint32_t bits) noexcept {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

}  // namespace gclkgamma
