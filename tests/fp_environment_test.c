/* The host's floating-point environment against the library.  A host may run
 * with another rounding mode, flush-to-zero, x87 single precision or
 * unmasked exceptions (Delphi and Free Pascal programs unmask invalid
 * operation, divide by zero and overflow).  Under each such environment the
 * library must give what it gives under the default one, must not trap, and
 * must hand the environment back as it found it.
 *
 * For each environment a child process (this program again, or a fork of
 * it) installs the environment, then runs every setting of the table below
 * through all the exported functions, and writes what it observed to a
 * record file.  After every call it checks the control state (the MXCSR
 * control bits and the x87 control word) is unchanged and that no exception
 * flag is pending whose exception the environment has unmasked; a trap ends
 * the child with a line naming the call, and the parent starts another
 * child for the same environment at the next setting.  The parent compares
 * each child's record with that of the child under the default environment
 * and prints a line per differing (environment, setting, function).
 *
 * Built twice: natively against the shared library, and for 32-bit Windows
 * against the DLL with the host's own float code on the x87 (without the
 * project's -msse2 -mfpmath=sse), as hosts built with older compilers are.
 *
 * Usage: fp_environment_test                runs the matrix
 *        fp_environment_test --child N P F  (internal) environment N from
 *                                           position P on, record to file F */
#if !defined(_WIN32)
#define _GNU_SOURCE /* feenableexcept */
#endif
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gclkgamma.h"

#if !defined(__i386__) && !defined(__x86_64__)
#error "this test reads and writes the x87 and SSE control registers"
#endif

#if defined(_WIN32)
#include <float.h>
#include <process.h>
#include <windows.h>
#else
#include <fenv.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

enum { kTableSize = GCLKGAMMA_TABLE_SIZE, kCanaries = 4, kCanary = 0x5A5A5A5A, kTextSize = 128 };

/* ---------------------------------------------------------------------------
 * The x87 and SSE registers.  The exception bits are in the same order in
 * both: invalid, denormal, divide by zero, overflow, underflow, inexact.
 * ------------------------------------------------------------------------- */
enum {
    kInvalid = 0x01,
    kDenormal = 0x02,
    kDivByZero = 0x04,
    kOverflow = 0x08,
    kUnderflow = 0x10,
    kInexact = 0x20,
    kAllExceptions = 0x3F,
    kMxcsrDaz = 0x0040,
    kMxcsrFtz = 0x8000,
    kMxcsrMaskShift = 7,
    kMxcsrRoundShift = 13,
    kX87RoundShift = 10,
    kX87PrecisionMask = 0x0300,
    kX87ErrorSummary = 0x0080
};

static unsigned x87Control(void) {
    unsigned short cw;
    __asm__ volatile("fnstcw %0" : "=m"(cw)::"memory");
    return cw;
}

static void setX87Control(unsigned value) {
    const unsigned short cw = (unsigned short)value;
    __asm__ volatile("fldcw %0" ::"m"(cw) : "memory");
}

static unsigned x87Status(void) {
    unsigned short sw;
    __asm__ volatile("fnstsw %0" : "=m"(sw)::"memory");
    return sw;
}

static unsigned mxcsr(void) {
    unsigned value;
    __asm__ volatile("stmxcsr %0" : "=m"(value)::"memory");
    return value;
}

static void setMxcsr(unsigned value) { __asm__ volatile("ldmxcsr %0" ::"m"(value) : "memory"); }

/* Clears the exception flags of both units, keeping their control bits. */
static void clearFlags(void) {
    __asm__ volatile("fnclex" ::: "memory");
    setMxcsr(mxcsr() & ~(unsigned)kAllExceptions);
}

/* A little exact x87 (or, in the native 64-bit build, SSE) arithmetic of the
 * host's own, run after every call: on the x87 a flag the library left
 * pending with its exception unmasked traps here, at the host's next float
 * instruction, as it would in a real host.  2 * 1.5 and its half are exact
 * in every precision and rounding mode and raise nothing. */
static volatile float probeValue = 1.5f;
float fp_probe(void) __attribute__((noinline));
float fp_probe(void) {
    float x = probeValue;
    x = x * 2.0f;
    x = x * 0.5f;
    probeValue = x;
    return x;
}

/* ---------------------------------------------------------------------------
 * The environments.
 * ------------------------------------------------------------------------- */
enum Rounding { kNearest = 0, kDownward = 1, kUpward = 2, kTowardZero = 3 };

typedef struct {
    const char *name;
    int rounding;      /* the RC field of both units */
    unsigned unmasked; /* exceptions unmasked in both units */
    int ftzDaz;        /* MXCSR flush-to-zero and denormals-are-zero */
    int x87Single;     /* x87 precision control: 24-bit significands */
} Environment;

static const Environment environments[] = {
    {"default", kNearest, 0, 0, 0},
    {"round downward", kDownward, 0, 0, 0},
    {"round upward", kUpward, 0, 0, 0},
    {"round toward zero", kTowardZero, 0, 0, 0},
    {"flush-to-zero and denormals-are-zero", kNearest, 0, 1, 0},
    {"invalid, divide-by-zero and overflow unmasked", kNearest, kInvalid | kDivByZero | kOverflow,
     0, 0},
    {"every exception unmasked", kNearest, kAllExceptions, 0, 0},
    {"x87 single precision, toward zero, every exception unmasked, FTZ and DAZ", kTowardZero,
     kAllExceptions, 1, 1},
};
enum { kEnvironments = sizeof environments / sizeof environments[0] };

/* The words the environment must leave in the two control registers, from
 * those the program started with. */
static void expectedControl(const Environment *env, unsigned startCw, unsigned startMxcsr,
                            unsigned *cw, unsigned *csr) {
    *cw = (startCw & ~(3u << kX87RoundShift) & ~(unsigned)kAllExceptions) |
          ((unsigned)env->rounding << kX87RoundShift) | (kAllExceptions & ~env->unmasked);
    if (env->x87Single) *cw &= ~(unsigned)kX87PrecisionMask;
    *csr = (startMxcsr & ~(unsigned)kAllExceptions & ~(3u << kMxcsrRoundShift) &
            ~((unsigned)kAllExceptions << kMxcsrMaskShift)) |
           ((unsigned)env->rounding << kMxcsrRoundShift) |
           ((kAllExceptions & ~env->unmasked) << kMxcsrMaskShift);
    if (env->ftzDaz) *csr |= kMxcsrFtz | kMxcsrDaz;
}

/* Installs the environment the way hosts do: the C runtime's calls for what
 * they cover, the registers directly for the rest.  Returns 0 if the
 * registers do not read back as expected. */
static int installEnvironment(const Environment *env) {
    const unsigned startCw = x87Control();
    const unsigned startMxcsr = mxcsr();
    unsigned wantCw, wantMxcsr;
    unsigned cw, csr;
    expectedControl(env, startCw, startMxcsr, &wantCw, &wantMxcsr);
    clearFlags();
#if defined(_WIN32)
    {
        static const unsigned rc[] = {_RC_NEAR, _RC_DOWN, _RC_UP, _RC_CHOP};
        unsigned em = _EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW | _EM_UNDERFLOW | _EM_INEXACT;
        unsigned mask = _MCW_RC | _MCW_EM;
        if (env->unmasked & kInvalid) em &= ~(unsigned)_EM_INVALID;
        if (env->unmasked & kDivByZero) em &= ~(unsigned)_EM_ZERODIVIDE;
        if (env->unmasked & kOverflow) em &= ~(unsigned)_EM_OVERFLOW;
        if (env->unmasked & kUnderflow) em &= ~(unsigned)_EM_UNDERFLOW;
        if (env->unmasked & kInexact) em &= ~(unsigned)_EM_INEXACT;
        if (env->x87Single) mask |= _MCW_PC;
        _controlfp(rc[env->rounding] | em | (env->x87Single ? _PC_24 : 0), mask);
    }
#else
    {
        static const int rc[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
        int except = 0;
        if (env->unmasked & kInvalid) except |= FE_INVALID;
        if (env->unmasked & kDivByZero) except |= FE_DIVBYZERO;
        if (env->unmasked & kOverflow) except |= FE_OVERFLOW;
        if (env->unmasked & kUnderflow) except |= FE_UNDERFLOW;
        if (env->unmasked & kInexact) except |= FE_INEXACT;
        if (fesetround(rc[env->rounding]) != 0) return 0;
        if (except != 0 && feenableexcept(except) == -1) return 0;
    }
#endif
    /* The denormal-operand mask, the precision control, FTZ and DAZ have no
     * portable call; the SSE unit is set whole, as the runtime may or may not
     * have set it. */
    setX87Control(wantCw);
    setMxcsr(wantMxcsr);
    cw = x87Control();
    csr = mxcsr();
    if (cw != wantCw || csr != wantMxcsr) {
        fprintf(stderr,
                "FAIL [%s] harness: x87 control 0x%04x and MXCSR 0x%08x, expected 0x%04x and "
                "0x%08x\n",
                env->name, cw, csr, wantCw, wantMxcsr);
        return 0;
    }
    return 1;
}

/* ---------------------------------------------------------------------------
 * The settings.
 * ------------------------------------------------------------------------- */
typedef union {
    float f;
    uint32_t bits;
} Gamma;

typedef struct {
    const char *name;
    int gclk;
    int doubleFre; /* when not 0, doubleFre(doubleFre) after setGCLK(gclk) */
    int frame, refresh;
    Gamma gamma;
    int mergeBit, delta;
} Setting;

#define PANEL_12 130, 0, 60, 960
#define PANEL_16 1024, 0, 60, 3840
#define F(value) {.f = value}
#define BITS(value) {.bits = value}

/* Accepted panels at 12 and 16 bits (where other rounding modes used to
 * move an entry or two), every kind of NaN and the infinities, gammas
 * outside (1, 5) and at its ends, deltas at the int32 limits, and gray
 * levels that are refused.  Every setting is processed, refused or not. */
static const Setting settings[] = {
    {"GCLK 130/60/960 gamma 2.2", PANEL_12, F(2.2f), 0, 0},
    {"doubleFre(1) 1024/60/3840 gamma 2.2", 0, 1, 60, 3840, F(2.2f), 1, 0},
    {"1024/60/3840 gamma 1.8", PANEL_16, F(1.8f), 0, 0},
    {"1024/60/3840 gamma 2.35", PANEL_16, F(2.35f), 2, 0},
    {"1024/60/3840 gamma 2.4", PANEL_16, F(2.4f), 3, 0},
    {"1024/60/3840 gamma 3.0", PANEL_16, F(3.0f), 7, 0},
    {"doubleFre(4) 256/60/1920 gamma 2.8 delta 5", 0, 4, 60, 1920, F(2.8f), 1, 5},
    {"4097/1/1 gamma 3.0 (R = 4096)", 4097, 0, 1, 1, F(3.0f), 1, 0},
    {"130/60/960 gamma just above 1", PANEL_12, BITS(0x3F800001u), 0, 0},
    {"1024/60/3840 gamma just below 5", PANEL_16, BITS(0x409FFFFFu), 0, 0},
    {"130/60/960 quiet NaN", PANEL_12, BITS(0x7FC00000u), 0, 0},
    {"130/60/960 negative quiet NaN", PANEL_12, BITS(0xFFC00000u), 0, 0},
    {"130/60/960 signalling NaN", PANEL_12, BITS(0x7FA00000u), 0, 0},
    {"130/60/960 signalling NaN, payload 1", PANEL_12, BITS(0x7F800001u), 0, 0},
    {"130/60/960 negative signalling NaN", PANEL_12, BITS(0xFFA00000u), 0, 0},
    {"130/60/960 infinity", PANEL_12, BITS(0x7F800000u), 0, 0},
    {"1024/60/3840 negative infinity", PANEL_16, BITS(0xFF800000u), 0, 0},
    {"130/60/960 gamma -2.2", PANEL_12, F(-2.2f), 0, 0},
    {"130/60/960 gamma 0", PANEL_12, F(0.0f), 0, 0},
    {"130/60/960 smallest subnormal gamma", PANEL_12, BITS(0x00000001u), 0, 0},
    {"1024/60/3840 largest subnormal gamma", PANEL_16, BITS(0x007FFFFFu), 0, 0},
    {"130/60/960 negative subnormal gamma", PANEL_12, BITS(0x80000001u), 0, 0},
    {"130/60/960 gamma 1.0", PANEL_12, F(1.0f), 0, 0},
    {"130/60/960 gamma 5.0", PANEL_12, F(5.0f), 0, 0},
    {"1024/60/3840 gamma 10", PANEL_16, F(10.0f), 0, 0},
    {"1024/60/3840 gamma 0.5", PANEL_16, F(0.5f), 1, 0},
    {"130/60/960 largest float gamma", PANEL_12, BITS(0x7F7FFFFFu), 0, 0},
    {"130/60/960 gamma 2.2 delta INT32_MAX", PANEL_12, F(2.2f), 0, INT32_MAX},
    {"130/60/960 gamma 2.2 delta INT32_MIN", PANEL_12, F(2.2f), 0, INT32_MIN},
    {"1024/60/3840 gamma 2.2 delta INT32_MAX - 1", PANEL_16, F(2.2f), 2, INT32_MAX - 1},
    {"1024/60/3840 gamma 2.2 delta INT32_MIN + 1", PANEL_16, F(2.2f), 1, INT32_MIN + 1},
    {"gray level above 65536 (70000/60/960)", 70000, 0, 60, 960, F(2.2f), 0, 0},
    {"gray level below 10 (1/60/60)", 1, 0, 60, 60, F(2.2f), 0, 0},
    {"frame frequency 0", 130, 0, 0, 960, F(2.2f), 0, 0},
    {"product wraps to 0 (65536/1/65536)", 65536, 0, 1, 65536, F(2.2f), 0, 0},
    {"quotient 2^31 (INT32_MAX/1/1)", INT32_MAX, 0, 1, 1, F(2.2f), 0, 0},
    {"negative timing (INT32_MIN/-1/-1)", INT32_MIN, 0, -1, -1, F(3.0f), 0, 0},
    {"gray level 65537 (65538/1/1), NaN gamma", 65538, 0, 1, 1, BITS(0x7FA00000u), 0, 0},
    {"GCLK 130/60/960 gamma 2.2 again", PANEL_12, F(2.2f), 0, 0},
};
enum { kSettings = sizeof settings / sizeof settings[0] };

/* ---------------------------------------------------------------------------
 * What a child observes.  Position 0 is the fresh library, position 1 + i
 * the setting i.
 * ------------------------------------------------------------------------- */
enum { kPositions = 1 + kSettings };

typedef struct {
    int level, bits, flag;
    int fetched[kTableSize + kCanaries];
} FreshObservation;

typedef struct {
    int code, level, bits;
    int flagBeforeProcess, flagAfterProcess, flagAfterFetch, flagAfterNullFetch;
    int fetched[kTableSize + kCanaries];
    int fetchedAgain[kTableSize + kCanaries];
    gclkgamma_settings defaults;
    int computeCode;
    gclkgamma_tables tables;
    int nullComputeCode;
    char text[kTextSize];
} Observation;

/* One position as the child writes it to the record, flushed at once, so
 * that what came before a trap is kept. */
typedef struct {
    int position;
    int stateFailures; /* control or flag faults at the calls of this position */
    FreshObservation fresh;
    Observation setting;
} Entry;

/* A child that traps at position p exits with kTrapExit + p. */
enum { kTrapExit = 100 };
typedef char kPositionsFitTheExitCode[kTrapExit + kPositions <= 255 ? 1 : -1];

/* The call in progress, for the messages and the trap handler. */
static const char *currentEnvironment = "";
static const char *currentSetting = "";
static const char *currentFunction = "";
static int currentPosition = 0;
static int replaying = 0;
static int stateFailures = 0;
static unsigned cwBefore, mxcsrBefore;

static void beforeCall(const char *function) {
    currentFunction = function;
    clearFlags();
    cwBefore = x87Control();
    mxcsrBefore = mxcsr();
}

static void stateFault(void) {
    ++stateFailures;
}

static void afterCall(void) {
    const unsigned cw = x87Control();
    const unsigned sw = x87Status();
    const unsigned csr = mxcsr();
    const unsigned x87Pending = sw & kAllExceptions & ~cw;
    const unsigned ssePending = csr & kAllExceptions & ~(csr >> kMxcsrMaskShift);
    const unsigned control = csr & ~(unsigned)kAllExceptions;
    const unsigned controlBefore = mxcsrBefore & ~(unsigned)kAllExceptions;
    if (!replaying && cw != cwBefore) {
        fprintf(stderr, "FAIL [%s] %s: %s: x87 control word 0x%04x on return, was 0x%04x\n",
                currentEnvironment, currentSetting, currentFunction, cw, cwBefore);
        stateFault();
    }
    if (!replaying && control != controlBefore) {
        fprintf(stderr, "FAIL [%s] %s: %s: MXCSR control bits 0x%08x on return, were 0x%08x\n",
                currentEnvironment, currentSetting, currentFunction, control, controlBefore);
        stateFault();
    }
    if (!replaying && (x87Pending != 0 || ssePending != 0)) {
        fprintf(stderr,
                "FAIL [%s] %s: %s: unmasked exception flags pending on return: x87 0x%02x "
                "(status word 0x%04x), SSE 0x%02x (MXCSR 0x%08x)\n",
                currentEnvironment, currentSetting, currentFunction, x87Pending, sw, ssePending,
                csr);
        stateFault();
    }
    /* The host's own float code, which on the x87 would trap on such a
     * flag; it was reported above, and the calls go on. */
    if (x87Pending == 0) fp_probe();
    currentFunction = "the host between calls";
}

#define CALL(function, statement) \
    do {                          \
        beforeCall(function);     \
        statement;                \
        afterCall();              \
    } while (0)

/* Passes the gamma by its bits.  cdecl on 32-bit x86 passes a float argument
 * as its 32-bit pattern on the stack; handing over the word keeps a
 * signalling NaN off the host's x87 stack, where loading it would quiet it
 * and raise invalid operation in the host. */
static void setGammaBits(uint32_t bits) {
#if defined(__i386__)
    /* Through a volatile pointer, so that the compiler calls the word
     * version it is told to and does not see the declaration behind it. */
    void (*volatile function)(void) = (void (*)(void))setGammaValue;
    ((void (*)(uint32_t))function)(bits);
#else
    float gamma;
    memcpy(&gamma, &bits, sizeof gamma);
    setGammaValue(gamma);
#endif
}

static void fill(int *buffer, int count, int value) {
    int i;
    for (i = 0; i < count; ++i) buffer[i] = value;
}

static void observeFresh(FreshObservation *o) {
    currentPosition = 0;
    currentSetting = "fresh library";
    CALL("getRealGrayLevel", o->level = getRealGrayLevel());
    CALL("getGrayLevelBit", o->bits = getGrayLevelBit());
    CALL("isGammaCorrectionOverFlag", o->flag = isGammaCorrectionOverFlag());
    fill(o->fetched, kTableSize + kCanaries, kCanary);
    CALL("getCorrectedDataSet", getCorrectedDataSet(o->fetched));
}

/* The gclkgamma_settings for a setting: doubleFre's multiples as counts. */
static void settingsOf(const Setting *s, gclkgamma_settings *in) {
    switch (s->doubleFre) {
    case 1: in->gclk = 1024; break;
    case 4: in->gclk = 256; break;
    default: in->gclk = s->gclk; break;
    }
    in->frame_fre = s->frame;
    in->refresh_fre = s->refresh;
    memcpy(&in->gamma, &s->gamma.bits, sizeof in->gamma);
    in->merge_bit = s->mergeBit;
    in->delta = s->delta;
}

/* The host's sequence, and the thread-safe interface on the same settings.
 * process() runs whatever get_ErrorInfo() said. */
static void observe(int index, Observation *o) {
    const Setting *s = &settings[index];
    gclkgamma_settings in;
    const char *text = "";
    currentPosition = 1 + index;
    currentSetting = s->name;
    memset(o, 0, sizeof *o);
    CALL("setGCLK", setGCLK(s->gclk));
    /* 3 is no multiple: the count stays; a real multiple replaces it. */
    CALL("doubleFre", doubleFre(s->doubleFre != 0 ? s->doubleFre : 3));
    CALL("setFrameFre", setFrameFre(s->frame));
    CALL("setRefreshFre", setRefreshFre(s->refresh));
    CALL("setGammaValue", setGammaBits(s->gamma.bits));
    CALL("set_GammaModel", set_GammaModel(2));
    CALL("set_MergeBit", set_MergeBit(s->mergeBit));
    CALL("setGammaDelta", setGammaDelta(s->delta));
    CALL("reserve", reserve(0));
    CALL("get_ErrorInfo", o->code = get_ErrorInfo());
    CALL("getRealGrayLevel", o->level = getRealGrayLevel());
    CALL("getGrayLevelBit", o->bits = getGrayLevelBit());
    CALL("isGammaCorrectionOverFlag", o->flagBeforeProcess = isGammaCorrectionOverFlag());
    CALL("process", process());
    CALL("isGammaCorrectionOverFlag", o->flagAfterProcess = isGammaCorrectionOverFlag());
    fill(o->fetched, kTableSize + kCanaries, kCanary);
    CALL("getCorrectedDataSet", getCorrectedDataSet(o->fetched));
    CALL("isGammaCorrectionOverFlag", o->flagAfterFetch = isGammaCorrectionOverFlag());
    fill(o->fetchedAgain, kTableSize + kCanaries, -kCanary);
    CALL("getCorrectedDataSet", getCorrectedDataSet(o->fetchedAgain));
    CALL("getCorrectedDataSet", getCorrectedDataSet(NULL));
    CALL("isGammaCorrectionOverFlag", o->flagAfterNullFetch = isGammaCorrectionOverFlag());

    CALL("gclkgamma_settings_init", gclkgamma_settings_init(&o->defaults));
    memset(&in, 0, sizeof in);
    CALL("gclkgamma_settings_init", gclkgamma_settings_init(&in));
    settingsOf(s, &in);
    memset(&o->tables, 0x5A, sizeof o->tables);
    CALL("gclkgamma_compute", o->computeCode = gclkgamma_compute(&in, &o->tables));
    CALL("gclkgamma_compute", o->nullComputeCode = gclkgamma_compute(NULL, &o->tables));
    CALL("gclkgamma_error_text", text = gclkgamma_error_text(o->computeCode));
    strncpy(o->text, text != NULL ? text : "(null)", kTextSize - 1);
}

#if defined(_WIN32)
static LONG WINAPI reportTrap(EXCEPTION_POINTERS *info) {
    _fpreset();
    fprintf(stderr, "FAIL [%s] %s: %s: trapped (exception 0x%08lx)\n", currentEnvironment,
            currentSetting, currentFunction, (unsigned long)info->ExceptionRecord->ExceptionCode);
    fflush(stderr);
    ExitProcess((UINT)(kTrapExit + currentPosition));
    return EXCEPTION_EXECUTE_HANDLER;
}
#else
static void writeText(const char *text) {
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t n = write(2, text, left);
        if (n <= 0) return;
        text += n;
        left -= (size_t)n;
    }
}

static void reportTrap(int signal, siginfo_t *info, void *context) {
    static const char *const kinds[] = {"", "integer divide", "integer overflow",
                                        "divide-by-zero", "overflow", "underflow",
                                        "inexact", "invalid operation", "subscript"};
    const int code = info->si_code;
    (void)signal;
    (void)context;
    writeText("FAIL [");
    writeText(currentEnvironment);
    writeText("] ");
    writeText(currentSetting);
    writeText(": ");
    writeText(currentFunction);
    writeText(": trapped (SIGFPE, ");
    writeText(code >= 1 && code <= 8 ? kinds[code] : "unknown kind");
    writeText(")\n");
    _exit(kTrapExit + currentPosition);
}
#endif

/* The child: environment `index` from position `start` on, each position's
 * entry appended to `path`.  The positions before `start` (past a trap of
 * an earlier child) are replayed under the default environment without
 * checks, so that the library's state at `start` is the one the default
 * environment's child had there. */
static int runChild(int index, int start, const char *path) {
    const Environment *env = &environments[index];
    static Entry entry;
    static Observation scratch;
    FILE *record;
    int p;

    currentEnvironment = env->name;
#if defined(_WIN32)
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(reportTrap);
    /* The C runtime takes the null device for a character device and would
     * write each trace line on its own, which under Wine costs a round trip
     * to its server per line. */
    if (freopen("NUL", "w", stdout) == NULL || setvbuf(stdout, NULL, _IOFBF, 1 << 16) != 0) {
        return 2;
    }
#else
    {
        struct sigaction action;
        memset(&action, 0, sizeof action);
        action.sa_sigaction = reportTrap;
        action.sa_flags = SA_SIGINFO;
        sigaction(SIGFPE, &action, NULL);
    }
    if (freopen("/dev/null", "w", stdout) == NULL) return 2;
#endif
    /* Opened before the environment changes, so that the runtime's own work
     * for it happens under the default one. */
    record = fopen(path, "wb");
    if (record == NULL) return 2;

    replaying = 1;
    if (start > 0) observeFresh(&entry.fresh);
    for (p = 1; p < start; ++p) observe(p - 1, &scratch);
    replaying = 0;
    stateFailures = 0;

    if (!installEnvironment(env)) return 3;
    for (p = start; p < kPositions; ++p) {
        memset(&entry, 0, sizeof entry);
        if (p == 0) {
            observeFresh(&entry.fresh);
        } else {
            observe(p - 1, &entry.setting);
        }
        entry.position = p;
        entry.stateFailures = stateFailures;
        stateFailures = 0;
        if (fwrite(&entry, sizeof entry, 1, record) != 1 || fflush(record) != 0) return 2;
    }
    if (fclose(record) != 0) return 2;
    /* The trace of process() goes to the null device through stdout. */
    fflush(stdout);
    return 0;
}

/* ---------------------------------------------------------------------------
 * The parent.
 * ------------------------------------------------------------------------- */
typedef struct {
    int seen[kPositions]; /* 1 observed, -1 trapped there, 0 not reached */
    int stateFailures;
    FreshObservation fresh;
    Observation observations[kSettings];
} Record;

#if defined(_WIN32)
static char selfPath[1024];
#endif
static int failures = 0;

/* Runs a child; returns its exit status, -1 if it could not be run, or the
 * signal number + 1000 if a signal ended it. */
static long spawnChild(int index, int start, const char *path) {
    char number[16], from[16];
    snprintf(number, sizeof number, "%d", index);
    snprintf(from, sizeof from, "%d", start);
    fflush(stdout);
    fflush(stderr);
#if defined(_WIN32)
    {
        char quoted[sizeof selfPath + 2];
        char quotedPath[1024];
        const char *args[6];
        snprintf(quoted, sizeof quoted, "\"%s\"", selfPath);
        snprintf(quotedPath, sizeof quotedPath, "\"%s\"", path);
        args[0] = quoted;
        args[1] = "--child";
        args[2] = number;
        args[3] = from;
        args[4] = quotedPath;
        args[5] = NULL;
        return (long)_spawnv(_P_WAIT, selfPath, args);
    }
#else
    {
        int status;
        const pid_t pid = fork();
        if (pid < 0) {
            perror("fork");
            return -1;
        }
        if (pid == 0) _exit(runChild(index, start, path));
        if (waitpid(pid, &status, 0) != pid) {
            perror("waitpid");
            return -1;
        }
        if (WIFSIGNALED(status)) return 1000 + WTERMSIG(status);
        return WEXITSTATUS(status);
    }
#endif
}

/* Adds the entries of a child's record file to `r`; returns the position
 * after the last one. */
static int readEntries(const char *path, Record *r) {
    static Entry entry;
    int next = -1;
    FILE *f = fopen(path, "rb");
    if (f == NULL) return next;
    while (fread(&entry, sizeof entry, 1, f) == 1) {
        if (entry.position < 0 || entry.position >= kPositions) break;
        r->seen[entry.position] = 1;
        r->stateFailures += entry.stateFailures;
        if (entry.position == 0) {
            r->fresh = entry.fresh;
        } else {
            r->observations[entry.position - 1] = entry.setting;
        }
        next = entry.position + 1;
    }
    fclose(f);
    return next;
}

/* Runs environment `index` over every position, a new child past each trap;
 * returns the number of traps, or -1 if a child failed otherwise. */
static int runEnvironment(int index, long pid, Record *r) {
    const char *name = environments[index].name;
    char path[64];
    int start = 0, traps = 0;
    memset(r, 0, sizeof *r);
    snprintf(path, sizeof path, "fp_environment_%ld_%d.bin", pid, index);
    while (start < kPositions) {
        const long status = spawnChild(index, start, path);
        const int next = readEntries(path, r);
        remove(path);
        if (status == 0 && next == kPositions) break;
        if (status >= kTrapExit + start && status < kTrapExit + kPositions) {
            /* The line naming the call came from the child. */
            const int at = (int)(status - kTrapExit);
            r->seen[at] = -1;
            ++traps;
            start = at + 1;
            continue;
        }
        if (status >= 1000) {
            fprintf(stderr, "FAIL [%s]: a child was killed by signal %ld\n", name, status - 1000);
        } else {
            fprintf(stderr, "FAIL [%s]: a child ended with status 0x%lx after position %d\n",
                    name, (unsigned long)status, next);
        }
        return -1;
    }
    return traps;
}

static void differs(const char *env, const char *setting, const char *function,
                    const char *what) {
    fprintf(stderr, "FAIL [%s] %s: %s: %s\n", env, setting, function, what);
    ++failures;
}

static void compareInt(const char *env, const char *setting, const char *function,
                       const char *what, int got, int want) {
    char text[160];
    if (got == want) return;
    snprintf(text, sizeof text, "%s %d, the default environment gives %d", what, got, want);
    differs(env, setting, function, text);
}

static void compareTable(const char *env, const char *setting, const char *function,
                         const char *what, const int *got, const int *want, int count) {
    char text[200];
    int i, first = -1, n = 0;
    for (i = 0; i < count; ++i) {
        if (got[i] != want[i]) {
            if (first < 0) first = i;
            ++n;
        }
    }
    if (n == 0) return;
    snprintf(text, sizeof text,
             "%s: %d entries differ, the first at %d: %d, the default environment gives %d", what,
             n, first, got[first], want[first]);
    differs(env, setting, function, text);
}

static void compareFresh(const char *env, const FreshObservation *got,
                         const FreshObservation *want) {
    const char *s = "fresh library";
    compareInt(env, s, "getRealGrayLevel", "real gray level", got->level, want->level);
    compareInt(env, s, "getGrayLevelBit", "bit depth", got->bits, want->bits);
    compareInt(env, s, "isGammaCorrectionOverFlag", "flag", got->flag, want->flag);
    compareTable(env, s, "getCorrectedDataSet", "buffer", got->fetched, want->fetched,
                 kTableSize + kCanaries);
}

static void compareObservations(const char *env, const char *setting, const Observation *got,
                                const Observation *want) {
    const int n = kTableSize + kCanaries;
    compareInt(env, setting, "get_ErrorInfo", "code", got->code, want->code);
    compareInt(env, setting, "getRealGrayLevel", "real gray level", got->level, want->level);
    compareInt(env, setting, "getGrayLevelBit", "bit depth", got->bits, want->bits);
    compareInt(env, setting, "isGammaCorrectionOverFlag", "flag before process()",
               got->flagBeforeProcess, want->flagBeforeProcess);
    compareInt(env, setting, "isGammaCorrectionOverFlag", "flag after process()",
               got->flagAfterProcess, want->flagAfterProcess);
    compareInt(env, setting, "isGammaCorrectionOverFlag", "flag after the fetch",
               got->flagAfterFetch, want->flagAfterFetch);
    compareInt(env, setting, "isGammaCorrectionOverFlag", "flag after the null fetch",
               got->flagAfterNullFetch, want->flagAfterNullFetch);
    compareTable(env, setting, "process/getCorrectedDataSet", "fetched table", got->fetched,
                 want->fetched, n);
    compareTable(env, setting, "process/getCorrectedDataSet", "fetched again",
                 got->fetchedAgain, want->fetchedAgain, n);
    if (memcmp(&got->defaults, &want->defaults, sizeof got->defaults) != 0) {
        differs(env, setting, "gclkgamma_settings_init", "other defaults");
    }
    compareInt(env, setting, "gclkgamma_compute", "code", got->computeCode, want->computeCode);
    compareInt(env, setting, "gclkgamma_compute", "real gray level",
               got->tables.real_gray_level, want->tables.real_gray_level);
    compareInt(env, setting, "gclkgamma_compute", "bit depth", got->tables.gray_level_bit,
               want->tables.gray_level_bit);
    compareTable(env, setting, "gclkgamma_compute", "standard", got->tables.standard,
                 want->tables.standard, kTableSize);
    compareTable(env, setting, "gclkgamma_compute", "optimized", got->tables.optimized,
                 want->tables.optimized, kTableSize);
    compareTable(env, setting, "gclkgamma_compute", "cutoff", got->tables.cutoff,
                 want->tables.cutoff, kTableSize);
    compareTable(env, setting, "gclkgamma_compute", "result", got->tables.result,
                 want->tables.result, kTableSize);
    compareInt(env, setting, "gclkgamma_compute", "code for a null pointer",
               got->nullComputeCode, want->nullComputeCode);
    if (strcmp(got->text, want->text) != 0) {
        differs(env, setting, "gclkgamma_error_text", "another text");
    }
}

/* What the default environment must give, so that the comparison stands on
 * something: the defaults when fresh, the flag's rhythm, the thread-safe
 * interface agreeing with the fifteen functions, gammas outside (1, 5) and
 * NaNs refused, the example panel accepted. */
static void checkReference(const Record *r) {
    const char *env = environments[0].name;
    int i;
    if (r->fresh.level != 0 || r->fresh.bits != 0 || r->fresh.flag != 0 ||
        r->fresh.fetched[0] != kCanary) {
        differs(env, "fresh library", "getters", "not the defaults");
    }
    for (i = 0; i < kSettings; ++i) {
        const Observation *o = &r->observations[i];
        const char *name = settings[i].name;
        /* Compared here, in the parent, under the default environment. */
        const float gamma = settings[i].gamma.f;
        if (o->flagBeforeProcess != 0 || o->flagAfterProcess != 1 || o->flagAfterFetch != 0 ||
            o->flagAfterNullFetch != 0) {
            differs(env, name, "isGammaCorrectionOverFlag",
                    "not down, up after process(), down after each fetch");
        }
        if (!(gamma > 1.0f && gamma < 5.0f) && o->code != GCLKGAMMA_ERR_GAMMA) {
            differs(env, name, "get_ErrorInfo", "a gamma outside (1, 5) not refused");
        }
        if (o->computeCode != o->code || o->tables.real_gray_level != o->level ||
            o->tables.gray_level_bit != o->bits) {
            differs(env, name, "gclkgamma_compute", "not what get_ErrorInfo derived");
        }
        if (o->code == GCLKGAMMA_OK &&
            memcmp(o->tables.result, o->fetched, sizeof o->tables.result) != 0) {
            differs(env, name, "gclkgamma_compute", "another result table than process()");
        }
        if (o->nullComputeCode != GCLKGAMMA_ERR_NULL) {
            differs(env, name, "gclkgamma_compute", "a null pointer not refused");
        }
    }
    compareInt(env, settings[0].name, "get_ErrorInfo", "code", r->observations[0].code,
               GCLKGAMMA_OK);
    compareInt(env, settings[0].name, "getRealGrayLevel", "real gray level",
               r->observations[0].level, 2079);
}

int main(int argc, char **argv) {
    static Record reference, record;
    int i, p, traps = 0, broken = 0;
    long pid;

    if (argc == 5 && strcmp(argv[1], "--child") == 0) {
        const int index = atoi(argv[2]);
        const int start = atoi(argv[3]);
        if (index < 0 || index >= kEnvironments || start < 0 || start >= kPositions) return 2;
        return runChild(index, start, argv[4]);
    }
    if (argc != 1) {
        fprintf(stderr, "usage: %s\n", argv[0]);
        return 2;
    }
#if defined(_WIN32)
    if (GetModuleFileNameA(NULL, selfPath, sizeof selfPath) == 0) return 2;
    pid = (long)_getpid();
#else
    pid = (long)getpid();
#endif

    for (i = 0; i < kEnvironments; ++i) {
        const char *env = environments[i].name;
        Record *r = i == 0 ? &reference : &record;
        const int trapped = runEnvironment(i, pid, r);
        if (trapped < 0) {
            ++broken;
            ++failures;
            if (i == 0) {
                fprintf(stderr, "FAIL: no record of the default environment; nothing compared\n");
                return 1;
            }
            continue;
        }
        traps += trapped;
        failures += trapped + r->stateFailures;
        if (i == 0) {
            if (trapped != 0) {
                fprintf(stderr, "FAIL: the default environment trapped; nothing compared\n");
                return 1;
            }
            checkReference(r);
            continue;
        }
        if (r->seen[0] == 1) compareFresh(env, &r->fresh, &reference.fresh);
        for (p = 1; p < kPositions; ++p) {
            if (r->seen[p] != 1) continue;
            compareObservations(env, settings[p - 1].name, &r->observations[p - 1],
                                &reference.observations[p - 1]);
        }
    }
    printf("fp environments: %d environments x %d settings, %d traps, %d environments broken "
           "off, %d failures\n",
           kEnvironments, kSettings, traps, broken, failures);
    return failures == 0 ? 0 : 1;
}
