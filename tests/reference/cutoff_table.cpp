// The cutoff table maps the optimized curve onto the GCLK slots the driver
// actually lights.  The scan order lists the 2^bits slots; its first R + 1
// places are the slots the real gray level R can use, and the values behind
// them are slots that do not exist on this panel.  Every such value below an
// optimized level pushes that level, and all later ones, one count further
// up, so that the level still covers the same number of usable slots:
//
//     for each optimized value o, with c values taken so far:
//         take out every remaining value v < o + c, raising c by one each,
//         until none is left below o + c; the cutoff entry is o + c.
//
// Values taken stay out, and c carries over from entry to entry.
//
// The literal walk goes over the remaining values again after each take; at
// 16 bits that is tens of thousands of values per entry.  But the walk always
// ends with every remaining value at or above o + c and every taken one below
// it, so the taken values are always the smallest ones.  With the remaining
// values sorted and p of them taken (c == p), entry o settles at
//
//     while p < M and sorted[p] < o + p: p += 1
//
// and the whole table takes one pass over the sorted values.  That holds as
// long as o + c cannot wrap past INT32_MAX; where it could, the wrapped
// threshold makes the walk's order matter, and the remaining entries are
// settled by the literal walk instead, skipping the entries that cannot take
// anything.
//
// The scan orders the driver builds hold each of 0 .. N-1 once, so the
// remaining values are "sorted" by marking them in a bitmap of N bits, which
// stays in the first-level cache; the values are read once, in scan order.
// Counting them into an array of N counters instead would scatter writes at
// bit-reversed addresses over N counters, which keep landing in the same
// cache sets.  Values outside 0 .. N-1, or repeated, take the general path:
// a sorted copy.
#include "reference/cutoff_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <optional>

#include "common/int32_arith.h"
#include "pipeline/driver.h"
#include "reference/scan_order.h"

namespace gclkgamma {
namespace {

// The guard: R, read as unsigned, must not exceed the scan order's length.
bool guardPasses(std::span<const int32_t> scan, int32_t realGrayLevel) {
    return static_cast<uint64_t>(static_cast<uint32_t>(realGrayLevel)) <= scan.size();
}

// How many scan entries are dropped: R + 1, or all of them when the scan
// order holds exactly R entries.
std::size_t droppedCount(std::span<const int32_t> scan, int32_t realGrayLevel) {
    const uint64_t drop = static_cast<uint64_t>(static_cast<uint32_t>(realGrayLevel)) + 1;
    return static_cast<std::size_t>(std::min<uint64_t>(drop, scan.size()));
}

// Settles the optimized values from `first` on by the literal walk over
// `copy`, taking values out of it in place; `taken` is the count so far.
void walkLiterally(Table &copy, std::span<const int32_t> optimize, std::size_t first,
                   int32_t taken, Table &out) {
    for (std::size_t b = first; b < optimize.size(); ++b) {
        const int32_t o = optimize[b];
        bool tookAny = true;
        while (tookAny && !copy.empty()) {
            tookAny = false;
            std::size_t kept = 0;
            for (std::size_t i = 0; i < copy.size(); ++i) {
                const int32_t v = copy[i];
                if (v < wrapAdd(o, taken)) {
                    taken = wrapAdd(taken, 1);
                    tookAny = true;
                } else {
                    copy[kept++] = v;
                }
            }
            copy.resize(kept);
        }
        out.push_back(wrapAdd(o, taken));
    }
}

// Sorts `values` ascending, by counting when they span a range not much
// larger than their number (the scan order's values are 0 .. N-1).
void sortValues(Table &values, std::vector<uint32_t> &counts) {
    if (values.empty()) {
        return;
    }
    const auto [lowIt, highIt] = std::minmax_element(values.begin(), values.end());
    const int64_t low = *lowIt;
    const uint64_t span = static_cast<uint64_t>(int64_t{*highIt} - low) + 1;
    if (span > 4 * static_cast<uint64_t>(values.size()) + 64) {
        std::sort(values.begin(), values.end());
        return;
    }
    counts.assign(static_cast<std::size_t>(span), 0);
    for (const int32_t v : values) {
        ++counts[static_cast<std::size_t>(int64_t{v} - low)];
    }
    std::size_t at = 0;
    for (std::size_t offset = 0; offset < counts.size(); ++offset) {
        for (uint32_t c = counts[offset]; c != 0; --c) {
            values[at++] = static_cast<int32_t>(low + static_cast<int64_t>(offset));
        }
    }
}

// Whether o + c stays within int32 for every count c the entry can reach.
bool thresholdCannotWrap(int32_t o, std::size_t remaining) {
    return int64_t{o} + static_cast<int64_t>(remaining) <= std::numeric_limits<int32_t>::max();
}

// The literal walk for the entries from `first` on, as walkLiterally() does
// it, but an entry whose threshold lies at or below the smallest value left
// takes nothing and costs no pass: the walk keeps that smallest value, found
// on the passes it makes anyway.  Where the threshold has wrapped (or the
// optimized values fall) that is most entries, which would otherwise cost a
// pass over every value left each.
void walkSkippingIdleEntries(Table &copy, std::span<const int32_t> optimize, std::size_t first,
                             int32_t taken, Table &out) {
    int32_t smallest = std::numeric_limits<int32_t>::max();
    for (const int32_t v : copy) {
        smallest = std::min(smallest, v);
    }
    for (std::size_t b = first; b < optimize.size(); ++b) {
        const int32_t o = optimize[b];
        if (copy.empty() || smallest >= wrapAdd(o, taken)) {
            out.push_back(wrapAdd(o, taken));
            continue;
        }
        bool tookAny = true;
        while (tookAny && !copy.empty()) {
            tookAny = false;
            std::size_t kept = 0;
            smallest = std::numeric_limits<int32_t>::max();
            for (std::size_t i = 0; i < copy.size(); ++i) {
                const int32_t v = copy[i];
                if (v < wrapAdd(o, taken)) {
                    taken = wrapAdd(taken, 1);
                    tookAny = true;
                } else {
                    copy[kept++] = v;
                    smallest = std::min(smallest, v);
                }
            }
            copy.resize(kept);
        }
        out.push_back(wrapAdd(o, taken));
    }
}

// Settles the entries from `first` on by the literal walk, once the threshold
// could wrap.  The values taken so far are exactly those of `behind` below
// `smallestLeft` (every copy of a value is taken at once, since taking one
// raises the threshold past the others), so what is left, in scan order, is
// the rest of `behind`; with nothing left there is no `smallestLeft`.
void finishByWalking(std::span<const int32_t> behind, std::optional<int32_t> smallestLeft,
                     std::span<const int32_t> optimize, std::size_t first, std::size_t taken,
                     Table &out, Table &copy) {
    copy.clear();
    if (smallestLeft) {
        for (const int32_t v : behind) {
            if (v >= *smallestLeft) {
                copy.push_back(v);
            }
        }
    }
    walkSkippingIdleEntries(copy, optimize, first, static_cast<int32_t>(taken), out);
}

// The number of set bits.  std::popcount compiles to a library call for
// processors without a population-count instruction, as the baseline x86
// targets are; this stays inline.
constexpr int bitCount(uint64_t w) {
    w = w - ((w >> 1) & 0x5555555555555555u);
    w = (w & 0x3333333333333333u) + ((w >> 2) & 0x3333333333333333u);
    w = (w + (w >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<int>((w * 0x0101010101010101u) >> 56);
}

// Marks the values of `behind` in a bitmap over 0 .. limit-1.  Returns false,
// for the general path, when a value lies outside that range or appears more
// than once.
bool markDistinct(std::span<const int32_t> behind, std::size_t limit,
                  std::vector<uint64_t> &marks) {
    if (limit > std::numeric_limits<uint32_t>::max()) {
        return false;
    }
    const auto bound = static_cast<uint32_t>(limit);
    marks.assign((limit + 63) / 64, 0);
    uint64_t *const words = marks.data();
    for (const int32_t v : behind) {
        const auto u = static_cast<uint32_t>(v);
        if (u >= bound) {
            return false;
        }
        words[u >> 6] |= uint64_t{1} << (u & 63);
    }
    // A repeated value marks no new bit.  Counting afterwards is cheaper than
    // testing each bit before setting it, which makes every mark wait for the
    // one before it.
    std::size_t marked = 0;
    for (const uint64_t w : marks) {
        marked += static_cast<std::size_t>(bitCount(w));
    }
    return marked == behind.size();
}

// kClearBitInByte[b][r]: the position of the clear bit of rank r (from 0) in
// the byte b, or 8 where b has no such bit.
constexpr auto kClearBitInByte = [] {
    std::array<std::array<uint8_t, 8>, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned rank = 0;
        for (auto &position : table[b]) {
            position = 8;
        }
        for (unsigned i = 0; i < 8; ++i) {
            if (((b >> i) & 1u) == 0) {
                table[b][rank++] = static_cast<uint8_t>(i);
            }
        }
    }
    return table;
}();

// How many set bits of `w` have fewer than `gaps` clear bits below them: the
// set bits below the clear bit of rank gaps - 1.  Found without branching
// on the data, from the running count of clear bits byte by byte.
int valuesWithFewerGaps(uint64_t w, int64_t gaps) {
    constexpr uint64_t kBytes = 0x0101010101010101u;
    if (gaps <= 0) {
        return 0;
    }
    const uint64_t clear = ~w;
    if (gaps > bitCount(clear)) {
        return bitCount(w);
    }
    // Byte i of `running`: the clear bits in bytes 0..i (at most 64).
    uint64_t c = clear - ((clear >> 1) & 0x5555555555555555u);
    c = (c & 0x3333333333333333u) + ((c >> 2) & 0x3333333333333333u);
    c = (c + (c >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    const uint64_t running = c * kBytes;
    // The bytes whose running count stays below `gaps` come first; each sets
    // its top bit in (gaps - 1 | 0x80) - running.
    const auto below = static_cast<uint64_t>(gaps - 1);
    const uint64_t before = (((below * kBytes) | (0x80 * kBytes)) - running) & (0x80 * kBytes);
    const int byte = bitCount(before);
    const int clearBefore = byte == 0 ? 0 : static_cast<int>((running >> (8 * byte - 8)) & 0xffu);
    const auto wordByte = static_cast<std::size_t>((w >> (8 * byte)) & 0xffu);
    const int position =
        8 * byte + kClearBitInByte[wordByte][static_cast<std::size_t>(gaps - 1 - clearBefore)];
    return bitCount(w & ((uint64_t{1} << position) - 1));
}

// The value of rank `rank` (from 0) among the marked ones.
int32_t markedValueOfRank(const std::vector<uint64_t> &marks, std::size_t rank) {
    for (std::size_t word = 0;; ++word) {
        uint64_t w = marks[word];
        const auto ones = static_cast<std::size_t>(bitCount(w));
        if (rank < ones) {
            for (; rank > 0; --rank) {
                w &= w - 1;
            }
            return static_cast<int32_t>(word * 64 + static_cast<std::size_t>(std::countr_zero(w)));
        }
        rank -= ones;
    }
}

// The table from the bitmap of the remaining values.  With distinct values
// of at least 0, sorted[p] - p is the number of gaps below sorted[p]: the
// integers from 0 up that do not remain.  So the sorted walk's test
// sorted[p] < o + p reads "fewer than o gaps below sorted[p]", and since the
// gaps only grow along the sorted values, the count taken after entry b is
// the number of remaining values with fewer than max(O[0..b]) gaps below
// them.  The bitmap is walked once, word by word, counting the gaps.
void settleFromMarks(std::span<const int32_t> behind, const std::vector<uint64_t> &marks,
                     std::span<const int32_t> optimize, Table &out, Table &copy) {
    const std::size_t remaining = behind.size();
    std::size_t word = 0;
    int64_t gapsBefore = 0;        // gaps below bit 0 of marks[word]
    std::size_t valuesBefore = 0;  // remaining values below bit 0 of marks[word]
    std::size_t taken = 0;
    int64_t highest = std::numeric_limits<int64_t>::min();
    for (std::size_t b = 0; b < optimize.size(); ++b) {
        const int32_t o = optimize[b];
        if (!thresholdCannotWrap(o, remaining)) {
            std::optional<int32_t> smallestLeft;
            if (taken < remaining) {
                smallestLeft = markedValueOfRank(marks, taken);
            }
            finishByWalking(behind, smallestLeft, optimize, b, taken, out, copy);
            return;
        }
        if (o > highest) {
            highest = o;
            // Every value of a word whose gaps, added up, stay below o is
            // taken.
            while (word < marks.size()) {
                const int ones = bitCount(marks[word]);
                const int64_t gapsAfter = gapsBefore + 64 - ones;
                if (gapsAfter >= o) {
                    break;
                }
                gapsBefore = gapsAfter;
                valuesBefore += static_cast<std::size_t>(ones);
                ++word;
            }
            taken = valuesBefore;
            if (word < marks.size()) {
                taken += static_cast<std::size_t>(valuesWithFewerGaps(marks[word], o - gapsBefore));
            }
        }
        out.push_back(static_cast<int32_t>(int64_t{o} + static_cast<int64_t>(taken)));
    }
}

// The table from a sorted copy of the remaining values, for any values.
void settleFromSortedCopy(std::span<const int32_t> behind, std::span<const int32_t> optimize,
                          Table &out, CutoffScratch &scratch) {
    Table &sorted = scratch.remaining;
    sorted.assign(behind.begin(), behind.end());
    sortValues(sorted, scratch.counts);

    const std::size_t remaining = sorted.size();
    std::size_t taken = 0;
    for (std::size_t b = 0; b < optimize.size(); ++b) {
        const int32_t o = optimize[b];
        if (!thresholdCannotWrap(o, remaining)) {
            std::optional<int32_t> smallestLeft;
            if (taken < remaining) {
                smallestLeft = sorted[taken];
            }
            finishByWalking(behind, smallestLeft, optimize, b, taken, out, sorted);
            return;
        }
        const int64_t level = o;
        while (taken < remaining && sorted[taken] < level + static_cast<int64_t>(taken)) {
            ++taken;
        }
        out.push_back(static_cast<int32_t>(level + static_cast<int64_t>(taken)));
    }
}

}  // namespace

bool buildCutoffTable(std::span<const int32_t> scan, int32_t realGrayLevel,
                      std::span<const int32_t> optimize, Table &out, CutoffScratch &scratch) {
    if (!guardPasses(scan, realGrayLevel)) {
        return false;
    }
    out.clear();
    const std::span<const int32_t> behind = scan.subspan(droppedCount(scan, realGrayLevel));
    if (markDistinct(behind, scan.size(), scratch.marks)) {
        settleFromMarks(behind, scratch.marks, optimize, out, scratch.remaining);
    } else {
        settleFromSortedCopy(behind, optimize, out, scratch);
    }
    return true;
}

bool buildCutoffTableByWalking(std::span<const int32_t> scan, int32_t realGrayLevel,
                               std::span<const int32_t> optimize, Table &out) {
    if (!guardPasses(scan, realGrayLevel)) {
        return false;
    }
    out.clear();
    const std::span<const int32_t> behind = scan.subspan(droppedCount(scan, realGrayLevel));
    Table copy(behind.begin(), behind.end());
    walkLiterally(copy, optimize, 0, 0, out);
    return true;
}

void runCutoffStagesByWalking(int32_t mergeBit, int32_t realGrayLevel, int32_t grayLevelBit,
                              std::span<const int32_t> optimized, Table &cutoff, Table &result,
                              Table &scanOrder) {
    buildScanOrder(grayLevelBit, keptLowBitsFor(mergeBit, realGrayLevel), scanOrder);
    buildCutoffTableByWalking(scanOrder, realGrayLevel, optimized, cutoff);
    buildResultTable(cutoff, grayLevelBit, result);
}

}  // namespace gclkgamma
