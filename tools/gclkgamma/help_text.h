// The help texts of gclkgamma and gclkgamma sweep: what --help prints above
// and below the options, and the longer texts of single options.  The
// option parser (options.cpp) only arranges them.
#pragma once

namespace gclkgamma::tool::help {

// The constants in this header are inline, so several source files can include it and share one
// definition. Line breaks are part of the strings, and text that grows must be wrapped again by
// hand.
inline constexpr const char *kDescription =
    "gclkgamma computes the gamma-correction table of an LED display driver that\n"
    "counts gray levels in grayscale-clock (GCLK) cycles: one 16-bit output value\n"
    "for each 8-bit input code 0..255.  'gclkgamma sweep --help' evaluates many\n"
    "settings at once; 'gclkgamma advise --help' ranks the timings within a\n"
    "driver's clock limit by their dark end.";

// Repeats limits that the code enforces or prints elsewhere, such as 10..65536 and 11..16 in
// describeRejection(), so both have to change together. The depth turns on a single count: with a
// segment length of 128 instead of 130 the example gives 960 * 128 / 60 - 1 = 2047, which fits 11
// bits, and results then move in steps of 2^5 = 32 instead of 16.
inline constexpr const char *kFooter =
    "How the timing gives the table, in a datasheet's terms:\n"
    "  The frame frequency is the rate of new pictures (e.g. 60 Hz).  The refresh\n"
    "  frequency is how often per second the driver scans the current picture out\n"
    "  to the LEDs (e.g. 960 Hz).  Datasheets split a frame into sub-periods, one\n"
    "  per refresh: sub-periods = refresh / frame (960 / 60 = 16).  In each one a\n"
    "  scan line gets a PWM segment of GCLK grayscale-clock cycles: GCLK is the\n"
    "  datasheet's segment length, the longest a pixel can be lit in one\n"
    "  sub-period.  Over one frame a pixel can so be lit for sub-periods *\n"
    "  segment length = refresh * GCLK / frame cycles, and the table spreads the\n"
    "  input codes 0..255 over\n"
    "\n"
    "      real gray level = refresh * GCLK / frame - 1      (must be 10..65536)\n"
    "\n"
    "  counts per frame.  The bit depth is the smallest of 11..16 bits that holds\n"
    "  the real gray level (up to 2048: 11, up to 4096: 12, ..., above 32768: 16),\n"
    "  and the result values are scaled up to 16 bits:\n"
    "  result = cutoff * 2^(16 - depth).  Frequencies are whole hertz.\n"
    "  Example: a datasheet's segment length of 130 GCLK cycles and 16\n"
    "  sub-periods at 60 frames per second are --gclk 130 --frame-fre 60\n"
    "  --refresh-fre 960 (16 * 60): 960 * 130 / 60 - 1 = 2079 counts per frame,\n"
    "  12 bits, results in steps of 16.\n"
    "  --double-fre M is the driver's frequency-multiplication setting: the\n"
    "  grayscale clock runs M times per refresh period over a shorter count, so\n"
    "  M = 1, 2, 4, 8 stands for GCLK 1024, 512, 256, 128.\n"
    "\n"
    "The four tables (one entry per input code):\n"
    "  standard   the ideal curve L * (code/255)^gamma in gray-level counts\n"
    "             (L the real gray level), rounded down.\n"
    "  optimized  the standard curve with repeated dark entries lifted, so that\n"
    "             neighbouring codes 1..254 never share a level; --delta added.\n"
    "  cutoff     the optimized curve placed in the driver's bit-reversed scan\n"
    "             order of 2^depth slots: each entry is raised by the slots that\n"
    "             its levels skip, so the table ends near 2^depth, not near L.\n"
    "  result     the cutoff table times 2^(16 - depth): what the driver loads.\n"
    "  This is why the result reaches the full 16-bit range while the ideal\n"
    "  curve in gray levels (--plot draws both) ends at L * 2^(16 - depth).\n"
    "\n"
    "Output: the table goes to stdout, or to FILE with -o (-o - is stdout); the\n"
    "format follows FILE's extension (.csv, .json, .h .hpp .hh .hxx .c .cc .cpp\n"
    "for C, .txt for values, .mem, .coe, .mif, .hex or .ihex, .bin, .vhd or\n"
    ".vhdl; a name without extension gets the table) when --format is not\n"
    "given; another extension needs --format.  When --plot, --summary or --dump\n"
    "is given without --format or -o, the table is not printed.  The summary\n"
    "goes to stdout, after the text table if that is printed too; when the\n"
    "table goes to stdout in another format, the summary goes to stderr, so\n"
    "that stdout stays one file of that format.  All files of one run are\n"
    "written together or, after any failure, none of them.\n"
    "Three gammas (--gamma R,G,B) give a red, a green and a blue table.\n"
    "\n"
    "Warnings (stderr, one line each): a result table that falls, or that has\n"
    "entries outside 0..65535.  --strict makes them errors, and also settings\n"
    "the library rejects when --force computes them; the summary is still\n"
    "printed when asked for.\n"
    "\n"
    "Exit status: 0 done (also with warnings); 1 settings the library rejects\n"
    "(without --force, or with --force and --strict), a warning under --strict,\n"
    "or an output that cannot be written; 2 usage error.";

// Ranges include their stop value: 64:1024:64 is 16 settings and 1.8:2.8:0.1 is 11, so the two
// together make 176 rows. The outermost setting changes slowest, which means that all gammas of
// the first GCLK come before the second GCLK.
inline constexpr const char *kSweepDescription =
    "gclkgamma sweep evaluates many settings and writes one row per setting: the\n"
    "settings, the library's code, the real gray level and bit depth, and the\n"
    "result table's figures (distinct levels, smallest and largest step, the first\n"
    "code above 0, whether it falls, entries outside 0..65535).\n"
    "Each setting takes a value, a list (960,1920,3840) or an inclusive range\n"
    "START:STOP[:STEP] (64:1024:64; 1.8:2.8:0.1).  Rows come in grid order: GCLK\n"
    "(or --double-fre) outermost, then frame, refresh, gamma, merge-bit, delta.";

// The column names are both output and input, since a sweep's CSV can be read back as a settings
// file; a renamed column has to change on both sides. The defaults named for missing columns must
// agree with those in kGamma, kMergeBit and kDelta. As an example of the falls figure, the entries
// 0, 5, 3, 4, 2 fall twice, at 3 and at 2.
inline constexpr const char *kSweepFooter =
    "--settings FILE.csv: one setting per row instead of the grid; a header row\n"
    "names the columns like the options (gclk or double-fre, frame-fre,\n"
    "refresh-fre, gamma, merge-bit, delta; '_' for '-' also accepted); missing\n"
    "columns take the defaults (gamma 3.0, merge-bit 0, delta 0).  The file is\n"
    "CSV as spreadsheets write it (RFC 4180): a UTF-8 byte-order mark, CRLF,\n"
    "quoted headers and fields, blanks around fields.  Other columns (a name or\n"
    "panel) label the rows: they lead every output row, unchanged.  The sweep's\n"
    "own CSV is a settings file too: its result columns are recomputed.  Empty\n"
    "lines and lines starting with '#' are skipped; a row may be 65536 bytes\n"
    "long.  A bad row stops the sweep before anything is written.  --settings -\n"
    "reads standard input, and a pipe is read likewise: once, as the rows\n"
    "come; a bad row then stops the sweep where it is found (with -o FILE\n"
    "nothing is written).\n"
    "\n"
    "The columns (csv; the same keys in json, one object per row), after the\n"
    "label columns of a settings file:\n"
    "  gclk, double_fre (when the multiples are swept), frame_fre, refresh_fre,\n"
    "  gamma, merge_bit, delta: the setting; code: the library's code (0 accepted);\n"
    "  real_gray_level, gray_level_bit; distinct_levels, smallest_step and\n"
    "  largest_step of the result table; first_above_zero: the first code whose\n"
    "  entry is above 0; falls: how many times an entry is below the one before\n"
    "  (0: never); out_of_range: entries outside 0..65535.\n"
    "\n"
    "Rejected settings are counted on stderr, or written with their code and\n"
    "empty figures under --keep-rejected.  A progress bar appears on stderr when\n"
    "it is a terminal and the sweep takes longer than a second (for settings\n"
    "from a pipe a count of rows, without a total).\n"
    "\n"
    "Exit status: 0 done; 1 a bad settings file or an output that cannot be\n"
    "written; 2 usage error.";

// gclkgamma: the options of one run.
inline constexpr const char *kGclk =
    "GCLK: the datasheet's segment length, grayscale-clock\n"
    "cycles per PWM segment (one per refresh, or\n"
    "sub-period), the longest a pixel is lit in one";
// Multiple times count stays at 1024, as in 4 * 256. The two options are alternatives, and
// configure() looks at the multiple only when no GCLK is set.
inline constexpr const char *kDoubleFre =
    "frequency multiple instead of --gclk:\n"
    "1, 2, 4, 8 set GCLK to 1024, 512, 256, 128";
// This value is the divisor of the real gray level, which is why 0 has a rejection message of its
// own in describeGrayLevel().
inline constexpr const char *kFrameFre =
    "frame frequency: new pictures per second, whole\n"
    "hertz (e.g. 60)";
// Raising it adds gray levels as well as sub-periods: at 60 frames and GCLK 130, 960 Hz gives 2079
// counts, and 3840 Hz gives 3840 * 130 / 60 - 1 = 8319.
inline constexpr const char *kRefreshFre =
    "refresh frequency: times per second the driver shows\n"
    "the current frame, whole hertz (e.g. 960: 16\n"
    "sub-periods per frame at 60)";
// Both bounds are excluded, as describeGamma() also says. A larger exponent darkens the curve:
// with L = 2079, code 128 stands at 456 counts for gamma 2.2 and at 262 for gamma 3.0.
inline constexpr const char *kGamma =
    "gamma exponent of the ideal curve L * (code/255)^gamma,\n"
    "strictly between 1 and 5 (default 3.0); three values\n"
    "R,G,B give a table per colour channel";
// The exception holds for the exact powers of two only. Round timings usually miss it by one: 960
// * 128 / 60 - 1 is 2047, so the chosen mode still applies there.
inline constexpr const char *kMergeBit =
    "merge-bit mode: low bits of the bit-reversed scan order\n"
    "kept together: 0 none, 1 one, 2 two, other values three;\n"
    "a real gray level of 2048, 4096, ..., 32768 always uses 0\n"
    "(default 0)";
// Counted in gray levels before the scaling to 16 bits, not in units of the result. Codes 0 and
// 255 are left out, so the ends of the optimized curve do not move.
inline constexpr const char *kDelta =
    "gray-level counts added to codes 1..254 of the optimized\n"
    "curve before the cutoff stage (default 0)";
// The rejection code is not lost: formatTable() and formatCHeader() print it with the output. The
// cutoff and result tables may still come out empty.
inline constexpr const char *kForce =
    "compute even when the library rejects the settings\n"
    "(the message becomes a warning)";
// Without --force a rejection already ends with status 1, so this option matters for rejections
// only when both are given.
inline constexpr const char *kStrict =
    "treat the warnings (a table that falls or leaves\n"
    "0..65535) and, with --force, the library's rejection as\n"
    "errors: exit 1, nothing written but the summary";
// Each channel takes 256 words, so green's entry for code 10 lies at address 256 + 10 = 266 and
// three channels fill 768 words. The names listed here are what the user types, so a new format
// needs its line here as well.
inline constexpr const char *kFormat =
    "table (default): aligned columns code, standard,\n"
    "  optimized, cutoff, result under a header (three\n"
    "  channels: code, result_r, result_g, result_b);\n"
    "csv: one table, five columns: code and the four\n"
    "  tables, one row per code (three channels: each\n"
    "  table per channel, standard_r..result_b);\n"
    "json: settings, derived values and the four tables\n"
    "  (three channels: a 'channels' array);\n"
    "c: a C header with the 256 result values;\n"
    "values: the 256 result values, one per line.\n"
    "The result values as memory words (three channels:\n"
    "red, green, blue at addresses 0, 256, 512):\n"
    "mem: Verilog $readmemh, one hex word a line;\n"
    "coe: a Xilinx coefficient file;\n"
    "mif: an Intel/Altera memory initialization file;\n"
    "ihex: an Intel HEX image of the words' bytes;\n"
    "bin: the words' bytes, raw;\n"
    "vhdl: a VHDL package gclkgamma_table_pkg with the\n"
    "  constant gclkgamma_table (three: _r, _g, _b)";
// A lone - is taken as standard output and so cannot name a file.
inline constexpr const char *kOutput =
    "write the table to FILE instead of stdout (- is\n"
    "stdout); a regular file is replaced whole, keeping\n"
    "its mode, never left half-written";
// The name is also upper-cased into the include guard by formatCHeader(), so two headers with the
// same name would shut each other out when included together.
inline constexpr const char *kCName =
    "name of the array in --format c (default gclkgamma_table;\n"
    "with three channels NAME_r, NAME_g, NAME_b)";
// The default holds any entry, as the tables themselves are int32_t. An entry of 65536 would
// already be too large for an unsigned 16-bit type.
inline constexpr const char *kCType =
    "element type of the C array (default int32_t);\n"
    "refused when an entry does not fit";
inline constexpr const char *kHex = "the C array's values in hexadecimal";
// A narrower word does not rescale the values: 12 bits hold 0..4095, so a table that reaches 4096
// is refused.
inline constexpr const char *kWordBits =
    "bits of a memory word in mem, coe, mif, ihex, bin,\n"
    "vhdl (default 16); refused when an entry does not fit";
// Matters only where words are split into bytes: the word 0x1230 is stored as 30 12 in little
// order and as 12 30 in big order. The other memory formats write whole words.
inline constexpr const char *kEndian =
    "byte order of a word in ihex and bin\n"
    "(default little)";
inline constexpr const char *kPlot = "draw the result table and the ideal curve into an SVG file";
// Zero has no logarithm, so entries of 0 have no true position on this axis.
inline constexpr const char *kPlotLog = "logarithmic y axis in the plot, to show the dark end";
// For the entries 0, 16, 48 the figures are three distinct levels, a smallest step of 16 and a
// largest step of 32.
inline constexpr const char *kSummary =
    "print distinct levels, smallest and largest step, whether\n"
    "the table ever falls, entries outside 0..65535";
inline constexpr const char *kDump = "write the diagnostic snapshot DIR/test.gamma";
// Sent to stderr so that a table on stdout stays readable by other programs.
inline constexpr const char *kTrace =
    "write the library's trace of the optimized curve\n"
    "(\"index = value*8\" lines) to stderr";

// gclkgamma sweep: its options.
inline constexpr const char *kSweepSettings =
    "a CSV file with one setting per row, instead of the grid\n"
    "(- reads standard input)";
// Differs from standard output when settings come from a pipe: a bad row found midway leaves no
// file, whereas rows already sent to stdout cannot be taken back.
inline constexpr const char *kSweepOutput = "write the rows to FILE instead of stdout";
// Such rows have empty figures, so a reader of the output must look at the code column first.
inline constexpr const char *kSweepKeepRejected = "write rejected settings too, with their code";
// Same wording and default as --jobs in advise, where the number of cores is taken from the
// system.
inline constexpr const char *kSweepJobs = "threads to compute with (default: all cores)";

}  // namespace gclkgamma::tool::help
