// The byte encoding of a host session, shared by the fuzz target and the
// generator of its seed corpus.
//
// A session is a sequence of calls.  Each call is one operation byte
// followed by its argument, if it has one.  An operation byte below
// kExtendedOpTag is taken modulo the fifteen exported functions; from
// kExtendedOpTag on it is one of the extended operations: the three
// functions of the thread-safe interface and the choice of the host's
// floating-point environment.  The arguments:
//   - an int argument: a tag byte.  Tags below kIntSpecials.size() pick a
//     special value, 0x40..0x7F a small value (tag - 0x60, so -32..31), and
//     0x80 and above take the next four bytes as a little-endian int32.
//   - a float argument: a tag byte.  Tags below kFloatSpecials.size() pick a
//     special value, 0x40..0x7F a value strictly inside the accepted gamma
//     range (1, 5), and 0x80 and above take the next four bytes as the bits
//     of a float, little-endian.
//   - the buffer of getCorrectedDataSet: a tag byte; a tag whose low three
//     bits are all set passes a null pointer, any other a buffer.
//   - gclkgamma_settings_init and gclkgamma_compute: a pointer tag byte, of
//     which the low two bits pass null pointers (bit 0 the settings, bit 1
//     the tables) when the next two bits are both set, so that one in four
//     tags passes a null.  gclkgamma_compute takes the settings the session
//     has stored with the setters.
//   - gclkgamma_error_text: an int argument, the code.
//   - the environment: a tag byte, taken modulo the environments the fuzz
//     target knows; it holds for the library calls that follow.
// Missing bytes at the end read as zero; the session ends when no operation
// byte is left.
#pragma once

#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace gclkgamma::fuzz {

enum class Op : uint8_t {
    setGCLK,
    doubleFre,
    setFrameFre,
    setRefreshFre,
    setGammaValue,
    set_GammaModel,
    set_MergeBit,
    setGammaDelta,
    reserve,
    get_ErrorInfo,
    getRealGrayLevel,
    getGrayLevelBit,
    process,
    isGammaCorrectionOverFlag,
    getCorrectedDataSet,
    // The extended operations.
    gclkgamma_settings_init,
    gclkgamma_compute,
    gclkgamma_error_text,
    environment,
};
inline constexpr int kOpCount = 15;
inline constexpr int kExtendedOpCount = 4;
inline constexpr uint8_t kExtendedOpTag = 0xF0;
// The floating-point environments of the fuzz target, 0 the default.
inline constexpr uint8_t kEnvironmentCount = 8;

// The ends of the int32 range, the neighbours of every boundary the library
// has (the gray-level range 10..65536, the bit-depth steps, doubleFre's
// multiples, the merge-bit modes) and typical panel timings.
inline constexpr std::array<int32_t, 56> kIntSpecials = {
    INT32_MIN, INT32_MIN + 1, -65537, -65536, -4097, -1000, -8, -3, -2, -1,
    0, 1, 2, 3, 4, 5, 7, 8, 9, 10,
    11, 16, 30, 50, 59, 60, 61, 100, 120, 128,
    130, 256, 512, 700, 960, 1000, 1024, 1920, 2047, 2048,
    2049, 3840, 4095, 4096, 4097, 7680, 8192, 16384, 32768, 65535,
    65536, 65537, 70000, 1 << 24, INT32_MAX - 1, INT32_MAX,
};

// Not-a-number of both signs, the infinities, signed zeros, the smallest and
// largest magnitudes, the ends of the accepted gamma range and their
// neighbours, and typical gammas.
inline const std::array<float, 30> kFloatSpecials = {
    std::numeric_limits<float>::quiet_NaN(),
    -std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    0.0f, -0.0f,
    std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
    FLT_MIN, -FLT_MIN, FLT_MAX, -FLT_MAX,
    1e-30f, 1e30f,
    1.0f, std::nextafter(1.0f, 2.0f), std::nextafter(1.0f, 0.0f),
    5.0f, std::nextafter(5.0f, 0.0f), std::nextafter(5.0f, 6.0f),
    2.2f, 2.8f, 3.0f, 4.999f, 1.001f,
    0.5f, -1.0f, -3.0f, 10.0f, 65536.0f,
};

inline constexpr uint8_t kSmallIntTag = 0x40;  // 0x40..0x7F: tag - 0x60
inline constexpr uint8_t kRangeFloatTag = 0x40;  // 0x40..0x7F: inside (1, 5)
inline constexpr uint8_t kRawTag = 0x80;

static_assert(kIntSpecials.size() <= kSmallIntTag);

// Reads a session's bytes front to back.
class SessionReader {
public:
    explicit SessionReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool done() const { return at_ >= bytes_.size(); }

    Op op() {
        const uint8_t b = byte();
        if (b >= kExtendedOpTag) {
            return static_cast<Op>(kOpCount + (b - kExtendedOpTag) % kExtendedOpCount);
        }
        return static_cast<Op>(b % kOpCount);
    }

    int32_t intArg() {
        const uint8_t tag = byte();
        if (tag < kIntSpecials.size()) return kIntSpecials[tag];
        if (tag < kSmallIntTag) return 0;
        if (tag < kRawTag) return static_cast<int32_t>(tag) - 0x60;
        return static_cast<int32_t>(raw32());
    }

    float floatArg() {
        const uint8_t tag = byte();
        if (tag < kFloatSpecials.size()) return kFloatSpecials[tag];
        if (tag < kRangeFloatTag) return 3.0f;
        if (tag < kRawTag) {
            // 64 steps strictly between 1 and 5.
            return 1.0f + 4.0f * static_cast<float>(tag - kRangeFloatTag + 1) / 65.0f;
        }
        return std::bit_cast<float>(raw32());
    }

    bool nullBufferArg() { return (byte() & 7) == 7; }

    // Which of the two pointers of the thread-safe calls are null.
    struct Pointers {
        bool nullSettings, nullTables;
    };
    Pointers pointersArg() {
        const uint8_t tag = byte();
        if ((tag & 0x0C) != 0x0C) return {false, false};
        return {(tag & 1) != 0, (tag & 2) != 0};
    }

    uint8_t environmentArg() { return byte(); }

private:
    uint8_t byte() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    uint32_t raw32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(byte()) << (8 * i);
        return value;
    }

    std::span<const uint8_t> bytes_;
    std::size_t at_ = 0;
};

// Writes a session; the inverse of SessionReader.
class SessionWriter {
public:
    SessionWriter &call(Op op) {
        const auto value = static_cast<uint8_t>(op);
        bytes_.push_back(value < kOpCount ? value
                                          : static_cast<uint8_t>(kExtendedOpTag + value - kOpCount));
        return *this;
    }
    SessionWriter &call(Op op, int32_t arg) {
        call(op);
        for (std::size_t i = 0; i < kIntSpecials.size(); ++i) {
            if (kIntSpecials[i] == arg) {
                bytes_.push_back(static_cast<uint8_t>(i));
                return *this;
            }
        }
        if (arg >= -32 && arg <= 31) {
            bytes_.push_back(static_cast<uint8_t>(arg + 0x60));
            return *this;
        }
        return raw(static_cast<uint32_t>(arg));
    }
    SessionWriter &call(Op op, float arg) {
        call(op);
        const uint32_t bits = std::bit_cast<uint32_t>(arg);
        for (std::size_t i = 0; i < kFloatSpecials.size(); ++i) {
            if (std::bit_cast<uint32_t>(kFloatSpecials[i]) == bits) {
                bytes_.push_back(static_cast<uint8_t>(i));
                return *this;
            }
        }
        return raw(bits);
    }
    SessionWriter &fetch(bool nullBuffer = false) {
        call(Op::getCorrectedDataSet);
        bytes_.push_back(nullBuffer ? 7 : 0);
        return *this;
    }
    // gclkgamma_settings_init or gclkgamma_compute with the pointers given.
    SessionWriter &threadSafe(Op op, bool nullSettings = false, bool nullTables = false) {
        call(op);
        const bool anyNull = nullSettings || nullTables;
        bytes_.push_back(static_cast<uint8_t>((anyNull ? 0x0C : 0) | (nullSettings ? 1 : 0) |
                                              (nullTables ? 2 : 0)));
        return *this;
    }
    SessionWriter &environment(uint8_t which) {
        call(Op::environment);
        bytes_.push_back(which);
        return *this;
    }

    const std::vector<uint8_t> &bytes() const { return bytes_; }

private:
    SessionWriter &raw(uint32_t value) {
        bytes_.push_back(kRawTag);
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
        return *this;
    }

    std::vector<uint8_t> bytes_;
};

}  // namespace gclkgamma::fuzz
