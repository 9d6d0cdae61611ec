/* A host written in C, linked against the shared library: a whole session
 * from the defaults on, checked against values that follow from the
 * definition of the tables.  Exits non-zero if any check failed. */
#include <stdio.h>
#include <string.h>

#include "c_check.h"
#include "gclkgamma.h"

/* The flag read as a whole 32-bit register, as a host that declares it int
 * does: the byte must come zero-extended.  The cast through void (*)(void)
 * is how C converts between function types. */
typedef unsigned int (*FlagAsInt)(void);

static unsigned int flagAsInt(void) {
    /* Through a volatile pointer, so that the compiler calls what the
     * register holds instead of reasoning about the declared type. */
    FlagAsInt volatile read = (FlagAsInt)(void (*)(void))isGammaCorrectionOverFlag;
    return read();
}

int main(void) {
    int table[GCLKGAMMA_TABLE_SIZE + 4];
    int i;
    static const int head[] = {44, 45, 47, 48, 50, 51, 53};
    static const int tail[] = {3930, 3977, 4024, 4072, 4096};

    /* Defaults, before anything is set. */
    CHECK(getRealGrayLevel() == 0);
    CHECK(getGrayLevelBit() == 0);
    CHECK(!isGammaCorrectionOverFlag());
    for (i = 0; i < GCLKGAMMA_TABLE_SIZE + 4; ++i) table[i] = -7;
    getCorrectedDataSet(table);
    CHECK(table[0] == -7);

    /* R = 4097 * 1 / 1 - 1 = 4096 at 12 bits: the scan order has exactly
     * 4096 entries, all of them dropped, so the result is the optimized
     * curve of gamma 3.0 times 16. */
    setGCLK(4097);
    setRefreshFre(1);
    setFrameFre(1);
    set_MergeBit(1);
    CHECK(get_ErrorInfo() == GCLKGAMMA_OK);
    CHECK(getRealGrayLevel() == 4096);
    CHECK(getGrayLevelBit() == 12);
    process();
    CHECK(isGammaCorrectionOverFlag());
    CHECK(flagAsInt() == 1);
    getCorrectedDataSet(table);
    CHECK(!isGammaCorrectionOverFlag());
    CHECK(flagAsInt() == 0);
    for (i = 0; i <= 42; ++i) CHECK(table[i] == 16 * i);
    for (i = 0; i < 7; ++i) CHECK(table[43 + i] == 16 * head[i]);
    for (i = 0; i < 5; ++i) CHECK(table[251 + i] == 16 * tail[i]);
    for (i = GCLKGAMMA_TABLE_SIZE; i < GCLKGAMMA_TABLE_SIZE + 4; ++i) CHECK(table[i] == -7);

    /* A rejected set keeps the earlier cutoff table, now shifted for 16 bits. */
    setGCLK(70000);
    CHECK(get_ErrorInfo() == GCLKGAMMA_ERR_GRAY_LEVEL);
    CHECK(getGrayLevelBit() == 16);
    process();
    CHECK(isGammaCorrectionOverFlag());
    getCorrectedDataSet(NULL);
    CHECK(!isGammaCorrectionOverFlag());
    getCorrectedDataSet(table);
    for (i = 0; i <= 42; ++i) CHECK(table[i] == i);
    CHECK(table[255] == 4096);

    /* The example panel. */
    setGCLK(130);
    setFrameFre(60);
    setRefreshFre(960);
    setGammaValue(2.2f);
    set_MergeBit(0);
    setGammaDelta(0);
    CHECK(get_ErrorInfo() == GCLKGAMMA_OK);
    CHECK(getRealGrayLevel() == 2079);
    CHECK(getGrayLevelBit() == 12);
    process();
    getCorrectedDataSet(table);
    CHECK(table[0] == 0);
    for (i = 0; i < GCLKGAMMA_TABLE_SIZE; ++i) CHECK(table[i] % 16 == 0);

    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    return 0;
}
