/* A minimal host: sets a panel's timing, validates it, computes the table and
 * prints the 256 values, one per line.  The library's own trace goes to
 * standard output first. */
#include <stdio.h>

#include "gclkgamma.h"

int main(void) {
    int table[GCLKGAMMA_TABLE_SIZE];
    int code;
    int i;

    setGCLK(130);
    setFrameFre(60);
    setRefreshFre(960);
    setGammaValue(2.2f);
    set_MergeBit(0);
    setGammaDelta(0);

    code = get_ErrorInfo();
    if (code != GCLKGAMMA_OK) {
        fprintf(stderr, "parameters rejected: get_ErrorInfo() returned %d\n", code);
        return 1;
    }
    process();
    if (!isGammaCorrectionOverFlag()) {
        fprintf(stderr, "no table was computed\n");
        return 1;
    }
    getCorrectedDataSet(table);

    printf("real gray level %d, %d bits\n", getRealGrayLevel(), getGrayLevelBit());
    for (i = 0; i < GCLKGAMMA_TABLE_SIZE; ++i) {
        printf("%d\n", table[i]);
    }
    return 0;
}
