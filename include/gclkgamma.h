/*
 * gclkgamma.h - gamma-correction tables for grayscale-clock (GCLK) LED drivers
 *
 * An LED display driver of this kind shows a gray level by lighting a pixel
 * for a number of grayscale-clock cycles within each frame.  How many distinct
 * levels a panel can show follows from its timing: the real gray level is
 *
 *     real gray level = refresh frequency * GCLK / frame frequency - 1
 *
 * and its bit depth is the smallest of 11..16 bits whose power of two holds it.
 * This library turns that timing, a gamma exponent, a merge-bit mode and a
 * delta into a 256-entry gamma-correction table: one value per 8-bit input
 * code, scaled to a 16-bit range: each value is a gray-level count shifted
 * left by 16 minus the bit depth.  The top entry reaches 65536 when the real
 * gray level is a power of two (2048 .. 65536), and at very small real gray
 * levels entries can exceed 65535; a host that stores the table in 16 bits
 * should check for that.
 *
 * The results are exact: the same parameters give the same table, to the last
 * count, on every platform the library is built for.
 *
 * ---------------------------------------------------------------------------
 * State and threads
 * ---------------------------------------------------------------------------
 * The library holds exactly one set of parameters and tables per process.  It
 * is created with its defaults by the first call of any function below and
 * lives until the process ends; nothing is ever read from or kept on disk.
 * The defaults are: GCLK, frame and refresh frequency 0, gamma 3.0, gamma
 * model 0, merge-bit mode 0, delta 0, diagnostic code 0, derived values 0,
 * completion flag false and all tables empty.
 *
 * The fifteen functions are NOT thread-safe.  Nothing is locked: call them
 * from one thread at a time (typically the host's UI thread).
 *
 * Only the creation of that state is safe from several threads: when the
 * first calls come from several threads at once, one state is created and
 * every call works on it.  Anything else done from two threads at the same
 * time is a data race on unguarded memory, with undefined behaviour.  What
 * it does in practice:
 *   - a setter racing another call may have its value lost, or the other
 *     call may use the old value or the new one;
 *   - a getter or isGammaCorrectionOverFlag() racing a call that changes
 *     what it reads may return the old value, the new one or a mixture;
 *   - two process() calls at once can crash the host at any call, also
 *     with unchanged parameters: they share the state's working storage
 *     and the text of the trace, which each call rewrites;
 *     getCorrectedDataSet() during process() may copy a table that mixes
 *     entries of two computations;
 *   - the trace lines of two process() calls may interleave on standard
 *     output, and the flag may be set while the tables are not yet complete.
 * A host that must use the library from several threads serializes every
 * call of the fifteen functions with one lock of its own, or uses the
 * thread-safe interface below.
 *
 * Beside them, the thread-safe interface at the end of this header
 * (gclkgamma_compute() and its two companions) computes the same tables
 * from settings passed in, on the caller's storage: it keeps no state,
 * prints nothing and writes no file, so any number of threads may call it
 * at once, also while another thread uses the fifteen functions.
 *
 * ---------------------------------------------------------------------------
 * Call order
 * ---------------------------------------------------------------------------
 *     setGCLK(130);            // or doubleFre(...)
 *     setFrameFre(60);
 *     setRefreshFre(960);
 *     setGammaValue(2.2f);
 *     set_MergeBit(0);
 *     setGammaDelta(0);
 *     if (get_ErrorInfo() == 0) {    // derive and validate
 *         int table[256];
 *         process();                 // compute
 *         if (isGammaCorrectionOverFlag())
 *             getCorrectedDataSet(table);   // fetch, clears the flag
 *     }
 *
 * The setters only store their argument: no range check, no conversion, and
 * no derived value is updated.  The derived real gray level and bit depth
 * change only in get_ErrorInfo(), so call it after the last setter and before
 * process().  process() itself checks nothing: run it only after
 * get_ErrorInfo() returned 0.  It runs on rejected parameters all the same,
 * without crashing, but the table it gives is then of no use to a display.
 *
 * ---------------------------------------------------------------------------
 * Errors
 * ---------------------------------------------------------------------------
 * Only get_ErrorInfo() reports anything; no other function reports errors.
 * Its codes are stable:
 *     GCLKGAMMA_OK                   0  parameters usable
 *     GCLKGAMMA_ERR_GAMMA            1  gamma exponent not strictly in (1, 5),
 *                                       or not a number
 *     GCLKGAMMA_ERR_GRAY_LEVEL       2  real gray level not in 10..65536
 *     GCLKGAMMA_ERR_GRAY_LEVEL_BIT   3  bit depth not in 11..16 (not returned
 *                                       in practice, except when the library
 *                                       could not allocate its state)
 *
 * gclkgamma_compute() (below) returns the same four codes and two more:
 *     GCLKGAMMA_ERR_NULL            -1  a pointer argument is NULL
 *     GCLKGAMMA_ERR_NO_MEMORY       -2  its working memory could not be had
 * gclkgamma_error_text() gives a sentence for each of these six codes.
 *
 * Should memory run out (the library needs well under a megabyte), the call
 * that needed it returns without completing: process() then leaves the
 * completion flag unset.  No C++ exception ever leaves the library.
 *
 * ---------------------------------------------------------------------------
 * Output besides the table
 * ---------------------------------------------------------------------------
 * process() prints a trace of the optimized curve, one line "%d = %d\r\n"
 * per entry (index, entry * 8), 256 lines, with fwrite() to the C runtime's
 * standard output: the stdout stream of the C runtime the library uses
 * (glibc on Linux; msvcrt.dll for the Windows DLL), which writes to the
 * process's descriptor 1 (STD_OUTPUT_HANDLE on Windows).  The library never
 * changes that stream's mode or buffering; it flushes it at the end of
 * process().  Each line ends in the two bytes CR LF as written, so what a
 * host sees depends on the stream: on Linux, and on Windows in binary mode,
 * exactly "\r\n"; msvcrt's stdout in its default text mode turns the LF into
 * CR LF, so a Windows console or a redirected file gets "\r\r\n".  A host
 * whose own C runtime is another (a C# or Delphi program, a newer Visual C++
 * runtime) has its own stdout buffer: the two streams' bytes reach
 * descriptor 1 in the order they are flushed.  A write to a pipe nobody
 * reads fails quietly; it never raises SIGPIPE.  For no output at all, use
 * gclkgamma_compute(), which prints nothing and writes no file.
 *
 * When the code stored with reserve() matches a code derived from the local
 * time, process() also writes the diagnostic snapshot "test.gamma" into the
 * current directory; see reserve().
 *
 * ---------------------------------------------------------------------------
 * Binary interface
 * ---------------------------------------------------------------------------
 * Plain C functions with undecorated names and the platform's default C
 * calling convention (cdecl on 32-bit Windows: the caller removes the
 * arguments, and a 4-byte aligned stack is enough).  "int" is a signed
 * 32-bit integer and "float" a 32-bit IEEE float: declare the gamma as a
 * 32-bit float in other languages, never as a double.  The bool result of
 * isGammaCorrectionOverFlag() is a single byte, 1 for true and 0 for false,
 * in the low byte of the return register; the rest of the register is zero,
 * so a host that reads it as a 32-bit integer also gets 1 or 0.
 *
 * The structures of the thread-safe interface have no padding:
 *     gclkgamma_settings   24 bytes, 4-byte aligned: gclk at 0, frame_fre 4,
 *                          refresh_fre 8, gamma 12, merge_bit 16, delta 20
 *     gclkgamma_tables   4104 bytes, 4-byte aligned: real_gray_level at 0,
 *                          gray_level_bit 4, standard 8, optimized 1032,
 *                          cutoff 2056, result 3080 (256 ints each)
 * The pointers passed in (getCorrectedDataSet()'s buffer, the structures)
 * must be aligned to 4 bytes, as an int array is.  gclkgamma_error_text()
 * returns a pointer to static text the host must not free: declare it as a
 * pointer, not as a string the host's marshaller would take over.
 * docs/bindings.md gives tested declarations for C#, Python ctypes, LuaJIT,
 * Node.js and Free Pascal / Delphi.
 *
 * ---------------------------------------------------------------------------
 * Floating point
 * ---------------------------------------------------------------------------
 * The library's results do not depend on the caller's floating-point state,
 * and every call leaves that state as it found it.  Each function saves the
 * calling thread's control and status state (MXCSR, and on 32-bit x86 the
 * x87 control and status words), computes under the library's own (round to
 * nearest, every exception masked, no flush-to-zero or denormals-are-zero,
 * the x87 at 64-bit precision) and restores the caller's control state
 * exactly on return.  The caller's status flags come back as they were,
 * except that none is left set whose exception the caller has unmasked; the
 * flags the library's own work raised are discarded.  So a host that runs
 * with traps unmasked (as Delphi and Free Pascal programs do), another
 * rounding mode, flush-to-zero or x87 single precision gets the same tables
 * and is never stopped inside the library, NaN and infinite gammas included.
 */
#ifndef GCLKGAMMA_H
#define GCLKGAMMA_H

#define GCLKGAMMA_VERSION_MAJOR 1
#define GCLKGAMMA_VERSION_MINOR 0
#define GCLKGAMMA_VERSION_PATCH 0
#define GCLKGAMMA_VERSION_STRING "1.0.0"

/*
 * GCLKGAMMA_API marks the exported functions.  When building the library,
 * GCLKGAMMA_BUILDING is defined; a host that links the static core directly
 * may define GCLKGAMMA_STATIC.
 */
#if defined(GCLKGAMMA_STATIC)
#  define GCLKGAMMA_EXPORT
#elif defined(_WIN32) || defined(__CYGWIN__)
#  if defined(GCLKGAMMA_BUILDING)
#    define GCLKGAMMA_EXPORT __declspec(dllexport)
#  else
#    define GCLKGAMMA_EXPORT __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define GCLKGAMMA_EXPORT __attribute__((visibility("default")))
#else
#  define GCLKGAMMA_EXPORT
#endif

/*
 * Hosts built with other compilers only keep the stack 4-byte aligned on
 * 32-bit x86, while the library's SSE2 code assumes 16; its entry points
 * realign the stack themselves.
 */
#if defined(GCLKGAMMA_BUILDING) && defined(__GNUC__) && defined(__i386__)
#  define GCLKGAMMA_ALIGN_STACK __attribute__((force_align_arg_pointer))
#else
#  define GCLKGAMMA_ALIGN_STACK
#endif

#define GCLKGAMMA_API GCLKGAMMA_EXPORT GCLKGAMMA_ALIGN_STACK

#include <stddef.h> /* offsetof */

/* The one-byte flag: bool in C++ and C99, unsigned char in C89, which has
 * no bool; all three are the same byte, 1 or 0. */
#if defined(__cplusplus)
#  define GCLKGAMMA_BOOL bool
#elif defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L
#  include <stdbool.h>
#  define GCLKGAMMA_BOOL bool
#else
#  define GCLKGAMMA_BOOL unsigned char
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Codes returned by get_ErrorInfo(). */
#define GCLKGAMMA_OK 0
#define GCLKGAMMA_ERR_GAMMA 1
#define GCLKGAMMA_ERR_GRAY_LEVEL 2
#define GCLKGAMMA_ERR_GRAY_LEVEL_BIT 3

/* Codes only gclkgamma_compute() returns. */
#define GCLKGAMMA_ERR_NULL (-1)
#define GCLKGAMMA_ERR_NO_MEMORY (-2)

/* Number of values getCorrectedDataSet() copies after a normal process(). */
#define GCLKGAMMA_TABLE_SIZE 256

/* =========================================================================
 * Parameters
 *
 * Each setter stores its argument unchanged, whatever its value; the last
 * call wins.  Nothing is checked here: get_ErrorInfo() checks.
 * ========================================================================= */

/*! setGCLK() : stores the grayscale clock count: the number of GCLK cycles a
 *  scan line gets in one refresh period.  Shares its storage with doubleFre():
 *  whichever of the two is called last decides. */
GCLKGAMMA_API void setGCLK(int gclk);

/*! doubleFre() : sets the grayscale clock count from a frequency multiple:
 *  1 -> 1024, 2 -> 512, 4 -> 256, 8 -> 128.  Any other argument leaves the
 *  count unchanged. */
GCLKGAMMA_API void doubleFre(int multiple);

/*! setFrameFre() : stores the frame frequency (frames per second, e.g. 60).
 *  A frame frequency of 0 makes get_ErrorInfo() keep the previous real gray
 *  level instead of dividing by it. */
GCLKGAMMA_API void setFrameFre(int frameFrequency);

/*! setRefreshFre() : stores the refresh frequency (refreshes per second,
 *  e.g. 960: a multiple of the frame frequency). */
GCLKGAMMA_API void setRefreshFre(int refreshFrequency);

/*! setGammaValue() : stores the gamma exponent (default 3.0).  Values are
 *  stored as given, NaN and infinities included; get_ErrorInfo() accepts
 *  only values strictly between 1.0 and 5.0. */
GCLKGAMMA_API void setGammaValue(float gamma);

/*! set_GammaModel() : stores a gamma model selector.  It has no effect on the
 *  tables: process() always sets the model to 1. */
GCLKGAMMA_API void set_GammaModel(int model);

/*! set_MergeBit() : stores the merge-bit mode, which chooses how many low bits
 *  of the scan order stay in place: 0 -> none (plain bit reversal), 1 -> one,
 *  2 -> two, any other value -> three.  At real gray levels of exactly 2048,
 *  4096, 8192, 16384 and 32768 process() uses plain bit reversal whatever the
 *  mode. */
GCLKGAMMA_API void set_MergeBit(int mode);

/*! setGammaDelta() : stores a delta (in gray-level counts) that process() adds
 *  to every inner entry of the optimized curve, entries 1 to 254; the first
 *  and last entries are left as they are.  Sums wrap in 32 bits. */
GCLKGAMMA_API void setGammaDelta(int delta);

/*! reserve() : stores the diagnostic code.  When it equals
 *  (day of month + hour + minute of the local time) * M, with M the library's
 *  build-time multiplier GCLKGAMMA_DIAG_MULTIPLIER (1000 unless the build
 *  chose another), process() writes the snapshot file "test.gamma" into the
 *  current directory.  The default 0 never matches. */
GCLKGAMMA_API void reserve(int code);

/* =========================================================================
 * Validation and derived values
 * ========================================================================= */

/*! get_ErrorInfo() : derives the real gray level and its bit depth from the
 *  parameters and validates them.
 *  - If the frame frequency is not 0, the real gray level becomes
 *    trunc(float(refresh * GCLK) / float(frame)) - 1, the product taken in
 *    32-bit arithmetic that wraps; otherwise it keeps its previous value.
 *  - The bit depth becomes the smallest of 11..16 whose power of two is at
 *    least the real gray level (11 below 2048, 16 above 32768).
 *  Both are stored whatever the result.  The checks run in this order and
 *  the first failing one decides:
 *  @return GCLKGAMMA_ERR_GAMMA (1) if gamma >= 5.0 or gamma <= 1.0 or gamma
 *          is a NaN (quiet or signalling, either sign; process() run anyway
 *          gives a standard curve of -2147483648 for it),
 *          GCLKGAMMA_ERR_GRAY_LEVEL (2) if the real gray
 *          level is above 65536 or below 10, GCLKGAMMA_ERR_GRAY_LEVEL_BIT (3)
 *          if the bit depth is outside 11..16, else GCLKGAMMA_OK (0). */
GCLKGAMMA_API int get_ErrorInfo(void);

/*! getRealGrayLevel() : @return the real gray level derived by the last
 *  get_ErrorInfo(), or 0 if it has not been called. */
GCLKGAMMA_API int getRealGrayLevel(void);

/*! getGrayLevelBit() : @return the bit depth (11..16) derived by the last
 *  get_ErrorInfo(), or 0 if it has not been called. */
GCLKGAMMA_API int getGrayLevelBit(void);

/* =========================================================================
 * Computation and result
 * ========================================================================= */

/*! process() : computes the gamma-correction table from the stored parameters
 *  and the values derived by the last get_ErrorInfo(), prints the trace to
 *  standard output, writes "test.gamma" if the diagnostic code matches (see
 *  reserve()), and sets the completion flag.  Repeated calls with unchanged
 *  parameters give the same table.  A real gray level above 65536 or below
 *  0 leaves the table of the previous call (or none) in place. */
GCLKGAMMA_API void process(void);

/*! isGammaCorrectionOverFlag() : @return true after a process() call until the
 *  next getCorrectedDataSet(), false otherwise (and before any process()). */
GCLKGAMMA_API GCLKGAMMA_BOOL isGammaCorrectionOverFlag(void);

/*! getCorrectedDataSet() : copies the result table into `buffer` and clears the
 *  completion flag.  After a process() this is GCLKGAMMA_TABLE_SIZE (256)
 *  values, so `buffer` must hold at least 256 ints; before any process(), or
 *  when no table could be computed yet, nothing is copied.  The table is not
 *  changed, so it can be fetched again.  A null `buffer` copies nothing and
 *  still clears the flag. */
GCLKGAMMA_API void getCorrectedDataSet(int *buffer);

/* =========================================================================
 * Thread-safe interface
 *
 * The same computation as the fifteen functions, as one call from settings
 * to tables.  Nothing here touches the process-wide parameters, the
 * completion flag or the diagnostic code; nothing is printed or written to
 * a file.  Any number of threads may call these functions at once, each
 * with its own structures.
 *
 *     gclkgamma_settings s;
 *     gclkgamma_tables t;
 *     gclkgamma_settings_init(&s);       // the library's defaults
 *     s.gclk = 130;
 *     s.frame_fre = 60;
 *     s.refresh_fre = 960;
 *     s.gamma = 2.2f;
 *     int code = gclkgamma_compute(&s, &t);
 *     if (code != GCLKGAMMA_OK)
 *         fprintf(stderr, "rejected: %s\n", gclkgamma_error_text(code));
 *     else
 *         load_into_driver(t.result, GCLKGAMMA_TABLE_SIZE);
 * ========================================================================= */

/* The six settings the setters of the fifteen functions store. */
typedef struct gclkgamma_settings {
    int   gclk;         /* grayscale-clock cycles per refresh period */
    int   frame_fre;    /* frame frequency */
    int   refresh_fre;  /* refresh frequency */
    float gamma;        /* gamma exponent */
    int   merge_bit;    /* merge-bit mode */
    int   delta;        /* delta added to codes 1..254 of the optimized curve */
} gclkgamma_settings;

/* The derived values and the four tables of one computation. */
typedef struct gclkgamma_tables {
    int real_gray_level;
    int gray_level_bit;
    int standard[256];
    int optimized[256];   /* with the delta added, as the trace and the dump show it */
    int cutoff[256];
    int result[256];      /* what getCorrectedDataSet() hands over */
} gclkgamma_tables;

/* The layout stated under "Binary interface" above, checked where the
 * compiler can (C11 and C++11); older compilers simply skip the checks. */
#if defined(__cplusplus) && __cplusplus >= 201103L
#  define GCLKGAMMA_LAYOUT_CHECK(expr, why) static_assert(expr, why)
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
#  define GCLKGAMMA_LAYOUT_CHECK(expr, why) _Static_assert(expr, why)
#endif
#ifdef GCLKGAMMA_LAYOUT_CHECK
GCLKGAMMA_LAYOUT_CHECK(sizeof(int) == 4 && sizeof(float) == 4, "int and float are 32 bits");
GCLKGAMMA_LAYOUT_CHECK(sizeof(gclkgamma_settings) == 24, "gclkgamma_settings is 24 bytes");
GCLKGAMMA_LAYOUT_CHECK(offsetof(gclkgamma_settings, gamma) == 12, "gamma at offset 12");
GCLKGAMMA_LAYOUT_CHECK(offsetof(gclkgamma_settings, delta) == 20, "delta at offset 20");
GCLKGAMMA_LAYOUT_CHECK(sizeof(gclkgamma_tables) == 4104, "gclkgamma_tables is 4104 bytes");
GCLKGAMMA_LAYOUT_CHECK(offsetof(gclkgamma_tables, standard) == 8, "standard at offset 8");
GCLKGAMMA_LAYOUT_CHECK(offsetof(gclkgamma_tables, optimized) == 1032, "optimized at 1032");
GCLKGAMMA_LAYOUT_CHECK(offsetof(gclkgamma_tables, cutoff) == 2056, "cutoff at offset 2056");
GCLKGAMMA_LAYOUT_CHECK(offsetof(gclkgamma_tables, result) == 3080, "result at offset 3080");
#  undef GCLKGAMMA_LAYOUT_CHECK
#endif

/*! gclkgamma_settings_init() : sets `*settings` to the library's defaults:
 *  GCLK, frame and refresh 0, gamma 3.0, merge-bit 0, delta 0.  A null
 *  pointer is ignored. */
GCLKGAMMA_API void gclkgamma_settings_init(gclkgamma_settings *settings);

/*! gclkgamma_compute() : validates and computes.  It behaves like a process
 *  that has just loaded the library and calls the six setters with
 *  `*settings`, then get_ErrorInfo() and, only when that returned 0,
 *  process() and getCorrectedDataSet(): no earlier call of any function
 *  influences it.  A frame frequency of 0 therefore gives a real gray level
 *  of 0 and code 2.  doubleFre() has no counterpart: put its GCLK count
 *  (1 -> 1024, 2 -> 512, 4 -> 256, 8 -> 128) into `gclk`.
 *  @return the code get_ErrorInfo() would return for these settings (0..3).
 *          On 0 every field of `*tables` is filled; on 1..3 only
 *          real_gray_level and gray_level_bit are, and the four tables are
 *          set to zeros without computing anything from the settings.  GCLKGAMMA_ERR_NULL (-1) if a pointer is null
 *          (`*tables` is then untouched), GCLKGAMMA_ERR_NO_MEMORY (-2) if the
 *          few kilobytes of working memory could not be had (`*tables` is
 *          then all zeros).
 *  Prints nothing, writes no file, touches no global state: any number of
 *  threads may call it at once. */
GCLKGAMMA_API int gclkgamma_compute(const gclkgamma_settings *settings, gclkgamma_tables *tables);

/*! gclkgamma_error_text() : @return a short English sentence for each code
 *  gclkgamma_compute() or get_ErrorInfo() returns (-2..3), such as "The
 *  gamma exponent must lie strictly between 1 and 5."; "Unknown code." for
 *  any other; never NULL.  The text is static ASCII: do not free it. */
GCLKGAMMA_API const char *gclkgamma_error_text(int code);

#ifdef __cplusplus
}
#endif

#endif /* GCLKGAMMA_H */
