/* A 32-bit Windows host as such programs are written: it loads gclkgamma.dll
 * at run time, resolves the fifteen functions by name and calls them through
 * cdecl function pointers declared here, without the library's header, so
 * the names, the calling convention and the argument and result types are
 * what is checked.  Exits non-zero on the first failed session.
 *
 * Usage: windows_host_test [path of the DLL]   (default: gclkgamma.dll,
 * found beside the program as Windows searches for it). */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "c_check.h"

typedef void(__cdecl *SetInt)(int);
typedef void(__cdecl *SetFloat)(float);
typedef int(__cdecl *GetInt)(void);
typedef void(__cdecl *Run)(void);
/* The bool result is one byte, returned in AL. */
typedef unsigned char(__cdecl *GetFlag)(void);
/* The flag as a host that declares it int reads it: the whole EAX. */
typedef unsigned int(__cdecl *GetFlagAsInt)(void);
typedef void(__cdecl *Fetch)(int *);

typedef struct {
    SetInt setGCLK, setFrameFre, setRefreshFre, set_GammaModel, set_MergeBit, setGammaDelta,
        reserve, doubleFre;
    SetFloat setGammaValue;
    GetInt get_ErrorInfo, getRealGrayLevel, getGrayLevelBit;
    Run process;
    GetFlag isGammaCorrectionOverFlag;
    GetFlagAsInt flagAsInt;
    Fetch getCorrectedDataSet;
} Library;

enum { kTableSize = 256, kCanaries = 8, kCanary = 0x5A5A5A5A };

static FARPROC resolve(HMODULE dll, const char *name) {
    FARPROC f = GetProcAddress(dll, name);
    if (f == NULL) {
        fprintf(stderr, "GetProcAddress(\"%s\") failed: error %lu\n", name,
                (unsigned long)GetLastError());
        ++failures;
    }
    return f;
}

/* Casting through FARPROC is how Windows hosts turn an export into a typed
 * pointer. */
#define RESOLVE(lib, dll, type, name) ((lib)->name = (type)(void (*)(void))resolve((dll), #name))

static int load(const char *path, HMODULE *dll, Library *lib) {
    *dll = LoadLibraryA(path);
    if (*dll == NULL) {
        fprintf(stderr, "LoadLibraryA(\"%s\") failed: error %lu\n", path,
                (unsigned long)GetLastError());
        return 0;
    }
    RESOLVE(lib, *dll, SetInt, setGCLK);
    RESOLVE(lib, *dll, SetInt, setFrameFre);
    RESOLVE(lib, *dll, SetInt, setRefreshFre);
    RESOLVE(lib, *dll, SetFloat, setGammaValue);
    RESOLVE(lib, *dll, SetInt, set_GammaModel);
    RESOLVE(lib, *dll, SetInt, set_MergeBit);
    RESOLVE(lib, *dll, SetInt, setGammaDelta);
    RESOLVE(lib, *dll, SetInt, reserve);
    RESOLVE(lib, *dll, SetInt, doubleFre);
    RESOLVE(lib, *dll, GetInt, get_ErrorInfo);
    RESOLVE(lib, *dll, GetInt, getRealGrayLevel);
    RESOLVE(lib, *dll, GetInt, getGrayLevelBit);
    RESOLVE(lib, *dll, Run, process);
    RESOLVE(lib, *dll, GetFlag, isGammaCorrectionOverFlag);
    lib->flagAsInt = (GetFlagAsInt)(void (*)(void))lib->isGammaCorrectionOverFlag;
    RESOLVE(lib, *dll, Fetch, getCorrectedDataSet);
    /* Decorated spellings are not exported. */
    CHECK(GetProcAddress(*dll, "_setGCLK") == NULL);
    CHECK(GetProcAddress(*dll, "setGCLK@4") == NULL);
    CHECK(GetProcAddress(*dll, "DllMain") == NULL);
    return failures == 0;
}

static void fill(int *buffer, int count, int value) {
    int i;
    for (i = 0; i < count; ++i) buffer[i] = value;
}

/* The library's state right after loading: the defaults, no table. */
static void checkFreshContext(const Library *lib) {
    int buffer[kTableSize + kCanaries];
    int i;
    CHECK(lib->getRealGrayLevel() == 0);
    CHECK(lib->getGrayLevelBit() == 0);
    CHECK(lib->isGammaCorrectionOverFlag() == 0);
    fill(buffer, kTableSize + kCanaries, kCanary);
    lib->getCorrectedDataSet(buffer);
    for (i = 0; i < kTableSize + kCanaries; ++i) CHECK(buffer[i] == kCanary);
}

/* process(), then the flag up until the fetch and down after it; the result
 * is 256 values and nothing past them is written. */
static void processAndFetch(const Library *lib, int *table) {
    int buffer[kTableSize + kCanaries];
    int again[kTableSize + kCanaries];
    int i;
    CHECK(lib->isGammaCorrectionOverFlag() == 0);
    lib->process();
    CHECK(lib->isGammaCorrectionOverFlag() == 1);
    CHECK(lib->isGammaCorrectionOverFlag() == 1);
    /* One byte, 1 or 0, with the rest of the register zero. */
    CHECK(lib->flagAsInt() == 1);
    fill(buffer, kTableSize + kCanaries, kCanary);
    lib->getCorrectedDataSet(buffer);
    CHECK(lib->isGammaCorrectionOverFlag() == 0);
    CHECK(lib->flagAsInt() == 0);
    for (i = kTableSize; i < kTableSize + kCanaries; ++i) CHECK(buffer[i] == kCanary);
    /* Fetching again gives the same values; the flag stays down. */
    fill(again, kTableSize + kCanaries, kCanary);
    lib->getCorrectedDataSet(again);
    CHECK(memcmp(again, buffer, sizeof buffer) == 0);
    CHECK(lib->isGammaCorrectionOverFlag() == 0);
    memcpy(table, buffer, kTableSize * sizeof(int));
}

/* The values of a result table at 12 bits: multiples of 16 that rise
 * strictly from 0, since the inner entries of the optimized curve do. */
static void checkTwelveBitShape(const int *table) {
    int i;
    CHECK(table[0] == 0);
    for (i = 0; i < kTableSize; ++i) CHECK(table[i] % 16 == 0);
    for (i = 1; i < kTableSize; ++i) CHECK(table[i] > table[i - 1]);
}

static void typicalSession(const Library *lib) {
    static const int head[] = {44, 45, 47, 48, 50, 51, 53};
    static const int tail[] = {3930, 3977, 4024, 4072, 4096};
    int table[kTableSize];
    int repeat[kTableSize];
    int i;

    /* R = 4097 * 1 / 1 - 1 = 4096 at 12 bits, gamma 3.0: the scan order has
     * exactly R entries, so the result is the optimized curve times 16. */
    lib->setGCLK(4097);
    lib->setRefreshFre(1);
    lib->setFrameFre(1);
    lib->setGammaValue(3.0f);
    lib->set_MergeBit(1);
    lib->setGammaDelta(0);
    CHECK(lib->get_ErrorInfo() == 0);
    CHECK(lib->getRealGrayLevel() == 4096);
    CHECK(lib->getGrayLevelBit() == 12);
    processAndFetch(lib, table);
    checkTwelveBitShape(table);
    for (i = 0; i <= 42; ++i) CHECK(table[i] == 16 * i);
    for (i = 0; i < 7; ++i) CHECK(table[43 + i] == 16 * head[i]);
    for (i = 0; i < 5; ++i) CHECK(table[251 + i] == 16 * tail[i]);

    /* The example panel: 960 * 130 / 60 - 1 = 2079, 12 bits. */
    lib->setGCLK(130);
    lib->setFrameFre(60);
    lib->setRefreshFre(960);
    lib->setGammaValue(2.2f);
    lib->set_GammaModel(5);
    lib->set_MergeBit(0);
    CHECK(lib->get_ErrorInfo() == 0);
    CHECK(lib->getRealGrayLevel() == 2079);
    CHECK(lib->getGrayLevelBit() == 12);
    processAndFetch(lib, table);
    checkTwelveBitShape(table);
    CHECK(table[255] <= 65536);
    /* An unchanged set computes the same table again. */
    processAndFetch(lib, repeat);
    CHECK(memcmp(repeat, table, sizeof table) == 0);

    /* A rejected gamma is reported; the host then does not process. */
    lib->setGammaValue(5.0f);
    CHECK(lib->get_ErrorInfo() == 1);
    lib->setGammaValue(2.2f);
    lib->setRefreshFre(0);
    CHECK(lib->get_ErrorInfo() == 2);
    CHECK(lib->getRealGrayLevel() == -1);

    /* doubleFre() and setGCLK() share the clock count. */
    lib->setRefreshFre(960);
    lib->doubleFre(2);
    CHECK(lib->get_ErrorInfo() == 0);
    CHECK(lib->getRealGrayLevel() == 960 * 512 / 60 - 1);
    CHECK(lib->getGrayLevelBit() == 13);
    lib->reserve(0);
}

int main(int argc, char **argv) {
    const char *path = argc > 1 ? argv[1] : "gclkgamma.dll";
    HMODULE dll;
    Library lib;

    if (!load(path, &dll, &lib)) return 1;
    checkFreshContext(&lib);
    typicalSession(&lib);
    CHECK(FreeLibrary(dll));

    /* Loaded again, the library starts over from its defaults. */
    if (!load(path, &dll, &lib)) return 1;
    checkFreshContext(&lib);
    typicalSession(&lib);
    CHECK(FreeLibrary(dll));

    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("windows host: 2 loads, all checks passed\n");
    return 0;
}
