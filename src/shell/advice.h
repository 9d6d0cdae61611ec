// Settings advice: from a panel's limits (the grayscale clock a driver may run
// at, the scan lines, the frame and refresh frequencies) to the timings whose
// result tables have the smoothest dark end, and, for a setting whose real
// gray level is refused, the nearest accepted value of each timing parameter.
//
// The clock model is an approximation: the grayscale clock runs at
// (GCLK + line overhead) x scan lines x refresh frequency cycles per second.
// Every candidate within the limit is computed by the library and judged by
// the sweep's figures (analyzeTable).  Pure: no I/O; the tool, the page and
// the Python module list the same rows from the same limits.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pipeline/compute.h"
#include "shell/axis_text.h"

namespace gclkgamma::shell {

struct AdviceLimits {
    std::vector<int32_t> frameFres;  // one or more frame frequencies, in this order
    int32_t scanLines = 0;
    int64_t maxClockHz = 0;          // the driver's grayscale clock limit, in Hz
    int32_t lineOverhead = 0;        // extra cycles per line (line-switch time)
    int32_t minRefresh = 960;
    int32_t maxRefresh = 7680;
    int32_t refreshStep = 0;         // 0: the multiples of each frame frequency
    IntAxis gclk;                    // default 16:1024
    IntAxis mergeBit;                // default 0:3
    int32_t delta = 0;
    std::vector<float> gammas = {3.0f};  // one, or three (red, green, blue)
    int darkCodes = 32;              // the dark end: codes 0..darkCodes-1 (1..256)
    int top = 10;                    // rows to list (at least 1)
};

// One candidate of the grid, in the sweep's order: GCLK outermost, then
// frame, refresh (ascending), merge-bit.
struct AdviceCandidate {
    uint64_t gridIndex = 0;
    int32_t gclk = 0;
    int32_t frameFre = 0;
    int32_t refreshFre = 0;
    int32_t mergeBit = 0;
    int64_t clockHz = 0;  // what the model says the candidate needs
};

// A judged candidate: accepted is true when every channel's code is 0 and
// every result table never falls and stays within 0..65535; the figures are
// those of the worst channel.
struct AdviceRow {
    AdviceCandidate candidate;
    bool accepted = false;
    int code = 0;              // the first channel's code that is not 0, or 0
    int realGrayLevel = 0;
    int darkLevels = 0;        // distinct result values among codes 0..darkCodes-1 (fewest)
    int64_t faintest = -1;     // smallest nonzero result value (largest of the channels); -1: none
    int64_t largestStep = 0;   // largest step of the table (largest of the channels)
    bool falls = false;
    bool outOfRange = false;
};

// The limits as typed, in the tool's options (every shell reads them alike).
struct AdviceTexts {
    std::string frameFre;          // "50" or "50,60"
    std::string scanLines;
    std::string maxGclkMhz;
    std::string minRefresh = "960";
    std::string maxRefresh = "7680";
    std::string refreshStep;       // empty: multiples of the frame frequency
    std::string gclk = "16:1024";
    std::string mergeBit = "0:3";
    std::string delta = "0";
    std::string gamma = "3.0";     // "X" or "R,G,B"
    std::string darkCodes = "32";
    std::string top = "10";
    std::string lineOverhead = "0";
};

// Reads the texts into `limits`; the message names the option ("--scan-lines:
// 'x' is not a whole decimal number"), empty on success.  A missing required
// text is told as "--scan-lines and --max-gclk-mhz are required".
std::string readAdviceTexts(const AdviceTexts &texts, AdviceLimits &limits);

// The clock a candidate needs: (gclk + lineOverhead) x scanLines x refresh.
int64_t clockHz(const AdviceLimits &limits, int32_t gclk, int32_t refreshFre);

// The refresh frequencies tried at one frame frequency, ascending.
std::vector<int32_t> refreshValues(const AdviceLimits &limits, int32_t frameFre);

// Why the limits themselves are nonsense (empty when they are usable).
std::string limitsProblem(const AdviceLimits &limits);

struct CandidateGrid {
    std::vector<AdviceCandidate> kept;  // within the clock limit, in grid order
    uint64_t total = 0;                 // candidates before the clock limit
    std::optional<AdviceCandidate> smallestClock;  // the least demanding of all
};

// Every candidate of the grid and those within the clock limit.
CandidateGrid adviceCandidates(const AdviceLimits &limits);

// Computes one candidate with the library and judges it.
AdviceRow judgeCandidate(const AdviceLimits &limits, const AdviceCandidate &candidate);

// True when row a ranks before row b: accepted first, then more dark levels,
// then a smaller faintest level, a higher refresh, a smaller largest step,
// then the grid order.
bool ranksBefore(const AdviceRow &a, const AdviceRow &b);

// The accepted rows, ranked, at most limits.top of them.
std::vector<AdviceRow> rankAdvice(const AdviceLimits &limits, std::vector<AdviceRow> judged);

struct Advice {
    std::vector<AdviceRow> rows;  // ranked; empty when `error` is not
    std::string error;            // why no row can be listed (no newline)
    uint64_t candidates = 0;      // within the clock limit
};

// The whole advice: candidates, judged on `jobs` threads (1: this thread
// only), ranked.  The error names the limit that excludes every candidate.
Advice advise(const AdviceLimits &limits, unsigned jobs = 1);

// "12.345678": a clock in Hz as MHz, exact, without trailing zeros.
std::string megahertzText(int64_t hz);

// A clock limit in MHz as typed ("25", "12.5"; at most 6 decimals, positive)
// in Hz; nullopt for anything else.
std::optional<int64_t> parseMegahertz(const std::string &text);

// The options that reproduce a row:
//   "--gclk 224 --frame-fre 50 --refresh-fre 7680 --gamma 2.2 --merge-bit 0 --delta 0"
std::string adviceOptions(const AdviceLimits &limits, const AdviceRow &row);

// The rows as text: "table" (aligned, then the first row as a command line),
// "csv" or "json".
std::string formatAdvice(const AdviceLimits &limits, const Advice &advice, const std::string &format);

// The CSV header and rows alone (shared by the Python module's DataFrame).
std::string adviceCsv(const AdviceLimits &limits, const Advice &advice);

// For a real gray level out of range: the nearest accepted value of each
// timing parameter with the others unchanged, derived exactly as the library
// does (deriveRealGrayLevel), among positive values whose product does not
// wrap, e.g.
//   "GCLK 427 at frame 50 Hz and refresh 7680 Hz gives 65586; GCLK at most 426,
//    or refresh at most 7674 Hz, or frame at least 51 Hz is accepted"
// Empty when the level is accepted or no parameter alone can fix it.
struct NearestValue {
    const char *parameter = "";  // "gclk", "refresh_fre", "frame_fre"
    bool atMost = false;         // true: "at most value", false: "at least value"
    int32_t value = 0;
};
std::vector<NearestValue> nearestAccepted(int32_t gclk, int32_t frameFre, int32_t refreshFre);
// The names are those of the shell's messages (the module: "gclk",
// "refresh_fre", "frame_fre").
std::string nearestAcceptedText(int32_t gclk, int32_t frameFre, int32_t refreshFre,
                                const char *gclkName = "GCLK", const char *refreshName = "refresh",
                                const char *frameName = "frame");

}  // namespace gclkgamma::shell
