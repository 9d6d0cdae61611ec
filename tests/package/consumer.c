/* Built against the installed header and library only. */
#include <stdio.h>
#include <string.h>

#include <gclkgamma.h>

int main(void) {
    int table[GCLKGAMMA_TABLE_SIZE];
    /* Every int starts as -1, so the later test of table[0] fails if the fetch copies nothing. */
    memset(table, 0xff, sizeof table);
    setGCLK(130);
    setFrameFre(60);
    setRefreshFre(960);
    setGammaValue(2.2f);
    /* get_ErrorInfo() runs first and derives the level read next: 130 * 960 / 60 - 1 = 2079. */
    if (get_ErrorInfo() != GCLKGAMMA_OK || getRealGrayLevel() != 2079) {
        fprintf(stderr, "unexpected validation result\n");
        return 1;
    }
    process();
    if (!isGammaCorrectionOverFlag()) {
        return 1;
    }
    /* Fetching also clears the completion flag, which the next condition relies on. */
    getCorrectedDataSet(table);
    if (table[0] != 0 || table[255] <= table[128] || isGammaCorrectionOverFlag()) {
        fprintf(stderr, "unexpected table\n");
        return 1;
    }
    fprintf(stderr, "consumer of gclkgamma %s: ok\n", GCLKGAMMA_VERSION_STRING);
    return 0;
}
