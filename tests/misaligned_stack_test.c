/* Hosts built with other compilers keep the stack only 4-byte aligned on
 * 32-bit x86, while the library's SSE2 code keeps 16-byte values on the
 * stack.  This host calls every exported function with the stack pointer at
 * 4, 8 and 12 bytes past a 16-byte boundary, runs whole sessions that way,
 * and checks that they give the same results as calls from an aligned
 * stack. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "gclkgamma.h"

#include "c_check.h"

#if !defined(__i386__)
#error "this test calls through an i386 trampoline"
#endif

typedef void (*AnyFunction)(void);

/* call_misaligned(f, arg, skew): calls the cdecl function f with the single
 * 32-bit argument word `arg` (ignored by functions without arguments) and
 * the stack pointer `skew` bytes below a 16-byte boundary at the call
 * instruction; returns EAX.  stack_at_call receives that stack pointer. */
uint32_t call_misaligned(AnyFunction f, uint32_t arg, uint32_t skew) __asm__("call_misaligned");
volatile uint32_t stack_at_call __asm__("stack_at_call");

__asm__(
    ".text\n"
    ".globl call_misaligned\n"
    "call_misaligned:\n"
    "    pushl %ebp\n"
    "    movl  %esp, %ebp\n"
    "    andl  $-16, %esp\n"
    "    subl  $16, %esp\n"
    "    subl  16(%ebp), %esp\n"
    "    movl  12(%ebp), %eax\n"
    "    movl  %eax, (%esp)\n"
    "    movl  %esp, stack_at_call\n"
    "    call  *8(%ebp)\n"
    "    movl  %ebp, %esp\n"
    "    popl  %ebp\n"
    "    ret\n");

static uint32_t skew;

static uint32_t call(AnyFunction f, uint32_t arg) {
    const uint32_t result = call_misaligned(f, arg, skew);
    if ((stack_at_call + skew) % 16 != 0 || stack_at_call % 16 == 0) {
        fprintf(stderr, "harness: stack at 0x%08x for skew %u\n", (unsigned)stack_at_call,
                (unsigned)skew);
        ++failures;
    }
    return result;
}

static uint32_t word(int value) { return (uint32_t)value; }

static uint32_t floatWord(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

typedef struct {
    int gclk, frame, refresh;
    float gamma;
    int mergeBit, delta;
} Session;

typedef struct {
    int code, realGrayLevel, bits, flagAfterProcess, flagAfterFetch;
    int table[GCLKGAMMA_TABLE_SIZE];
} Outcome;

/* The session through the trampoline. */
static void runSkewed(const Session *s, Outcome *out) {
    call((AnyFunction)setGCLK, word(s->gclk));
    call((AnyFunction)setFrameFre, word(s->frame));
    call((AnyFunction)setRefreshFre, word(s->refresh));
    call((AnyFunction)setGammaValue, floatWord(s->gamma));
    call((AnyFunction)set_GammaModel, word(0));
    call((AnyFunction)set_MergeBit, word(s->mergeBit));
    call((AnyFunction)setGammaDelta, word(s->delta));
    call((AnyFunction)reserve, word(0));
    call((AnyFunction)doubleFre, word(3)); /* leaves the clock count */
    out->code = (int)call((AnyFunction)get_ErrorInfo, 0);
    out->realGrayLevel = (int)call((AnyFunction)getRealGrayLevel, 0);
    out->bits = (int)call((AnyFunction)getGrayLevelBit, 0);
    call((AnyFunction)process, 0);
    out->flagAfterProcess = (int)(call((AnyFunction)isGammaCorrectionOverFlag, 0) & 0xFF);
    call((AnyFunction)getCorrectedDataSet, (uint32_t)(uintptr_t)out->table);
    out->flagAfterFetch = (int)(call((AnyFunction)isGammaCorrectionOverFlag, 0) & 0xFF);
}

/* The same session called directly, with the compiler's aligned stack. */
static void runAligned(const Session *s, Outcome *out) {
    setGCLK(s->gclk);
    setFrameFre(s->frame);
    setRefreshFre(s->refresh);
    setGammaValue(s->gamma);
    set_GammaModel(0);
    set_MergeBit(s->mergeBit);
    setGammaDelta(s->delta);
    reserve(0);
    doubleFre(3);
    out->code = get_ErrorInfo();
    out->realGrayLevel = getRealGrayLevel();
    out->bits = getGrayLevelBit();
    process();
    out->flagAfterProcess = isGammaCorrectionOverFlag();
    getCorrectedDataSet(out->table);
    out->flagAfterFetch = isGammaCorrectionOverFlag();
}

int main(void) {
    static const Session sessions[] = {
        {130, 60, 960, 2.2f, 0, 0},
        {4097, 1, 1, 3.0f, 1, 0},
        {16385, 1, 1, 2.8f, 2, 0},
        {8192, 1, 1, 2.8f, 3, -7},
        {1000, 50, 3000, 1.8f, 7, 25},
    };
    static const uint32_t skews[] = {4, 8, 12};
    size_t i, k;

    /* The trace that process() prints goes to the C runtime's standard
     * output, which this program shares with the DLL: into a file in the
     * working directory. */
    if (freopen("misaligned_stack_test.trace", "w", stdout) == NULL) {
        fprintf(stderr, "cannot silence standard output\n");
        return 1;
    }
    for (i = 0; i < sizeof sessions / sizeof sessions[0]; ++i) {
        Outcome expected;
        memset(&expected, 0, sizeof expected);
        runAligned(&sessions[i], &expected);
        CHECK(expected.code == GCLKGAMMA_OK);
        CHECK(expected.flagAfterProcess == 1);
        CHECK(expected.flagAfterFetch == 0);
        for (k = 0; k < sizeof skews / sizeof skews[0]; ++k) {
            Outcome got;
            memset(&got, 0, sizeof got);
            skew = skews[k];
            runSkewed(&sessions[i], &got);
            if (memcmp(&got, &expected, sizeof got) != 0) {
                fprintf(stderr, "session %u, stack skew %u: results differ\n", (unsigned)i,
                        (unsigned)skew);
                ++failures;
            }
        }
    }
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    fprintf(stderr, "all sessions identical from stacks skewed by 4, 8 and 12 bytes\n");
    return 0;
}
