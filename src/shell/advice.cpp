// Settings advice (advice.h): the candidates of a grid within the clock
// limit, each computed by the library and judged by the sweep's figures, and
// the ranking; the nearest accepted timing of a refused setting.
#include "shell/advice.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <span>
#include <system_error>
#include <thread>

#include "pipeline/validation.h"
#include "shell/number_text.h"
#include "shell/report.h"
#include "shell/settings_csv.h"
#include "shell/table_figures.h"

namespace gclkgamma::shell {
namespace {

// Larger grids would take hours; a limit on them is a clear refusal instead.
constexpr uint64_t kMaxCandidates = 50'000'000;

// The separator differs by use: "," inside an option or a CSV field, ", " inside a JSON array.
std::string gammaText(const AdviceLimits &limits, const char *separator) {
    std::string out;
    for (std::size_t i = 0; i < limits.gammas.size(); ++i) {
        out += fmt::format("{}{}", i == 0 ? "" : separator, formatSingle(limits.gammas[i]));
    }
    return out;
}

// Gamma 2 lies within its range and grayLevelBitFor gives 11 to 16 for any level, so the outcome
// depends on the level alone: 10 to 65536 is accepted.
bool acceptedLevel(int32_t level) {
    return validationCode(2.0f, level, grayLevelBitFor(level)) == kOk;
}

// The smallest v in [lo, hi] for which pred holds, pred false then true
// along the range; hi + 1 when it never holds.
template <typename Pred>
int64_t firstTrue(int64_t lo, int64_t hi, Pred pred) {
    // Binary search over [a, b), where b starts one past the range and is not itself tested. The
    // 64-bit bounds let hi be INT32_MAX without hi + 1 overflowing. For the range 1..10 and v >=
    // 4, the probes 6, 3, 5 and 4 end at 4.
    int64_t a = lo;
    int64_t b = hi + 1;
    while (a < b) {
        const int64_t mid = a + (b - a) / 2;
        if (pred(static_cast<int32_t>(mid))) {
            b = mid;
        } else {
            a = mid + 1;
        }
    }
    return a;
}

// The accepted interval of a parameter on [1, top] where the level rises
// with it: [lo, hi], empty when lo > hi.
template <typename Level>
std::pair<int64_t, int64_t> risingInterval(int64_t top, Level level) {
    // The upper end is the value just before the level first exceeds 65536, or `top` if it does
    // not. If even `top` gives a level below 10, lo becomes top + 1 and hi is `top`, which is the
    // empty interval. Both searches need a level that does not fall as v grows.
    const int64_t lo = firstTrue(1, top, [&](int32_t v) { return level(v) >= 10; });
    const int64_t hi = firstTrue(1, top, [&](int32_t v) { return level(v) > 65536; }) - 1;
    return {lo, hi};
}

// Gives the end of the interval closest to `current`, with the flag telling whether that end is an
// upper limit. A value already inside gives nothing, as there is nothing to move, and so does an
// empty interval.
std::optional<NearestValue> nearestIn(const char *name, int32_t current, int64_t lo, int64_t hi) {
    if (lo > hi) {
        return std::nullopt;
    }
    if (current > hi) {
        return NearestValue{name, true, static_cast<int32_t>(hi)};
    }
    if (current < lo) {
        return NearestValue{name, false, static_cast<int32_t>(lo)};
    }
    return std::nullopt;
}

}  // namespace

// Returns the first problem as a sentence, or an empty string once `limits` is filled and has
// passed limitsProblem. After a failure `limits` may be partly filled.
std::string readAdviceTexts(const AdviceTexts &t, AdviceLimits &limits) {
    // Starting from a fresh object keeps values of an earlier call out and leaves the default step
    // in place when that text is blank.
    limits = AdviceLimits{};
    std::vector<std::string> missing;
    // The required texts are checked together before any is parsed, so one message can name all
    // that are blank, such as "--frame-fre, --scan-lines and --max-gclk-mhz are required".
    for (const auto &[name, text] : {std::pair{"--frame-fre", &t.frameFre}, {"--scan-lines", &t.scanLines},
                                     {"--max-gclk-mhz", &t.maxGclkMhz}}) {
        if (trimBlanks(*text).empty()) {
            missing.emplace_back(name);
        }
    }
    if (!missing.empty()) {
        std::string names;
        for (std::size_t i = 0; i < missing.size(); ++i) {
            names += fmt::format("{}{}", i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ", missing[i]);
        }
        return names + (missing.size() == 1 ? " is required" : " are required");
    }
    std::string error;
    // Writes the target only when the text parses; otherwise it leaves the message in `error`,
    // which the callers below return.
    const auto readInt = [&error](const char *name, const std::string &text, int32_t &target) {
        const Int32Text parsed = readInt32(text);
        if (!parsed.value) {
            error = fmt::format("{}: {}", name, parsed.error);
            return false;
        }
        target = *parsed.value;
        return true;
    };
    int32_t dark = 0;
    int32_t top = 0;
    // The || chain stops at the first failure, so `error` still belongs to the first bad option
    // when it is returned.
    if (!readInt("--scan-lines", t.scanLines, limits.scanLines) ||
        !readInt("--min-refresh", t.minRefresh, limits.minRefresh) ||
        !readInt("--max-refresh", t.maxRefresh, limits.maxRefresh) ||
        (!trimBlanks(t.refreshStep).empty() && !readInt("--refresh-step", t.refreshStep, limits.refreshStep)) ||
        !readInt("--delta", t.delta, limits.delta) || !readInt("--dark-codes", t.darkCodes, dark) ||
        !readInt("--top", t.top, top) || !readInt("--line-overhead", t.lineOverhead, limits.lineOverhead)) {
        return error;
    }
    // A step of 0 inside AdviceLimits selects multiples of the frame frequency, a mode chosen by
    // leaving the text blank. A typed 0 is therefore refused here, although limitsProblem accepts
    // it.
    if (!trimBlanks(t.refreshStep).empty() && limits.refreshStep < 1) {
        return fmt::format("--refresh-step {} is not positive: it must be at least 1", limits.refreshStep);
    }
    limits.darkCodes = dark;
    limits.top = top;
    for (const std::string &part : splitList(t.frameFre)) {
        int32_t f = 0;
        if (!readInt("--frame-fre", part, f)) {
            return fmt::format("{}{}", error, wholeHertzHint(part));
        }
        limits.frameFres.push_back(f);
    }
    if (const std::optional<int64_t> hz = parseMegahertz(t.maxGclkMhz)) {
        limits.maxClockHz = *hz;
    } else {
        return fmt::format("--max-gclk-mhz: '{}' is not a positive number of MHz (at most 6 decimals)",
                           trimBlanks(t.maxGclkMhz));
    }
    if (std::string e = parseIntAxis(t.gclk, limits.gclk); !e.empty()) {
        return fmt::format("--gclk: {}", e);
    }
    if (std::string e = parseIntAxis(t.mergeBit, limits.mergeBit); !e.empty()) {
        return fmt::format("--merge-bit: {}", e);
    }
    limits.gammas.clear();
    for (const std::string &part : splitList(t.gamma)) {
        const std::optional<float> g = parseSingle(part);
        // The level 100 and depth 11 are acceptable placeholders, and validationCode judges gamma
        // first, so this tests the exponent alone. Exactly 1 and exactly 5 are refused too.
        if (!isDecimalReal(part) || !g || validationCode(*g, 100, 11) == kGammaOutOfRange) {
            return fmt::format("--gamma: '{}' is not a gamma exponent: it must lie strictly between 1 and 5",
                               part);
        }
        limits.gammas.push_back(*g);
    }
    return limitsProblem(limits);
}

// GCLK is widened before the sum, so the whole product is formed in 64 bits. GCLK 1024 without
// overhead, 32 scan lines and refresh 3840 need 125,829,120 Hz, which is already more than many
// settings away from a 32-bit overflow can grow.
int64_t clockHz(const AdviceLimits &limits, int32_t gclk, int32_t refreshFre) {
    return (static_cast<int64_t>(gclk) + limits.lineOverhead) * limits.scanLines * refreshFre;
}

// With a positive step the values run from minRefresh in that step, whatever the frame frequency.
// With step 0 they are the multiples of the frame frequency within the limits.
std::vector<int32_t> refreshValues(const AdviceLimits &limits, int32_t frameFre) {
    std::vector<int32_t> values;
    if (limits.refreshStep > 0) {
        // The 64-bit counter lets the last addition pass INT32_MAX without overflowing, so the
        // loop ends even when maxRefresh is that value.
        for (int64_t r = limits.minRefresh; r <= limits.maxRefresh; r += limits.refreshStep) {
            values.push_back(static_cast<int32_t>(r));
        }
    } else if (frameFre > 0) {
        // Rounds up to the first multiple that is not below minRefresh: for 1000 and frame
        // frequency 60, (1000 + 59) / 60 = 17, so the values start at 1020.
        const int64_t first = (static_cast<int64_t>(limits.minRefresh) + frameFre - 1) / frameFre;
        for (int64_t r = std::max<int64_t>(first, 1) * frameFre; r <= limits.maxRefresh;
             r += frameFre) {
            values.push_back(static_cast<int32_t>(r));
        }
    }
    return values;
}

// Gives the first rule the limits break, or an empty string. The grid code depends on these rules:
// the count below divides by the frame frequency, and rankAdvice casts `top` to an unsigned size,
// so both must have been found positive.
std::string limitsProblem(const AdviceLimits &limits) {
    if (limits.frameFres.empty()) {
        return "give the frame frequency with --frame-fre N (one or a list)";
    }
    for (const int32_t f : limits.frameFres) {
        if (f <= 0) {
            return fmt::format("frame frequency {} is not positive: it must be at least 1", f);
        }
    }
    if (limits.scanLines <= 0) {
        return fmt::format("--scan-lines {} is not positive: give the lines the panel scans", limits.scanLines);
    }
    if (limits.maxClockHz <= 0) {
        return "give the driver's grayscale clock limit with --max-gclk-mhz F (a positive number)";
    }
    if (limits.lineOverhead < 0) {
        return fmt::format("--line-overhead {} is negative: it counts cycles per line", limits.lineOverhead);
    }
    if (limits.minRefresh < 1) {
        return fmt::format("--min-refresh {} is not positive: it must be at least 1", limits.minRefresh);
    }
    if (limits.minRefresh > limits.maxRefresh) {
        return fmt::format("--min-refresh {} is above --max-refresh {}", limits.minRefresh,
                           limits.maxRefresh);
    }
    if (limits.refreshStep < 0) {
        return fmt::format("--refresh-step {} is negative", limits.refreshStep);
    }
    // One gamma gives one table per candidate; three give a table each for R, G and B, and the
    // candidate is judged on all three.
    if (limits.gammas.size() != 1 && limits.gammas.size() != 3) {
        return "give one gamma, or three as R,G,B";
    }
    if (limits.darkCodes < 1 || limits.darkCodes > 256) {
        return fmt::format("--dark-codes {} is out of range: it must be 1..256", limits.darkCodes);
    }
    if (limits.top < 1) {
        return fmt::format("--top {} is not positive: it must be at least 1", limits.top);
    }
    if (limits.gclk.size() == 0 || limits.mergeBit.size() == 0) {
        return "the GCLK and merge-bit axes must hold at least one value";
    }
    // Counted, not listed: a range of 2^31 refresh values is refused without
    // being held.
    uint64_t refreshes = 0;
    // Uses the same start and step as refreshValues, so the two must change together. For
    // 1000..4000 and frame frequency 60 the first value is 1020 and (4000 - 1020) / 60 + 1 = 50
    // values are counted.
    for (const int32_t f : limits.frameFres) {
        const int64_t step = limits.refreshStep > 0 ? limits.refreshStep : f;
        const int64_t first = limits.refreshStep > 0
                                  ? limits.minRefresh
                                  : (static_cast<int64_t>(limits.minRefresh) + f - 1) / f * f;
        // A first value above maxRefresh means no value at all; without the test the negative
        // difference could turn into a huge unsigned count.
        if (first <= limits.maxRefresh) {
            refreshes += static_cast<uint64_t>((limits.maxRefresh - first) / step + 1);
        }
    }
    if (refreshes > kMaxCandidates) {
        return fmt::format("the grid holds more than {} candidates; narrow the refresh range",
                           kMaxCandidates);
    }
    const uint64_t per = refreshes * limits.mergeBit.size();
    // Dividing the limit avoids forming the full product, which could overflow. A count of 0 skips
    // the division and passes, and advise then explains that no refresh frequency fits.
    if (per != 0 && limits.gclk.size() > kMaxCandidates / per) {
        return fmt::format("the grid holds more than {} candidates; narrow --gclk or the refresh range",
                           kMaxCandidates);
    }
    return {};
}

// Lists the grid with GCLK outermost, then frame frequency, refresh and merge bit. That order
// fixes each gridIndex, which ranksBefore uses to settle ties. Limits that limitsProblem has
// passed keep the grid to a bounded size.
CandidateGrid adviceCandidates(const AdviceLimits &limits) {
    CandidateGrid grid;
    std::vector<std::vector<int32_t>> refreshes;
    for (const int32_t f : limits.frameFres) {
        refreshes.push_back(refreshValues(limits, f));
    }
    uint64_t index = 0;
    for (uint64_t g = 0; g < limits.gclk.size(); ++g) {
        const int32_t gclk = limits.gclk.at(g);
        for (std::size_t f = 0; f < limits.frameFres.size(); ++f) {
            for (const int32_t refresh : refreshes[f]) {
                for (uint64_t m = 0; m < limits.mergeBit.size(); ++m) {
                    // The index also advances for candidates that are dropped below, so it gives
                    // the place in the whole grid and not in `kept`.
                    AdviceCandidate c{index++, gclk, limits.frameFres[f], refresh,
                                      limits.mergeBit.at(m), clockHz(limits, gclk, refresh)};
                    ++grid.total;
                    // Tracked over the whole grid, including candidates beyond the limit, because
                    // advise names it when nothing fits. Among equal clocks the first stays.
                    if (!grid.smallestClock || c.clockHz < grid.smallestClock->clockHz) {
                        grid.smallestClock = c;
                    }
                    if (c.clockHz <= limits.maxClockHz) {
                        grid.kept.push_back(c);
                    }
                }
            }
        }
    }
    return grid;
}

// Computes one table per gamma and keeps the worst figure over them, so that a good channel cannot
// hide a poor one. It works on its own row and tables, and several threads run it at once.
AdviceRow judgeCandidate(const AdviceLimits &limits, const AdviceCandidate &candidate) {
    AdviceRow row;
    row.candidate = candidate;
    row.accepted = true;
    Tables tables;
    for (std::size_t i = 0; i < limits.gammas.size(); ++i) {
        const Settings settings{candidate.gclk,      candidate.frameFre, candidate.refreshFre,
                                limits.gammas[i],    candidate.mergeBit, limits.delta};
        const int32_t code = computeTables(settings, tables);
        row.realGrayLevel = tables.realGrayLevel;
        // One refused gamma settles the candidate. An empty table that came with kOk is given a
        // nonzero code too, because advise recognises rejected candidates by `code`.
        if (code != kOk || tables.result.empty()) {
            row.accepted = false;
            row.code = code != kOk ? code : kRealGrayLevelOutOfRange;
            return row;
        }
        const std::span<const int32_t> result(tables.result.data(), tables.result.size());
        const TableFigures all = analyzeTable(result);
        // The dark figures cover the first darkCodes entries; the min is needed because first()
        // must not be asked for more entries than the span holds.
        const TableFigures dark = analyzeTable(
            result.first(std::min<std::size_t>(result.size(), static_cast<std::size_t>(limits.darkCodes))));
        // Searches for the smallest value above zero, with -1 standing for none. The entries 0, 0,
        // 3, 7 give 3.
        int64_t faintest = -1;
        for (const int32_t v : result) {
            if (v > 0 && (faintest < 0 || v < faintest)) {
                faintest = v;
            }
        }
        row.falls = row.falls || all.fallCount > 0;
        row.outOfRange = row.outOfRange || all.outOfRangeCount > 0;
        // The first gamma sets the figures and later ones can only worsen them: fewer dark levels,
        // a higher faintest level, a larger step. Faintest levels of 3, 5 and 2 give 5.
        if (i == 0) {
            row.darkLevels = dark.distinctLevels;
            row.faintest = faintest;
            row.largestStep = all.largestStep;
        } else {
            row.darkLevels = std::min(row.darkLevels, dark.distinctLevels);
            // A table without a nonzero entry shows no level at all: the worst.
            row.faintest = (row.faintest < 0 || faintest < 0) ? -1 : std::max(row.faintest, faintest);
            row.largestStep = std::max(row.largestStep, all.largestStep);
        }
    }
    row.accepted = !row.falls && !row.outOfRange;
    return row;
}

// Compares by acceptance, then more dark levels, a lower faintest level, a higher refresh and a
// smaller largest step. The grid index differs between candidates of one grid, so no two tie and
// the ranking does not depend on how threads shared the work.
bool ranksBefore(const AdviceRow &a, const AdviceRow &b) {
    if (a.accepted != b.accepted) {
        return a.accepted;
    }
    if (a.darkLevels != b.darkLevels) {
        return a.darkLevels > b.darkLevels;
    }
    // No nonzero level ranks after every level.
    const uint64_t fa = static_cast<uint64_t>(a.faintest);
    // The cast turns -1 into the largest 64-bit value, which places it behind any real level in
    // the plain comparison below.
    const uint64_t fb = static_cast<uint64_t>(b.faintest);
    if (fa != fb) {
        return fa < fb;
    }
    if (a.candidate.refreshFre != b.candidate.refreshFre) {
        return a.candidate.refreshFre > b.candidate.refreshFre;
    }
    if (a.largestStep != b.largestStep) {
        return a.largestStep < b.largestStep;
    }
    return a.candidate.gridIndex < b.candidate.gridIndex;
}

// Drops unaccepted rows first, so fewer than `top` rows, or none, may come back. Sorting just the
// part that is kept spares ordering the rest of a large grid.
std::vector<AdviceRow> rankAdvice(const AdviceLimits &limits, std::vector<AdviceRow> judged) {
    std::erase_if(judged, [](const AdviceRow &r) { return !r.accepted; });
    const std::size_t keep = std::min(judged.size(), static_cast<std::size_t>(limits.top));
    std::partial_sort(judged.begin(), judged.begin() + static_cast<std::ptrdiff_t>(keep), judged.end(),
                      ranksBefore);
    judged.resize(keep);
    return judged;
}

// Runs the steps in order: check the limits, list the grid, judge the candidates that fit the
// clock, then rank. Each stage that leaves nothing to go on with fills `error`, and `rows` stays
// empty.
Advice advise(const AdviceLimits &limits, unsigned jobs) {
    Advice advice;
    advice.error = limitsProblem(limits);
    if (!advice.error.empty()) {
        return advice;
    }
    const CandidateGrid grid = adviceCandidates(limits);
    advice.candidates = grid.kept.size();
    // An empty grid and a grid wholly beyond the clock limit need different changes from the user,
    // so they get separate messages.
    if (grid.total == 0) {
        advice.error = fmt::format(
            "no refresh frequency lies between --min-refresh {} and --max-refresh {}{}", limits.minRefresh,
            limits.maxRefresh,
            limits.refreshStep > 0 ? "" : " as a multiple of the frame frequency (sub-periods are whole)");
        return advice;
    }
    if (grid.kept.empty()) {
        // At least one candidate was counted, so smallestClock holds a value here.
        const AdviceCandidate &c = *grid.smallestClock;
        advice.error = fmt::format(
            "no candidate fits --max-gclk-mhz {}: the smallest clock needed is {} MHz "
            "(GCLK {}{} x {} scan lines x refresh {} Hz); raise --max-gclk-mhz, or lower --gclk, "
            "--min-refresh or --scan-lines",
            megahertzText(limits.maxClockHz), megahertzText(c.clockHz), c.gclk,
            limits.lineOverhead > 0 ? fmt::format(" + {} cycles", limits.lineOverhead) : "",
            limits.scanLines, c.refreshFre);
        return advice;
    }

    // Sized before any thread starts, so the vector does not move and each thread writes just the
    // elements it claims, without a lock.
    std::vector<AdviceRow> judged(grid.kept.size());
    // At least one worker, even for 0 jobs, and no more workers than candidates.
    const unsigned threads =
        static_cast<unsigned>(std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(judged.size(), 1)));
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        // The atomic increment hands each index to one thread. A thread that finishes early takes
        // the next candidate, which evens out uneven work.
        for (std::size_t k = next++; k < judged.size(); k = next++) {
            judged[k] = judgeCandidate(limits, grid.kept[k]);
        }
    };
    // This thread works too; where no thread can be started (a build
    // without threads, such as the page's), it does all the work.
    std::vector<std::thread> pool;
    // Counting starts at 1 because the calling thread is the first worker. When a start fails, the
    // loop ends and the threads already running share the remaining candidates.
    for (unsigned t = 1; t < threads; ++t) {
        try {
            pool.emplace_back(work);
        } catch (const std::system_error &) {
            break;
        }
    }
    work();
    // All workers must have finished before the rows are read below.
    for (std::thread &t : pool) {
        t.join();
    }
    uint64_t rejected = 0;
    uint64_t falling = 0;
    uint64_t outside = 0;
    for (const AdviceRow &r : judged) {
        // The counts explain an empty result, and are taken before rankAdvice drops the rows. A
        // table can both fall and leave the range, so the last two counts may overlap.
        rejected += r.code != 0 ? 1 : 0;
        falling += r.code == 0 && r.falls ? 1 : 0;
        outside += r.code == 0 && r.outOfRange ? 1 : 0;
    }
    advice.rows = rankAdvice(limits, std::move(judged));
    if (advice.rows.empty()) {
        advice.error = fmt::format(
            "none of the {} candidates within --max-gclk-mhz {} gives a table the library accepts that "
            "never falls and stays within 0..65535 ({} rejected by the library, {} falling, {} "
            "outside 0..65535)",
            grid.kept.size(), megahertzText(limits.maxClockHz), rejected, falling, outside);
    }
    return advice;
}

// Writes six decimals and trims the zeros at the end: 125829120 becomes "125.82912". Trimming
// stops at the point, so 20000000 becomes "20" and keeps its own zero.
std::string megahertzText(int64_t hz) {
    std::string text = fmt::format("{}.{:06}", hz / 1'000'000, hz % 1'000'000);
    while (text.back() == '0') {
        text.pop_back();
    }
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

// Reads the digits in integer arithmetic, so the limit is exact to 1 Hz and no rounding can shift
// the comparison with a candidate's clock. "12.5" gives 12 x 1,000,000 + 500,000 = 12,500,000.
std::optional<int64_t> parseMegahertz(const std::string &typed) {
    const std::string_view text = trimBlanks(typed);
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    std::string_view fraction = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    // Nine whole digits keep the result below 10^15. Both ".5" and "12." are refused, since a part
    // on either side of a point must have digits.
    if (whole.empty() || whole.size() > 9 || fraction.size() > 6 ||
        (dot != std::string_view::npos && fraction.empty())) {
        return std::nullopt;
    }
    int64_t hz = 0;
    for (const char c : whole) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        hz = hz * 10 + (c - '0');
    }
    int64_t micro = 0;
    // Missing decimals count as zeros, so the fraction "5" is read as 500000.
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = i < fraction.size() ? fraction[i] : '0';
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        micro = micro * 10 + (c - '0');
    }
    hz = hz * 1'000'000 + micro;
    if (hz <= 0) {
        return std::nullopt;
    }
    return hz;
}

// Writes the settings as command-line options. All gammas go into one comma-separated argument
// without blanks, so a shell keeps them together.
std::string adviceOptions(const AdviceLimits &limits, const AdviceRow &row) {
    const AdviceCandidate &c = row.candidate;
    return fmt::format("--gclk {} --frame-fre {} --refresh-fre {} --gamma {} --merge-bit {} --delta {}",
                       c.gclk, c.frameFre, c.refreshFre, gammaText(limits, ","), c.mergeBit,
                       limits.delta);
}

// Three gammas contain commas, as does the option text that repeats them, so both go through
// csvField to stay one field each.
std::string adviceCsv(const AdviceLimits &limits, const Advice &advice) {
    std::string out =
        "rank,gclk,frame_fre,refresh_fre,gamma,merge_bit,delta,dark_levels,faintest,largest_step,"
        "real_gray_level,clock_mhz,options\n";
    int rank = 0;
    for (const AdviceRow &r : advice.rows) {
        const AdviceCandidate &c = r.candidate;
        out += fmt::format("{},{},{},{},{},{},{},{},{},{},{},{},{}\n", ++rank, c.gclk, c.frameFre,
                           c.refreshFre, csvField(gammaText(limits, ",")), c.mergeBit, limits.delta,
                           r.darkLevels, r.faintest, r.largestStep, r.realGrayLevel,
                           megahertzText(c.clockHz), csvField(adviceOptions(limits, r)));
    }
    return out;
}

// Any format other than "csv" or "json" gives the text table.
std::string formatAdvice(const AdviceLimits &limits, const Advice &advice, const std::string &format) {
    if (format == "csv") {
        return adviceCsv(limits, advice);
    }
    const std::string gamma = gammaText(limits, ",");
    if (format == "json") {
        // The comma goes in front of every object but the first, so none trails the last; without
        // rows the result is "[]". One gamma is written as a plain number, three as an array.
        std::string out = "[";
        int rank = 0;
        for (const AdviceRow &r : advice.rows) {
            const AdviceCandidate &c = r.candidate;
            out += fmt::format(
                "{}\n  {{\"rank\": {}, \"gclk\": {}, \"frame_fre\": {}, \"refresh_fre\": {}, "
                "\"gamma\": {}, \"merge_bit\": {}, \"delta\": {}, \"dark_levels\": {}, "
                "\"faintest\": {}, \"largest_step\": {}, \"real_gray_level\": {}, \"clock_mhz\": {}, "
                "\"options\": \"{}\"}}",
                rank == 0 ? "" : ",", rank + 1, c.gclk, c.frameFre, c.refreshFre,
                limits.gammas.size() == 1 ? gamma : fmt::format("[{}]", gammaText(limits, ", ")), c.mergeBit,
                limits.delta, r.darkLevels, r.faintest, r.largestStep, r.realGrayLevel,
                megahertzText(c.clockHz), adviceOptions(limits, r));
            ++rank;
        }
        return out + (rank == 0 ? "]\n" : "\n]\n");
    }
    std::string out = fmt::format(
        "{} candidates within {} MHz (clock = (GCLK + {}) x {} scan lines x refresh, an "
        "approximation); best {} by dark levels among codes 0..{}, faintest level, refresh, "
        "largest step:\n",
        advice.candidates, megahertzText(limits.maxClockHz), limits.lineOverhead, limits.scanLines,
        advice.rows.size(), limits.darkCodes - 1);
    // The column widths are repeated in the row format below and must match it for the columns to
    // line up.
    out += fmt::format("{:>4} {:>6} {:>5} {:>7} {:>5} {:>11} {:>8} {:>12} {:>9} {:>10}  {}\n", "rank",
                       "gclk", "frame", "refresh", "merge", "dark_levels", "faintest", "largest_step",
                       "real_gray", "clock_mhz", "options");
    int rank = 0;
    for (const AdviceRow &r : advice.rows) {
        const AdviceCandidate &c = r.candidate;
        out += fmt::format("{:>4} {:>6} {:>5} {:>7} {:>5} {:>11} {:>8} {:>12} {:>9} {:>10}  {}\n", ++rank,
                           c.gclk, c.frameFre, c.refreshFre, c.mergeBit, r.darkLevels, r.faintest,
                           r.largestStep, r.realGrayLevel, megahertzText(c.clockHz),
                           adviceOptions(limits, r));
    }
    // The rows come ranked, so the front one is the best.
    if (!advice.rows.empty()) {
        out += fmt::format("\nbest: gclkgamma {}\n", adviceOptions(limits, advice.rows.front()));
    }
    return out;
}

// Changes one parameter at a time and leaves the other two as given, so each result is a remedy on
// its own. A parameter is skipped when another one it depends on is not positive.
std::vector<NearestValue> nearestAccepted(int32_t gclk, int32_t frameFre, int32_t refreshFre) {
    std::vector<NearestValue> out;
    constexpr int64_t kTop = std::numeric_limits<int32_t>::max();
    if (frameFre > 0 && refreshFre > 0) {
        // The top of the range keeps v * refreshFre within 32 bits; beyond it the product would
        // wrap, and the level would no longer rise with v. With frame frequency 60 and refresh
        // 3840 the level is 64v - 1, so GCLK 1 to 1024 is accepted and 2048 leads to "at most
        // 1024".
        const auto [lo, hi] = risingInterval(kTop / refreshFre, [&](int32_t v) {
            return deriveRealGrayLevel(v, frameFre, refreshFre, 0);
        });
        if (auto n = nearestIn("gclk", gclk, lo, hi)) {
            out.push_back(*n);
        }
    }
    if (frameFre > 0 && gclk > 0) {
        const auto [lo, hi] = risingInterval(kTop / gclk, [&](int32_t v) {
            return deriveRealGrayLevel(gclk, frameFre, v, 0);
        });
        if (auto n = nearestIn("refresh_fre", refreshFre, lo, hi)) {
            out.push_back(*n);
        }
    }
    // Here the product does not depend on v, so it is checked once as a whole, in 64 bits.
    if (gclk > 0 && refreshFre > 0 && static_cast<int64_t>(gclk) * refreshFre <= kTop) {
        // The level falls as the frame frequency rises.
        const auto level = [&](int32_t v) { return deriveRealGrayLevel(gclk, v, refreshFre, 0); };
        // The searches swap roles: the low end is where the level first drops to 65536 or less,
        // the high end is the last value before it drops below 10. GCLK 1024 and refresh 3840
        // accept frame frequencies 60 to 357469.
        const int64_t lo = firstTrue(1, kTop, [&](int32_t v) { return level(v) <= 65536; });
        const int64_t hi = firstTrue(1, kTop, [&](int32_t v) { return level(v) < 10; }) - 1;
        if (auto n = nearestIn("frame_fre", frameFre, lo, hi)) {
            out.push_back(*n);
        }
    }
    // Only values the library's own check accepts are offered.
    std::erase_if(out, [&](const NearestValue &n) {
        const std::string_view p = n.parameter;
        // Recomputes the level with the one parameter replaced, through the same formula that the
        // searches used.
        const int32_t level = deriveRealGrayLevel(p == "gclk" ? n.value : gclk,
                                                  p == "frame_fre" ? n.value : frameFre,
                                                  p == "refresh_fre" ? n.value : refreshFre, 0);
        return !acceptedLevel(level);
    });
    return out;
}

// Joins the remedies into one sentence under the caller's names, or gives an empty string when
// there is none. GCLK 2048, frame frequency 60 and refresh 3840 give GCLK at most 1024, or refresh
// at most 1920 Hz, or frame frequency at least 120 Hz.
std::string nearestAcceptedText(int32_t gclk, int32_t frameFre, int32_t refreshFre,
                                const char *gclkName, const char *refreshName, const char *frameName) {
    const std::vector<NearestValue> values = nearestAccepted(gclk, frameFre, refreshFre);
    if (values.empty()) {
        return {};
    }
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const NearestValue &n = values[i];
        const std::string_view p = n.parameter;
        const char *name = p == "gclk" ? gclkName : p == "refresh_fre" ? refreshName : frameName;
        // GCLK is a count and gets no unit; the other two are frequencies in Hz.
        text += fmt::format("{}{} at {} {}{}", i == 0 ? "" : ", or ", name, n.atMost ? "most" : "least",
                            n.value, p == "gclk" ? "" : " Hz");
    }
    return fmt::format("{} is accepted", text);
}

}  // namespace gclkgamma::shell
