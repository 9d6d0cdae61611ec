// The library computes under its own floating-point environment, whatever
// the host's: round to nearest, every exception masked, no flush-to-zero or
// denormals-are-zero, and on 32-bit x86 the x87 unit at the precision its C
// runtime's pow is written for.  A host may run with traps unmasked (every
// Delphi and Free Pascal program does), another rounding mode or FTZ/DAZ;
// its tables must be the same and it must not be killed inside the library.
//
// Every exported entry point (and the Python module's native calls, on every
// thread they use) holds a FloatEnvGuard for the length of the call.  On
// construction it saves the calling thread's control and status state and
// installs the library's; on destruction it restores the caller's control
// state exactly, and the caller's status flags as they were, less any whose
// exception the caller has unmasked (such a flag would trap at the caller's
// next instruction).  What the library itself raised is discarded.
//
// The constructor and destructor are out of line on purpose: a call the
// compiler cannot see into keeps the floating-point work of the guarded
// body from being scheduled across them.
#pragma once

#include <cstdint>

#if !(defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64))
#include <cfenv>
#endif

namespace gclkgamma {

class FloatEnvGuard {
public:
    FloatEnvGuard() noexcept;
    ~FloatEnvGuard();

    FloatEnvGuard(const FloatEnvGuard &) = delete;
    FloatEnvGuard &operator=(const FloatEnvGuard &) = delete;

private:
#if defined(__i386__) || defined(__x86_64__) || defined(_M_IX86) || defined(_M_X64)
    uint32_t mxcsr_ = 0;
#if defined(__i386__) || defined(_M_IX86)
    uint16_t x87Control_ = 0;
    uint16_t x87Status_ = 0;
#endif
#else
    std::fenv_t env_{};
#endif
};

// Runs `body` under the library's floating-point environment and returns
// what it returns.
template <typename F>
decltype(auto) withLibraryFloatEnv(F &&body) {
    const FloatEnvGuard guard;
    return body();
}

}  // namespace gclkgamma
