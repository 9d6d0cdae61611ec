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
// settled by the literal walk instead.
#include "pipeline/cutoff_table.h"

#include <algorithm>
#include <limits>

#include "common/int32_arith.h"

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

}  // namespace

bool buildCutoffTable(std::span<const int32_t> scan, int32_t realGrayLevel,
                      std::span<const int32_t> optimize, Table &out, CutoffScratch &scratch) {
    if (!guardPasses(scan, realGrayLevel)) {
        return false;
    }
    out.clear();
    const std::span<const int32_t> behind = scan.subspan(droppedCount(scan, realGrayLevel));
    Table &sorted = scratch.remaining;
    sorted.assign(behind.begin(), behind.end());
    sortValues(sorted, scratch.counts);

    const int64_t remaining = static_cast<int64_t>(sorted.size());
    std::size_t taken = 0;
    for (std::size_t b = 0; b < optimize.size(); ++b) {
        const int32_t o = optimize[b];
        if (int64_t{o} + remaining > std::numeric_limits<int32_t>::max()) {
            // The threshold o + c could wrap while settling this entry: hand
            // what is left, in its scan order, to the literal walk.
            Table copy;
            if (taken < sorted.size()) {
                const int32_t smallestLeft = sorted[taken];
                for (const int32_t v : behind) {
                    if (v >= smallestLeft) {
                        copy.push_back(v);
                    }
                }
            }
            walkLiterally(copy, optimize, b, static_cast<int32_t>(taken), out);
            return true;
        }
        const int64_t level = o;
        while (taken < sorted.size() && sorted[taken] < level + static_cast<int64_t>(taken)) {
            ++taken;
        }
        out.push_back(static_cast<int32_t>(level + static_cast<int64_t>(taken)));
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

}  // namespace gclkgamma
