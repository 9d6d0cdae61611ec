// The report of one run: the texts the command-line tool prints and the web
// page offers for download, built from the settings as the user gave them and
// the tables the core computed.  Everything here is pure: no file or console
// I/O, no global state, no exceptions thrown on purpose (a failure comes back
// as a message), so the same code built natively and with emscripten gives the
// same bytes for the same run.
//
// Use:
//
//     gclkgamma::shell::Run run;
//     run.gclk = 130; run.frameFre = 60; run.refreshFre = 960;
//     run.channels = {gclkgamma::shell::Channel{2.2f, "2.2"}};   // or three: r, g, b
//     gclkgamma::shell::computeRun(run);            // fills code and tables per channel
//     if (!run.accepted()) { ... rejectionText(run, i) for each rejected channel ... }
//     const auto out = gclkgamma::shell::render(run, {gclkgamma::shell::Format::kCsv});
//     if (!out.ok) { ... out.error ... } else { ... out.text ... }
//     for (const std::string &w : gclkgamma::shell::warnings(run)) { ... }
//
// All texts are ASCII and end every line with '\n'.  The SVG plot of a run is
// in plot_svg.h.  Messages carry no program-name prefix: the tool
// adds "gclkgamma: ", the page shows them as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pipeline/compute.h"
#include "shell/settings.h"

namespace gclkgamma::shell {

// One colour channel: its gamma exponent and what the core computed for it.
struct Channel {
    float gamma = 3.0f;     // the exponent in single precision, as the core takes it
    std::string gammaText;  // what the user typed ("2.2", "1e-50"), for messages;
                            // empty: the shortest text of `gamma`
    int32_t code = 0;       // computeTables()'s code, 0..3 (0: accepted)
    Tables tables;          // as computeTables() left them; may be computed whatever the code
};

// One run: the settings as the user gave them and one or three channels.
struct Run : SharedSettings {
    std::vector<Channel> channels;  // 1 channel, or 3: red, green, blue (in this order)

    bool threeChannels() const { return channels.size() == 3; }
    // True when every channel's code is 0.
    bool accepted() const;
};

// The core's settings for channel `index` of `run`.
Settings coreSettings(const Run &run, std::size_t index);

// Runs computeTables() for every channel: fills code and tables.  Thread-safe
// (the core's computation is); one run's channels are computed one after the
// other.
void computeRun(Run &run);

// "red", "green", "blue" for the channels of a three-channel run, "" for a
// single channel; and the one-letter suffix "r", "g", "b" ("" for one).
std::string_view channelName(const Run &run, std::size_t index);
std::string_view channelSuffix(const Run &run, std::size_t index);

// ---------------------------------------------------------------------------
// Shared lines

// The shortest decimal text that reads back as the same single-precision
// value ("2.2", "3", "1e-05"); "nan", "-nan", "inf", "-inf" for the others.
std::string formatSingle(float value);

// The settings in words, shared by the table header, the C comment and the
// plot title (no newline):
//   "GCLK 130, frame frequency 60, refresh frequency 960, gamma 2.2, merge-bit 0, delta 0"
// With --double-fre: "GCLK 256 (double-fre 4), ..."; with three channels:
//   "..., gamma 2.2/2.4/2.6 (red/green/blue), ...".
std::string settingsLine(const Run &run);

// The settings as the options of the tool (no newline):
//   "--gclk 130 --frame-fre 60 --refresh-fre 960 --gamma 2.2 --merge-bit 0 --delta 0"
std::string commandLine(const Run &run);

// "real gray level 2079, bit depth 12, result = cutoff * 2^4 = cutoff * 16"
// (no newline), from the first channel (the derived values do not depend on
// the gamma).
std::string derivedLine(const Run &run);

// ---------------------------------------------------------------------------
// Judging the run

// One line (no newline) naming the rejected parameter, its value and the
// accepted range, for a channel whose code is not 0, e.g.
//   "gamma 1e-50 is out of range: the gamma exponent must lie strictly between 1 and 5"
//   "frame frequency 0 is not positive: ..."
// In a three-channel run a gamma message names the channel ("red gamma 6 ...").
// `names` are the shell's words for the timing settings: the tool's own, or
// the Python module's argument names ("gclk -130 is not positive: ...").
struct SettingNames {
    const char *gclk;        // "GCLK 0 is not positive"
    const char *frameFre;    // "frame frequency 0 is not positive"
    const char *refreshFre;  // "refresh frequency 0 is not positive"
    const char *refresh;     // in the formula "refresh * GCLK / frame - 1"
    const char *frame;
};
inline constexpr SettingNames kToolNames{"GCLK", "frame frequency", "refresh frequency", "refresh",
                                         "frame"};
inline constexpr SettingNames kModuleNames{"gclk", "frame_fre", "refresh_fre", "refresh_fre",
                                           "frame_fre"};
std::string rejectionText(const Run &run, std::size_t index,
                          const SettingNames &names = kToolNames);

// The problems of the result tables that a firmware engineer must know of
// before loading them, one line each (no "warning: " prefix, no newline):
// entries outside 0..65535 and tables that fall, each with how many entries,
// the first code and its value; in a three-channel run each names its channel.
// Empty when the tables are fine.  An empty result table gives no warning
// here (render() refuses it).
std::vector<std::string> warnings(const Run &run);

// "warning: <line>\n" for each line of warnings(run).
std::string formatWarnings(const Run &run);

// Why `name` cannot be the C array's name: empty when it can; otherwise a
// text such as "'int' is a C keyword".  Refuses what is not an identifier, C
// keywords (C89 to C23), names reserved to the implementation (a leading
// underscore) and names ending in "_t" (reserved by POSIX).
std::string cNameProblem(std::string_view name);

// ---------------------------------------------------------------------------
// The formats

enum class Format { kTable, kCsv, kJson, kC, kValues, kMem, kCoe, kMif, kIhex, kBin, kVhdl };
enum class CType { kInt32, kUint16, kUint32 };
// The byte order of a word in the byte-image formats (ihex, bin).
enum class Endian { kLittle, kBig };

// Every value of each, in the order the tool lists them.
inline constexpr Format kFormats[] = {Format::kTable, Format::kCsv, Format::kJson, Format::kC,
                                      Format::kValues, Format::kMem, Format::kCoe, Format::kMif,
                                      Format::kIhex, Format::kBin, Format::kVhdl};
inline constexpr CType kCTypes[] = {CType::kInt32, CType::kUint16, CType::kUint32};
inline constexpr Endian kEndians[] = {Endian::kLittle, Endian::kBig};

// "table", "csv", "json", "c", "values", "mem", "coe", "mif", "ihex", "bin",
// "vhdl"; "int32_t", "uint16_t", "uint32_t"; "little", "big".
std::string_view formatName(Format format);
std::string_view cTypeName(CType type);
std::string_view endianName(Endian endian);

// The value a name (exactly as the functions above write it) stands for.
std::optional<Format> formatNamed(std::string_view name);
std::optional<CType> cTypeNamed(std::string_view name);
std::optional<Endian> endianNamed(std::string_view name);

// The extensions that choose a format for a file named without one (the
// tool's -o, the module's write()), lower case with their dot, in the order
// the tool lists them: .csv .json .h .hpp .hh .hxx .c .cc .cpp .txt .mem
// .coe .mif .hex .ihex .bin .vhd .vhdl.  A name without an extension gets the
// text table.
struct FormatExtension {
    std::string_view extension;
    Format format;
};
inline constexpr FormatExtension kFormatExtensions[] = {
    {".csv", Format::kCsv},   {".json", Format::kJson}, {".h", Format::kC},
    {".hpp", Format::kC},     {".hh", Format::kC},      {".hxx", Format::kC},
    {".c", Format::kC},       {".cc", Format::kC},      {".cpp", Format::kC},
    {".txt", Format::kValues}, {".mem", Format::kMem},  {".coe", Format::kCoe},
    {".mif", Format::kMif},   {".hex", Format::kIhex},  {".ihex", Format::kIhex},
    {".bin", Format::kBin},   {".vhd", Format::kVhdl},  {".vhdl", Format::kVhdl}};

// The format an extension (with its dot, in any case) chooses, if any.
std::optional<Format> formatForExtension(std::string_view extension);
// The extension a file of `format` is named with: the first of
// kFormatExtensions that chooses it (".h", ".txt", ".hex", ".vhd"); "" for
// the text table.
std::string_view formatExtension(Format format);
// Why a file name's extension chooses no format, in the words every shell
// uses, naming the way to give one (the tool's "--format", the module's
// "format="):
//   "the extension .dat names no format; give --format (table, csv, json, c,
//    values, mem, coe, mif, ihex, bin, vhdl) or an extension of one (.csv ...)"
std::string unknownExtensionText(std::string_view extension, std::string_view formatOption);

// The formats that hold the result table as memory words for a block RAM or a
// flash image (mem, coe, mif, ihex, bin, vhdl): --word-bits applies to them.
bool isMemoryFormat(Format format);
// The formats that lay the words out as bytes (ihex, bin): --endian applies.
bool isByteFormat(Format format);

struct FormatOptions {
    Format format = Format::kTable;
    std::string cName = "gclkgamma_table";  // --format c: the array name (checked by render)
    CType cType = CType::kInt32;             // --format c: the element type
    bool hex = false;                       // --format c: values in hexadecimal
    int wordBits = 16;                      // memory formats: 16 or 32 bits a word
    Endian endian = Endian::kLittle;         // ihex and bin: the bytes of a word
};

struct Rendered {
    bool ok = false;
    std::string text;   // the whole output when ok
    std::string error;  // one line (no newline) when not ok
};

// The run in one format.  Refuses, with a message and no text:
// - a run whose result table is empty in some channel (a rejected setting
//   computed anyway, where the cutoff stage refused), whatever the format;
// - a C header whose name cNameProblem() refuses;
// - a C header of uint16_t or uint32_t when an entry does not fit the type,
//   naming the first such code and its value;
// - a memory format whose word (options.wordBits, 16 or 32, unsigned) cannot
//   hold an entry, naming the first such code and its value, and a word width
//   other than 16 and 32.
// `text` holds raw bytes for Format::kBin, ASCII for every other format.
Rendered render(const Run &run, const FormatOptions &options);

// The formats themselves, for a run render() accepts:
//
// table: the settings line, the derived line, a line per channel the library
//   rejected, an empty line, then aligned columns "code standard optimized
//   cutoff result" (one channel) or "code result_r result_g result_b" (three).
std::string formatTable(const Run &run);
// csv: one table, one row per input code: "code,standard,optimized,cutoff,result"
//   for one channel; "code,standard_r,standard_g,standard_b,optimized_r,...,
//   result_b" for three.  A missing entry is an empty field.
std::string formatCsv(const Run &run);
// json: {"version", "parameters", "derived", "tables"} for one channel (the
//   gamma in "parameters", the code in "derived"); for three,
//   {"version", "parameters", "derived", "channels": [{"channel", "gamma",
//   "error_code", "accepted", "tables"} x3]}.  "double_fre" follows "gclk" in
//   "parameters" when it was given.  A gamma that is not finite is null.
std::string formatJson(const Run &run);
// c: a C header with `static const <type> <name>[256]` (or <name>_r, _g, _b),
//   a comment with the settings and a WARNING line per warning.
std::string formatCHeader(const Run &run, const FormatOptions &options);
// values: the result values, one line per code; three columns separated by a
//   space for three channels.
std::string formatValues(const Run &run);

// The memory formats.  The words are the result table, unsigned, of
// options.wordBits bits; three channels are laid out red, green, blue one
// after another (addresses 0..255, 256..511, 512..767).  Where the format has
// comments they open the file: the command that made it, the settings, the
// derived values, any rejection and warning, the layout, the word width and
// the byte order.  Each needs a run render() accepts with these options.
//
// mem: for Verilog's $readmemh: one hexadecimal word per line, "//" comments
//   (one before each channel's words).
std::string formatMem(const Run &run, const FormatOptions &options);
// coe: a Xilinx coefficient file: "memory_initialization_radix=16;",
//   "memory_initialization_vector=" and the words separated by commas, one a
//   line, the last followed by ";"; ";" comments.
std::string formatCoe(const Run &run, const FormatOptions &options);
// mif: an Intel (Altera) memory initialization file: DEPTH, WIDTH,
//   ADDRESS_RADIX=HEX, DATA_RADIX=HEX, "CONTENT BEGIN", "address : word;"
//   lines, "END;"; "--" comments.
std::string formatMif(const Run &run, const FormatOptions &options);
// ihex: the words as bytes (options.endian) from address 0 in Intel HEX.
std::string formatIhex(const Run &run, const FormatOptions &options);
// bin: the words as bytes (options.endian), nothing else.
std::string formatBin(const Run &run, const FormatOptions &options);
// vhdl: a package gclkgamma_table_pkg with the word type (std_logic_vector),
//   the table type (array (0 to 255)) and the constant gclkgamma_table, or
//   gclkgamma_table_r, _g and _b for three channels; "--" comments.
std::string formatVhdl(const Run &run, const FormatOptions &options);

// An Intel HEX image of `bytes` from address 0: data records of 16 bytes (the
// last may be shorter), an extended linear address record before the first
// record of every 64 KiB above the first, and the end-of-file record; lines
// end in "\n".
std::string intelHex(std::string_view bytes);

// --summary: per channel, the result table's distinct levels and range, the
// smallest and largest step, whether it falls (up to five places) and the
// entries outside 0..65535 (up to five).  Three channels get a heading line
// each ("red channel, gamma 2.2:") and their lines indented by two spaces.
std::string formatSummary(const Run &run);

}  // namespace gclkgamma::shell
