// The floating-point guard: inside it the library's environment, afterwards
// the caller's control state exactly, its masked flags kept and nothing
// pending that the caller would trap on.
#include "float_env/float_env_guard.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#if defined(__i386__) || defined(__x86_64__)
#include <xmmintrin.h>

namespace {

constexpr uint32_t kFlags = 0x003F;
constexpr uint32_t kInvalid = 0x0001, kDivideByZero = 0x0004, kOverflow = 0x0008,
                   kInexact = 0x0020;
constexpr uint32_t kDaz = 0x0040, kFtz = 0x8000;
constexpr uint32_t kAllMasked = 0x1F80;
constexpr uint32_t kRoundUp = 0x4000, kRoundDown = 0x2000, kRoundToZero = 0x6000;

// What a host might run with: MXCSR control bits, no flags set.
struct CallerState {
    const char *name;
    uint32_t mxcsr;
};

constexpr CallerState kCallerStates[] = {
    {"default", kAllMasked},
    {"round up", kAllMasked | kRoundUp},
    {"round down", kAllMasked | kRoundDown},
    {"round toward zero", kAllMasked | kRoundToZero},
    {"FTZ and DAZ", kAllMasked | kFtz | kDaz},
    // Delphi's and Free Pascal's default: invalid, divide by zero and
    // overflow unmasked.
    {"Pascal traps", kAllMasked & ~((kInvalid | kDivideByZero | kOverflow) << 7)},
    {"every trap, toward zero, FTZ", kFtz | kDaz | kRoundToZero},
};

// Work that raises invalid, divide-by-zero, overflow and inexact, with
// operands the compiler cannot fold.
double raiseEverything() {
    volatile double zero = 0.0, one = 1.0, huge = 1e308;
    volatile double sink = zero / zero;
    sink = one / zero;
    sink = huge * huge;
    sink = one / 3.0;
    return sink;
}

class FloatEnvGuardTest : public ::testing::TestWithParam<CallerState> {
protected:
    void SetUp() override { saved_ = _mm_getcsr(); }
    void TearDown() override { _mm_setcsr(saved_); }

private:
    uint32_t saved_ = 0;
};

TEST_P(FloatEnvGuardTest, InstallsTheLibrarysAndGivesTheCallersBack) {
    const CallerState caller = GetParam();
    _mm_setcsr(caller.mxcsr);
    uint32_t inside = 0;
    {
        const gclkgamma::FloatEnvGuard guard;
        inside = _mm_getcsr();
        raiseEverything();  // must not trap, whatever the caller unmasked
    }
    const uint32_t after = _mm_getcsr();
    _mm_setcsr(kAllMasked);
    EXPECT_EQ(inside, kAllMasked) << caller.name;
    // The caller's control bits exactly, and none of the library's flags.
    EXPECT_EQ(after, caller.mxcsr) << caller.name;
}

INSTANTIATE_TEST_SUITE_P(CallerStates, FloatEnvGuardTest, ::testing::ValuesIn(kCallerStates),
                         [](const ::testing::TestParamInfo<CallerState> &info) {
                             std::string name;
                             for (const char *c = info.param.name; *c != '\0'; ++c) {
                                 if (std::isalnum(static_cast<unsigned char>(*c))) {
                                     name += *c;
                                 }
                             }
                             return name;
                         });

TEST(FloatEnvGuard, KeepsTheCallersMaskedFlagsAndDropsUnmaskedOnes) {
    const uint32_t saved = _mm_getcsr();
    // Inexact masked and set, invalid unmasked and (by hand) set: the first
    // stays, the second would count as pending and goes.
    const uint32_t caller = (kAllMasked & ~(kInvalid << 7)) | kInexact | kInvalid;
    _mm_setcsr(caller);
    { const gclkgamma::FloatEnvGuard guard; }
    const uint32_t after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after, caller & ~kInvalid);
}

TEST(FloatEnvGuard, NestsAsTheExportsMayCallEachOther) {
    const uint32_t saved = _mm_getcsr();
    _mm_setcsr(kAllMasked | kRoundDown | kFtz);
    {
        const gclkgamma::FloatEnvGuard outer;
        {
            const gclkgamma::FloatEnvGuard inner;
            raiseEverything();
        }
        EXPECT_EQ(_mm_getcsr() & ~kFlags, kAllMasked);
    }
    const uint32_t after = _mm_getcsr();
    _mm_setcsr(saved);
    EXPECT_EQ(after, kAllMasked | kRoundDown | kFtz);
}

#if defined(__i386__)
uint16_t x87Control() {
    uint16_t cw;
    __asm__ __volatile__("fnstcw %0" : "=m"(cw));
    return cw;
}

uint16_t x87Status() {
    uint16_t sw;
    __asm__ __volatile__("fnstsw %0" : "=m"(sw));
    return sw;
}

void setX87Control(uint16_t cw) {
    __asm__ __volatile__("fnclex\n\tfldcw %0" : : "m"(cw));
}

// x87 work that raises invalid and divide by zero.
void raiseOnX87() {
    volatile long double zero = 0.0L, one = 1.0L;
    volatile long double sink = zero / zero;
    sink = one / zero;
    (void)sink;
}

TEST(FloatEnvGuard, GivesTheX87ItsFullPrecisionAndTheCallersControlWordBack) {
    const uint16_t saved = x87Control();
    // Single precision, rounding toward zero, invalid/divide/overflow
    // unmasked: the state a graphics runtime and a Pascal host make together.
    const uint16_t caller = 0x0C72;
    setX87Control(caller);
    uint16_t inside = 0;
    {
        const gclkgamma::FloatEnvGuard guard;
        inside = x87Control();
        raiseOnX87();
    }
    const uint16_t after = x87Control();
    const uint16_t status = x87Status();
    setX87Control(saved);
    EXPECT_EQ(inside, 0x037F);
    EXPECT_EQ(after, caller);
    // No unmasked flag pending, so nothing traps at the caller's next x87
    // instruction, and no error summary.
    EXPECT_EQ(status & ~caller & 0x3F, 0);
    EXPECT_EQ(status & 0x0080, 0);
}

TEST(FloatEnvGuard, GivesTheCallersMaskedX87FlagsBack) {
    const uint16_t saved = x87Control();
    // Everything masked but invalid; a divide by zero raised before the call
    // is the caller's and stays, the library's invalid does not.
    const uint16_t caller = 0x037E;
    setX87Control(caller);
    volatile long double zero = 0.0L, one = 1.0L;
    volatile long double sink = one / zero;
    (void)sink;
    {
        const gclkgamma::FloatEnvGuard guard;
        raiseOnX87();
    }
    const uint16_t after = x87Control();
    const uint16_t status = x87Status();
    setX87Control(saved);
    EXPECT_EQ(after, caller);
    EXPECT_EQ(status & 0x3F, 0x04);
    EXPECT_EQ(status & 0x0080, 0);
}
#endif

}  // namespace

#else

TEST(FloatEnvGuard, InstallsTheDefaultEnvironment) {
    GTEST_SKIP() << "the guard's x86 registers are checked on x86; elsewhere it is <cfenv>'s";
}

#endif
