/* The public header on its own, as hosts' compilers read it: C89 with
 * -pedantic, where the layout checks are skipped, and C11 and C++, where
 * they run. */
#include "gclkgamma.h"

int gclkgamma_header_check(void);

int gclkgamma_header_check(void) {
    gclkgamma_settings settings;
    gclkgamma_settings_init(&settings);
    return settings.gclk;
}
