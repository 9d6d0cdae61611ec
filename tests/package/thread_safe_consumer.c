/* A C99 host that uses only the thread-safe interface, built against the
 * installed (or packaged) header and library. */
#include <stdio.h>
#include <string.h>

#include <gclkgamma.h>

int main(void) {
    gclkgamma_settings settings;
    gclkgamma_tables tables;
    int code;
    int i;

    /* Everything but gamma starts at 0, so a host has to fill in the panel's frequencies before it
       can get a valid level. */
    gclkgamma_settings_init(&settings);
    if (settings.gclk != 0 || settings.frame_fre != 0 || settings.refresh_fre != 0 ||
        settings.gamma != 3.0f || settings.merge_bit != 0 || settings.delta != 0) {
        fprintf(stderr, "unexpected defaults\n");
        return 1;
    }

    /* The defaults alone: frame frequency 0 leaves the real gray level at 0. */
    memset(&tables, 0x5a, sizeof tables);
    /* The tables are filled with a nonzero pattern beforehand, so the zeros checked below must
       have been written by this call, although it returns an error code. */
    code = gclkgamma_compute(&settings, &tables);
    if (code != GCLKGAMMA_ERR_GRAY_LEVEL || tables.real_gray_level != 0 ||
        tables.gray_level_bit != 11 || tables.result[255] != 0 || tables.standard[0] != 0) {
        fprintf(stderr, "unexpected result for the defaults: code %d\n", code);
        return 1;
    }

    settings.gclk = 130;
    settings.frame_fre = 60;
    settings.refresh_fre = 960;
    settings.gamma = 2.2f;
    /* The real gray level is 130 * 960 / 60 - 1 = 2079, which lies between 2048 and 4095 and so
       takes 12 bits. */
    code = gclkgamma_compute(&settings, &tables);
    if (code != GCLKGAMMA_OK || tables.real_gray_level != 2079 || tables.gray_level_bit != 12) {
        fprintf(stderr, "unexpected validation: code %d (%s)\n", code, gclkgamma_error_text(code));
        return 1;
    }
    /* Known entries of this panel's table. */
    if (tables.result[0] != 0 || tables.result[1] != 16 || tables.result[4] != 80 ||
        tables.result[254] != 65328 || tables.result[255] != 65488 ||
        tables.cutoff[255] != 4093 || tables.optimized[255] != 2079 ||
        tables.standard[253] != 2043) {
        fprintf(stderr, "unexpected table\n");
        return 1;
    }
    /* With 12 bits the result is scaled to 16 by a factor of 2^(16 - 12) = 16; the last entry, for
       example, is 4093 * 16 = 65488. */
    for (i = 0; i < GCLKGAMMA_TABLE_SIZE; ++i) {
        if (tables.result[i] != tables.cutoff[i] * 16) {
            fprintf(stderr, "result %d is not cutoff * 16\n", i);
            return 1;
        }
    }

    /* Either pointer may be NULL and yields an error code instead of a crash. A code the library
       does not define still has a text, so hosts can print it unchecked. */
    if (gclkgamma_compute(NULL, &tables) != GCLKGAMMA_ERR_NULL ||
        gclkgamma_compute(&settings, NULL) != GCLKGAMMA_ERR_NULL ||
        gclkgamma_error_text(12345) == NULL) {
        fprintf(stderr, "NULL handling\n");
        return 1;
    }
    printf("thread-safe consumer of gclkgamma %s: ok\n", GCLKGAMMA_VERSION_STRING);
    return 0;
}
