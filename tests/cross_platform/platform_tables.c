/* Runs every parameter set of parameter_sets.h through the library's fifteen
 * functions, as a host does, and writes what the host gets back: the code
 * and derived values of get_ErrorInfo(), and the result table.  Beside each
 * set it writes the double-precision pow() values of the standard curve as
 * this platform's C library computes them, so that a comparison can tell a
 * difference of the C libraries from any other.
 *
 * The same source is built on Linux against the shared library and for
 * Windows against the DLL; compare_tables reads both outputs.
 *
 * Usage: platform_tables <output file>   (the trace goes to <output file>.trace)
 * Output, one line each, per set:
 *   case <index> <gclk> <frame> <refresh> <gamma bits> <merge bit> <delta>
 *        <code> <real gray level> <bit depth>
 *   pow <256 doubles, as 16 hex digits of their bits>
 *   table <count of values copied> <values> */
#include <math.h>
#include <stdio.h>
#include <string.h>

#include "gclkgamma.h"
#include "parameter_sets.h"

enum { kCanaryA = 0x13579BDF, kCanaryB = -0x2468ACE0, kSlack = 8 };

static void writeHex64(FILE *out, double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    fprintf(out, " %08x%08x", (unsigned)(bits >> 32), (unsigned)(bits & 0xFFFFFFFFu));
}

int main(int argc, char **argv) {
    static int first[GCLKGAMMA_TABLE_SIZE + kSlack];
    static int second[GCLKGAMMA_TABLE_SIZE + kSlack];
    static char tracePath[4096];
    const int cases = parameterSetCount();
    uint32_t state = 20240601u;
    FILE *out;
    int index, i, count;

    if (argc != 2) {
        fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    out = fopen(argv[1], "wb");
    if (out == NULL) {
        fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    /* The trace that process() prints goes to the C runtime's standard
     * output; it is not part of what is compared here and goes to a file
     * beside the output (under Wine, writing to NUL is slow). */
    if (strlen(argv[1]) + sizeof ".trace" > sizeof tracePath) return 2;
    strcpy(tracePath, argv[1]);
    strcat(tracePath, ".trace");
    if (freopen(tracePath, "w", stdout) == NULL) {
        fprintf(stderr, "cannot write %s\n", tracePath);
        return 1;
    }

    for (index = 0; index < cases; ++index) {
        ParameterSet c;
        int code, realGrayLevel, bits;
        parameterSet(index, &state, &c);

        setGCLK(c.gclk);
        setFrameFre(c.frame);
        setRefreshFre(c.refresh);
        setGammaValue(c.gamma);
        set_MergeBit(c.mergeBit);
        setGammaDelta(c.delta);
        code = get_ErrorInfo();
        realGrayLevel = getRealGrayLevel();
        bits = getGrayLevelBit();
        /* Rejected sets are processed too: the library defines their tables. */
        process();
        if (!isGammaCorrectionOverFlag()) {
            fprintf(stderr, "case %d: no completion flag after process()\n", index);
            return 1;
        }
        /* The library copies as many values as it has; two fetches over
         * different fillings tell which elements it wrote. */
        for (i = 0; i < GCLKGAMMA_TABLE_SIZE + kSlack; ++i) {
            first[i] = kCanaryA;
            second[i] = kCanaryB;
        }
        getCorrectedDataSet(first);
        getCorrectedDataSet(second);
        count = 0;
        while (count < GCLKGAMMA_TABLE_SIZE + kSlack && first[count] == second[count]) ++count;
        for (i = count; i < GCLKGAMMA_TABLE_SIZE + kSlack; ++i) {
            if (first[i] == second[i]) {
                fprintf(stderr, "case %d: element %d written past the copied values\n", index, i);
                return 1;
            }
        }

        fprintf(out, "case %d %d %d %d %08x %d %d %d %d %d\n", index, c.gclk, c.frame, c.refresh,
                (unsigned)bitsOfFloat(c.gamma), c.mergeBit, c.delta, code, realGrayLevel, bits);
        fputs("pow", out);
        for (i = 0; i < GCLKGAMMA_TABLE_SIZE; ++i) {
            const float q = (float)i / 255.0f;
            writeHex64(out, pow((double)q, (double)c.gamma));
        }
        fprintf(out, "\ntable %d", count);
        for (i = 0; i < count; ++i) fprintf(out, " %d", first[i]);
        fputc('\n', out);
    }
    if (fclose(out) != 0) {
        fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    fprintf(stderr, "%d parameter sets written to %s\n", cases, argv[1]);
    return 0;
}
