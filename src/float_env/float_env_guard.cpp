#include "float_env/float_env_guard.h"

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace gclkgamma {

#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)

namespace {

// MXCSR: the six exception flags in bits 0-5, denormals-are-zero in bit 6,
// the six masks in bits 7-12, the rounding control in bits 13-14 and
// flush-to-zero in bit 15.  The library's: every exception masked, round to
// nearest, neither FTZ nor DAZ, no flag set.
constexpr uint32_t kMxcsrFlags = 0x003F;
constexpr uint32_t kLibraryMxcsr = 0x1F80;

// The caller's flags that may stay set: those whose exception it masks.
constexpr uint32_t keptMxcsr(uint32_t caller) noexcept {
    const uint32_t masked = (caller >> 7) & kMxcsrFlags;
    return (caller & ~kMxcsrFlags) | (caller & masked);
}

}  // namespace

#if defined(__i386__) || defined(_M_IX86)
#if !defined(__GNUC__)
#error "the x87 part of the floating-point guard is written for GCC and Clang"
#endif

namespace {

// The x87 environment as FNSTENV stores it in 32-bit protected mode.
struct X87Environment {
    uint16_t control, reserved0;
    uint16_t status, reserved1;
    uint16_t tags, reserved2;
    uint32_t instructionOffset;
    uint16_t codeSelector, opcode;
    uint32_t operandOffset;
    uint16_t operandSelector, reserved3;
};

// The library's x87 control word: every exception masked, round to nearest,
// 64-bit significands, as the C runtime sets it at start-up and as its
// long-double pow is written for.
constexpr uint16_t kLibraryX87Control = 0x037F;

// Status word: exception flags in bits 0-5 (stack fault in 6 goes with the
// invalid-operation flag in 0), the error summary in 7 and busy in 15, the
// condition codes in 8-10 and 14, the stack top in 11-13.
constexpr uint16_t kX87Flags = 0x003F;
constexpr uint16_t kX87StackFault = 0x0040;
constexpr uint16_t kX87Summary = 0x8080;
constexpr uint16_t kX87Top = 0x3800;

// The caller's status with only the flags it masks, so that nothing traps
// at its next x87 instruction; the stack top is the current one.
constexpr uint16_t keptX87Status(uint16_t callerStatus, uint16_t callerControl,
                                 uint16_t currentStatus) noexcept {
    const uint16_t masked = callerControl & kX87Flags;
    uint16_t status = callerStatus & static_cast<uint16_t>(~(kX87Flags | kX87Summary | kX87Top));
    status |= callerStatus & masked;
    if ((status & 0x0001) == 0) {
        status &= static_cast<uint16_t>(~kX87StackFault);
    }
    status |= currentStatus & kX87Top;
    return status;
}

inline X87Environment storeX87Environment() noexcept {
    X87Environment environment;
    __asm__ __volatile__("fnstenv %0" : "=m"(environment) : : "memory");
    return environment;
}

}  // namespace
#endif

FloatEnvGuard::FloatEnvGuard() noexcept : mxcsr_(_mm_getcsr()) {
    _mm_setcsr(kLibraryMxcsr);
#if defined(__i386__) || defined(_M_IX86)
    // The no-wait forms, so that a flag the caller left pending cannot trap
    // before FNCLEX clears it.
    __asm__ __volatile__("fnstcw %0\n\tfnstsw %1" : "=m"(x87Control_), "=m"(x87Status_) : : "memory");
    const uint16_t control = kLibraryX87Control;
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(control) : "memory");
#endif
}

FloatEnvGuard::~FloatEnvGuard() {
#if defined(__i386__) || defined(_M_IX86)
    if ((x87Status_ & x87Control_ & kX87Flags) == 0) {
        // The usual case, no flag of the caller's to give back: two cheap
        // instructions instead of a whole environment.
        __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(x87Control_) : "memory");
    } else {
        // FNSTENV masks every exception until FLDENV loads the caller's
        // control word, with its masked flags and the current stack top.
        X87Environment environment = storeX87Environment();
        environment.control = x87Control_;
        environment.status = keptX87Status(x87Status_, x87Control_, environment.status);
        __asm__ __volatile__("fldenv %0" : : "m"(environment) : "memory");
    }
#endif
    _mm_setcsr(keptMxcsr(mxcsr_));
}

#else

// Elsewhere the C library's environment functions do the same: the default
// environment is round to nearest with every trap off.
FloatEnvGuard::FloatEnvGuard() noexcept {
    std::fegetenv(&env_);
    std::fesetenv(FE_DFL_ENV);
}

FloatEnvGuard::~FloatEnvGuard() {
    std::fesetenv(&env_);
}

#endif

}  // namespace gclkgamma
