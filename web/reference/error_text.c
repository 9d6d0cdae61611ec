/* Prints the shared library's sentence for a code, as gclkgamma_error_text()
 * gives it, for the browser tests to compare the page's verdict with.
 * Usage: web_error_text <code> */
#include <stdio.h>
#include <stdlib.h>

#include "gclkgamma.h"

int main(int argc, char **argv) {
    char *end = NULL;
    long code;
    if (argc != 2) {
        fprintf(stderr, "usage: %s <code>\n", argv[0]);
        return 2;
    }
    code = strtol(argv[1], &end, 10);
    if (*argv[1] == '\0' || *end != '\0' || code < -2147483647L - 1 || code > 2147483647L) {
        fprintf(stderr, "%s: '%s' is not a code (a whole number)\n", argv[0], argv[1]);
        return 2;
    }
    fputs(gclkgamma_error_text((int)code), stdout);
    return 0;
}
