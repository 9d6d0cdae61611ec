/* The reference of the host tests: runs the rows of cases.txt through both
 * interfaces of the shared library, as every host in tests/hosts does in its
 * own language, and writes the canonical text the hosts' texts are compared
 * with.
 *
 *     hosts_reference CASES OUTPUT
 *
 * The canonical text, one item per line, numbers in decimal:
 *     sizes S T                 sizeof the settings and the tables
 *     defaults G F R B M D      gclkgamma_settings_init(): the six fields, the
 *                               gamma as its bit pattern in 8 hexadecimal digits
 *     text C TEXT               gclkgamma_error_text(C) for C = -3 .. 4
 *     start F C                 before any process(): the flag (0/1), and 1 if
 *                               getCorrectedDataSet() copied anything
 *   then for each row N (from 1):
 *     case N
 *     get CODE REAL BIT FLAG    get_ErrorInfo(), getRealGrayLevel(),
 *                               getGrayLevelBit(), isGammaCorrectionOverFlag()
 *     process F1 F2             if process() ran: the flag after it and after
 *     fifteen V0 .. V255        getCorrectedDataSet(), and the table it gave
 *     compute CODE REAL BIT     gclkgamma_compute() and its tables
 *     standard V0 .. V255
 *     optimized V0 .. V255
 *     cutoff V0 .. V255
 *     result V0 .. V255
 *   and last, the example of the documentation, gclkgamma_compute() on the
 *   example panel at gamma 2.2 and then at gamma 5:
 *     example V0 .. V255
 *     refused TEXT
 * process() prints its trace to standard output; the text goes to OUTPUT
 * only. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "gclkgamma.h"

typedef struct {
    int gclk, doubling, frame, refresh;
    unsigned gamma_bits;
    int model, merge, delta, anyway;
} host_case;

static float float_from_bits(unsigned bits) {
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

static unsigned bits_from_float(float f) {
    unsigned bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

static void write_table(FILE *out, const char *name, const int *table) {
    int i;
    fputs(name, out);
    for (i = 0; i < GCLKGAMMA_TABLE_SIZE; ++i) fprintf(out, " %d", table[i]);
    fputc('\n', out);
}

/* One row: nine numbers, the gamma in hexadecimal; "#" starts a comment.
 * Returns 1 for a row, 0 for a blank or comment line. */
static int parse_row(char *line, host_case *c) {
    char *comment = strchr(line, '#');
    if (comment != NULL) *comment = '\0';
    if (strspn(line, " \t\r\n") == strlen(line)) return 0;
    if (sscanf(line, "%d %d %d %d %x %d %d %d %d", &c->gclk, &c->doubling, &c->frame,
               &c->refresh, &c->gamma_bits, &c->model, &c->merge, &c->delta,
               &c->anyway) != 9) {
        fprintf(stderr, "bad row: %s\n", line);
        exit(2);
    }
    return 1;
}

static void run_fifteen(FILE *out, const host_case *c) {
    int table[GCLKGAMMA_TABLE_SIZE];
    int code;
    if (c->doubling != 0)
        doubleFre(c->doubling);
    else
        setGCLK(c->gclk);
    setFrameFre(c->frame);
    setRefreshFre(c->refresh);
    setGammaValue(float_from_bits(c->gamma_bits));
    set_GammaModel(c->model);
    set_MergeBit(c->merge);
    setGammaDelta(c->delta);
    reserve(0); /* no diagnostic snapshot: 0 never matches */
    code = get_ErrorInfo();
    fprintf(out, "get %d %d %d %d\n", code, getRealGrayLevel(), getGrayLevelBit(),
            isGammaCorrectionOverFlag() ? 1 : 0);
    if (code == GCLKGAMMA_OK || c->anyway) {
        int after_process;
        process();
        after_process = isGammaCorrectionOverFlag() ? 1 : 0;
        getCorrectedDataSet(table);
        fprintf(out, "process %d %d\n", after_process, isGammaCorrectionOverFlag() ? 1 : 0);
        write_table(out, "fifteen", table);
    }
}

static void run_compute(FILE *out, const host_case *c) {
    gclkgamma_settings s;
    gclkgamma_tables t;
    int code;
    gclkgamma_settings_init(&s);
    s.gclk = c->gclk;
    s.frame_fre = c->frame;
    s.refresh_fre = c->refresh;
    s.gamma = float_from_bits(c->gamma_bits);
    s.merge_bit = c->merge;
    s.delta = c->delta;
    code = gclkgamma_compute(&s, &t);
    fprintf(out, "compute %d %d %d\n", code, t.real_gray_level, t.gray_level_bit);
    write_table(out, "standard", t.standard);
    write_table(out, "optimized", t.optimized);
    write_table(out, "cutoff", t.cutoff);
    write_table(out, "result", t.result);
}

int main(int argc, char **argv) {
    FILE *cases;
    FILE *out;
    char line[512];
    gclkgamma_settings s;
    int table[GCLKGAMMA_TABLE_SIZE];
    int code, row = 0;

    if (argc != 3) {
        fprintf(stderr, "usage: %s CASES OUTPUT\n", argv[0]);
        return 2;
    }
    cases = fopen(argv[1], "r");
    out = fopen(argv[2], "w");
    if (cases == NULL || out == NULL) {
        perror("open");
        return 2;
    }

    fprintf(out, "sizes %d %d\n", (int)sizeof(gclkgamma_settings), (int)sizeof(gclkgamma_tables));
    gclkgamma_settings_init(&s);
    fprintf(out, "defaults %d %d %d %08X %d %d\n", s.gclk, s.frame_fre, s.refresh_fre,
            bits_from_float(s.gamma), s.merge_bit, s.delta);
    for (code = -3; code <= 4; ++code) fprintf(out, "text %d %s\n", code, gclkgamma_error_text(code));
    table[0] = -7;
    getCorrectedDataSet(table);
    fprintf(out, "start %d %d\n", isGammaCorrectionOverFlag() ? 1 : 0, table[0] != -7);

    while (fgets(line, sizeof line, cases) != NULL) {
        host_case c;
        if (!parse_row(line, &c)) continue;
        fprintf(out, "case %d\n", ++row);
        run_fifteen(out, &c);
        run_compute(out, &c);
    }
    fclose(cases);

    {
        gclkgamma_tables t;
        gclkgamma_settings_init(&s);
        s.gclk = 130;
        s.frame_fre = 60;
        s.refresh_fre = 960;
        s.gamma = 2.2f;
        code = gclkgamma_compute(&s, &t);
        if (code != GCLKGAMMA_OK) fprintf(out, "refused %s\n", gclkgamma_error_text(code));
        else write_table(out, "example", t.result);
        s.gamma = 5.0f;
        code = gclkgamma_compute(&s, &t);
        if (code != GCLKGAMMA_OK) fprintf(out, "refused %s\n", gclkgamma_error_text(code));
        else write_table(out, "example", t.result);
    }
    return fclose(out) == 0 ? 0 : 1;
}
