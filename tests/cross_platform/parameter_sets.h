/* The parameter sets of the cross-platform table comparison, generated the
 * same way by every program that includes this header (C or C++, any
 * platform): a fixed list of cases that matter, then pseudo-random sets from
 * a 32-bit linear congruential generator, so that no library's random
 * distributions are involved.  Valid and rejected sets are mixed, and the
 * sets run in one process in this order, so a set whose cutoff stage refuses
 * shows the table left by the set before it.  The web page's native
 * reference (web/reference/) starts from the same sets. */
#ifndef GCLKGAMMA_PARAMETER_SETS_H
#define GCLKGAMMA_PARAMETER_SETS_H

#include <stdint.h>
#include <string.h>

typedef struct {
    int gclk;
    int frame;
    int refresh;
    float gamma;
    int mergeBit;
    int delta;
} ParameterSet;

enum { kRandomParameterSets = 1500 };

static inline float floatFromBits(uint32_t bits) {
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

static inline uint32_t bitsOfFloat(float f) {
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

/* The cases named here: the standard-curve cases whose single-precision
 * steps decide an entry (2.8 at 16384 and 8191), the example panels, the
 * edges of validation and of the real gray level, and deltas that wrap. */
static inline int fixedParameterSet(int index, ParameterSet *c) {
    static const struct {
        int gclk, frame, refresh;
        uint32_t gammaBits;
        int mergeBit, delta;
    } fixed[] = {
        {16385, 1, 1, 0x40333333u /* 2.8f */, 0, 0},
        {8192, 1, 1, 0x40333333u /* 2.8f */, 0, 0},
        {8192, 1, 1, 0x40333333u /* 2.8f */, 2, 0},
        {4097, 1, 1, 0x40400000u /* 3.0f */, 1, 0},
        {130, 60, 960, 0x400ccccdu /* 2.2f */, 0, 0},
        {130, 60, 960, 0x400ccccdu /* 2.2f */, 2, 4},
        {11, 1, 1, 0x40400000u, 0, 0},           /* R = 10, the smallest accepted */
        {10, 1, 1, 0x40400000u, 0, 0},           /* R = 9, rejected */
        {2049, 1, 1, 0x3f800000u /* 1.0f */, 2, 5},
        {65537, 1, 1, 0x400ccccdu, 3, 0},        /* R = 65536, 16 bits */
        {65538, 1, 1, 0x400ccccdu, 0, 0},        /* R = 65537: the cutoff stage refuses */
        {32769, 1, 1, 0x40a00000u /* 5.0f */, 1, 0},
        {32768, 1, 1, 0x409fffffu /* just below 5 */, 1, 0},
        {4097, 1, 1, 0x3f800001u /* just above 1 */, 0, 0},
        {4097, 1, 1, 0x00000000u /* 0 */, 0, 0},
        {4097, 1, 1, 0xbf800000u /* -1 */, 0, 0},
        {4097, 1, 1, 0x7fc00000u /* NaN */, 0, 0},
        {130, 0, 960, 0x400ccccdu, 0, 0},        /* frame 0 keeps the previous R */
        {0, 60, 960, 0x400ccccdu, 0, 0},         /* R = -1 */
        {1000, 60, 3840, 0x400ccccdu, 7, 2147483647},
        {1000, 60, 3840, 0x400ccccdu, -1, -2147483647 - 1},
        {1025, 1, 1, 0x40400000u, 0, -300},
    };
    if (index < 0 || index >= (int)(sizeof fixed / sizeof fixed[0])) return 0;
    c->gclk = fixed[index].gclk;
    c->frame = fixed[index].frame;
    c->refresh = fixed[index].refresh;
    c->gamma = floatFromBits(fixed[index].gammaBits);
    c->mergeBit = fixed[index].mergeBit;
    c->delta = fixed[index].delta;
    return 1;
}

static inline int fixedParameterSetCount(void) {
    ParameterSet c;
    int n = 0;
    while (fixedParameterSet(n, &c)) ++n;
    return n;
}

static inline int parameterSetCount(void) { return fixedParameterSetCount() + kRandomParameterSets; }

static inline uint32_t nextRandom(uint32_t *state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 8; /* the low bits of this generator repeat quickly */
}

/* Fills the cases in order; call with index 0, 1, 2, ... and one state. */
static inline void parameterSet(int index, uint32_t *state, ParameterSet *c) {
    static const int frames[] = {1, 24, 30, 50, 60, 75, 100, 120, 144, 240};
    static const uint32_t namedGammas[] = {
        0x400ccccdu /* 2.2 */, 0x40333333u /* 2.8 */, 0x40400000u /* 3.0 */,
        0x3fc00000u /* 1.5 */, 0x3f800000u /* 1.0 */, 0x40a00000u /* 5.0 */,
        0x3f000000u /* 0.5 */, 0x40c00000u /* 6.0 */};
    uint32_t r;
    int k;
    if (fixedParameterSet(index, c)) return;

    r = nextRandom(state);
    if (r % 8 == 0) {
        c->gamma = floatFromBits(namedGammas[nextRandom(state) % 8]);
    } else if (r % 8 == 1) {
        c->gamma = 0.2f + (float)(nextRandom(state) % 70001) / 10000.0f; /* 0.2 .. 7.2 */
    } else {
        c->gamma = 1.0f + (float)(nextRandom(state) % 400001) / 100000.0f; /* 1 .. 5 */
    }

    r = nextRandom(state);
    if (r % 10 == 0) {
        /* A real gray level that is a power of two: 2^10 .. 2^16. */
        c->frame = 1;
        c->refresh = 1;
        c->gclk = (1 << (10 + (int)(nextRandom(state) % 7))) + 1;
    } else {
        /* A real gray level of about 2^e, e mostly 9 .. 16 (every bit
         * depth), sometimes 3 .. 8 (too small) or 17 (too large). */
        const uint32_t e = r % 16 == 1 ? 3 + nextRandom(state) % 6
                         : r % 16 == 2 ? 17
                                       : 9 + nextRandom(state) % 8;
        const uint32_t target = (1u << e) + nextRandom(state) % (1u << e);
        c->frame = frames[nextRandom(state) % 10];
        k = 1 + (int)(nextRandom(state) % 64);
        c->refresh = c->frame * k;
        c->gclk = 1 + (int)(target / (uint32_t)k);
        if (r % 23 == 1) c->frame = 0;
    }

    c->mergeBit = (int)(nextRandom(state) % 7) - 1; /* -1 .. 5 */
    r = nextRandom(state);
    if (r % 4 != 0) {
        c->delta = 0;
    } else if (r % 40 == 4) {
        c->delta = 2147483647 - (int)(nextRandom(state) % 1000);
    } else {
        c->delta = (int)(nextRandom(state) % 401) - 200;
    }
}

#endif /* GCLKGAMMA_PARAMETER_SETS_H */
