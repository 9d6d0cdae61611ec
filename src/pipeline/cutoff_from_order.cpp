// The cutoff table straight from the shape of the scan order, without the
// order itself.
//
// Let f be the scan map: f(n) is n with its k low bits kept and bits
// k .. b-1 written in reverse order (m = b - k bits reversed).  f is a
// permutation of 0 .. N-1 (N = 2^b) and its own inverse, so the value v
// stands at place f(v).  The stage drops the places 0 .. P-1 (P = R + 1, or
// N when R = N), so the dropped values are D = {v : f(v) < P} and the
// remaining ones are the rest of 0 .. N-1.
//
// Ordinary entries.  While o + c cannot pass INT32_MAX, the walk for o
// takes the smallest remaining values s_0 < s_1 < ... as long as
// s_i < o + i (with c of them taken before: the values taken are always the
// smallest).  s_i - i counts the dropped values below s_i, so s_i is taken
// exactly when fewer than o values of D lie below it; and since a falling o
// takes nothing, the count taken after entry j is the same function of
// h = max(O[0..j]):
//
//     taken(h) = 0                      for h <= 0,
//              = d_{h-1} - (h - 1)      for 1 <= h <= P,
//              = N - P (all)            for h > P,
//
// where d_t is the t-th smallest value of D (from 0): the remaining values
// below d_{h-1} are d_{h-1} minus the h - 1 dropped ones.  Entry j is
// O[j] + taken(h).
//
// Selecting d_t digit by digit.  The values whose reversed part has a given
// top prefix of L bits are those at places n with bits k .. k+L-1 of n equal
// to the prefix reversed, a; among the places below P = q 2^k + r there are
//
//     count(L, a) = ((q + 2^L - 1 - a) >> L) << k   + (r if q mod 2^L == a)
//
// of them (whole blocks of 2^k places with a block number = a mod 2^L, plus
// the part of block q).  Choosing the next bit of the value from the top
// while keeping the rank t below the count of the half chosen takes m steps
// of a few integer operations; inside the block found, the dropped values
// are its lowest ones, so the low k bits are t itself.  The same counts
// subtracted from the block size select in the complement of D.
//
// Entries where o + c could pass INT32_MAX.  The literal walk is then still
// exact to describe with values in 0 .. N-1 (N <= 2^30): with S the values
// left and c the count,
//   - o + c > INT32_MAX: the threshold has wrapped below every value;
//     nothing is taken;
//   - o + c + |S| <= INT32_MAX: as an ordinary entry, the smallest values
//     of S go while s_i < o + c + i;
//   - otherwise the threshold o + c >= 2^31 - |S| exceeds every value, so
//     the walk takes values in scan order until the threshold wraps: the
//     first J = 2^31 - (o + c) values of S by place.
// Both kinds of take cut S to S' = {v >= A, f(v) >= B}: the smallest values
// raise A, the first places raise B.  So S stays such a quadrant, starting
// from A = (the least value not taken), B = P, and each entry is settled by
// one count and one selection:
//   - |S| = N - A - B + C(A, B), with C(A, B) = |{v < A : f(v) < B}|;
//   - the smallest values: s is taken when the values below it that are not
//     in S number fewer than t = o + c; those are [0, A) and the values of
//     {f(v) < B} from A up, so A' = e + 1 for the t-th such value e (rank
//     t - A + C(A, B) in {f(v) < B}), or A' = N when there are not t of them;
//   - the first J places: B' = n + 1 for the place n of rank J among those
//     from B up whose value is at least A, found by rank in {f(n) >= A}
//     (f is its own inverse, so the roles of value and place swap).
// Each wrapping entry costs O(b) integer operations; no order is built and
// no pass over the values is made.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include "common/int32_arith.h"
#include "pipeline/cutoff_from_order.h"

namespace gclkgamma {
namespace {

// The scan map of one bit depth: b bits, k low bits kept, m = b - k reversed.
struct ScanShape {
    uint32_t bits;
    uint32_t kept;
    uint32_t reversed;

    uint32_t size() const { return uint32_t{1} << bits; }
};

// The places 0 .. P-1 of a scan order, P = q 2^k + r.
struct PlacePrefix {
    uint32_t blocks;   // q
    uint32_t partial;  // r

    PlacePrefix(const ScanShape &shape, uint32_t places)
        : blocks(places >> shape.kept), partial(places & ((uint32_t{1} << shape.kept) - 1)) {}

    // The places below P whose block number has the low L bits `a`, times
    // 2^k for the whole blocks: count(L, a) above.
    uint32_t count(const ScanShape &shape, uint32_t L, uint32_t a) const {
        const uint32_t mask = (uint32_t{1} << L) - 1;
        const uint32_t whole = ((blocks + mask - a) >> L) << shape.kept;
        return whole + ((blocks & mask) == a ? partial : 0);
    }
};

// The value of rank `rank` (from 0) in {v : f(v) < places}, or with
// `complement` in {v : f(v) >= places}.  The rank must lie below the size
// of that set.
uint32_t selectValue(const ScanShape &shape, uint32_t places, uint32_t rank, bool complement) {
    const PlacePrefix prefix(shape, places);
    uint32_t a = 0;     // the chosen value bits, reversed: the block number's low bits
    uint32_t high = 0;  // the chosen value bits
    for (uint32_t L = 1; L <= shape.reversed; ++L) {
        uint32_t lower = prefix.count(shape, L, a);
        if (complement) {
            lower = (uint32_t{1} << (shape.reversed - L + shape.kept)) - lower;
        }
        const bool upper = rank >= lower;
        rank -= upper ? lower : 0;
        a |= upper ? uint32_t{1} << (L - 1) : 0;
        high = high << 1 | (upper ? 1u : 0u);
    }
    // Block a holds, from its first value, the dropped places of block a.
    const int64_t inBlock = int64_t{places} - (int64_t{a} << shape.kept);
    const auto dropped = static_cast<uint32_t>(
        std::clamp<int64_t>(inBlock, 0, int64_t{1} << shape.kept));
    return (high << shape.kept) | (complement ? dropped + rank : rank);
}

// C(A, B) = |{v < limit : f(v) < places}|, for limit and places in 0 .. N.
uint32_t countBelow(const ScanShape &shape, uint32_t places, uint32_t limit) {
    if (limit >= shape.size()) {
        return places;
    }
    const PlacePrefix prefix(shape, places);
    const uint32_t high = limit >> shape.kept;
    uint32_t a = 0;
    uint32_t total = 0;
    for (uint32_t L = 1; L <= shape.reversed; ++L) {
        if (((high >> (shape.reversed - L)) & 1u) != 0) {
            total += prefix.count(shape, L, a);
            a |= uint32_t{1} << (L - 1);
        }
    }
    const int64_t inBlock = int64_t{places} - (int64_t{a} << shape.kept);
    const uint32_t low = limit & ((uint32_t{1} << shape.kept) - 1);
    return total + static_cast<uint32_t>(std::clamp<int64_t>(inBlock, 0, low));
}

// Independent selections run side by side, so that the compiler keeps
// several in flight (or in vector registers) instead of waiting on one.
constexpr std::size_t kLanes = 16;

// value[j] = the value of rank rank[j] in D, for kLanes ranks below |D|.
void selectDropped(const ScanShape &shape, const PlacePrefix &prefix,
                   const std::array<uint32_t, kLanes> &rank,
                   std::array<uint32_t, kLanes> &value) {
    std::array<uint32_t, kLanes> left = rank;
    std::array<uint32_t, kLanes> a{};
    std::array<uint32_t, kLanes> high{};
    for (uint32_t L = 1; L <= shape.reversed; ++L) {
        const uint32_t mask = (uint32_t{1} << L) - 1;
        const uint32_t bit = uint32_t{1} << (L - 1);
        const uint32_t blocksLow = prefix.blocks & mask;
        const uint32_t base = prefix.blocks + mask;
        for (std::size_t j = 0; j < kLanes; ++j) {
            const uint32_t lower = (((base - a[j]) >> L) << shape.kept) +
                                   (blocksLow == a[j] ? prefix.partial : 0u);
            const uint32_t upper = left[j] >= lower ? ~0u : 0u;
            left[j] -= lower & upper;
            a[j] |= bit & upper;
            high[j] = (high[j] << 1) | (upper & 1u);
        }
    }
    for (std::size_t j = 0; j < kLanes; ++j) {
        value[j] = (high[j] << shape.kept) | left[j];
    }
}

// The values left as a quadrant {v >= A, f(v) >= B} and the count taken.
struct Quadrant {
    uint32_t leastValue;  // A
    uint32_t firstPlace;  // B
    uint32_t size;        // |S|
    int64_t taken;        // c
};

uint32_t quadrantSize(const ScanShape &shape, uint32_t leastValue, uint32_t firstPlace) {
    return shape.size() - leastValue - firstPlace +
           countBelow(shape, firstPlace, leastValue);
}

// Settles one entry on the quadrant, as the literal walk would; returns the
// cutoff entry.
int32_t settleOnQuadrant(const ScanShape &shape, int32_t o, Quadrant &s) {
    constexpr int64_t kWrap = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    const int64_t threshold = int64_t{o} + s.taken;
    if (s.size == 0 || threshold >= kWrap) {
        // Nothing left, or a threshold wrapped below every value.
    } else if (threshold + s.size >= kWrap) {
        // Every value lies below the threshold until it wraps: the first J
        // places of the quadrant go.
        const auto J = static_cast<uint32_t>(kWrap - threshold);
        if (J >= s.size) {
            s.firstPlace = shape.size();
            s.taken += s.size;
            s.size = 0;
        } else {
            // Places below B that are not in {f(n) < A}: B - C(A, B).
            const uint32_t before =
                s.firstPlace - countBelow(shape, s.leastValue, s.firstPlace);
            s.firstPlace = selectValue(shape, s.leastValue, before + J - 1, true) + 1;
            s.taken += J;
            s.size -= J;
        }
    } else if (threshold > s.leastValue) {
        // The smallest values go: rank of the t-th value not in S among
        // {f(v) < B}, from 1.
        const int64_t rank = threshold - s.leastValue +
                             countBelow(shape, s.firstPlace, s.leastValue);
        uint32_t least = shape.size();
        if (rank <= s.firstPlace) {
            least = selectValue(shape, s.firstPlace, static_cast<uint32_t>(rank - 1), false) + 1;
        }
        const uint32_t size = quadrantSize(shape, least, s.firstPlace);
        s.taken += s.size - size;
        s.size = size;
        s.leastValue = least;
    }
    return wrapAdd(o, static_cast<int32_t>(s.taken));
}

}  // namespace

bool buildCutoffTableFromOrder(int32_t bits, int32_t keptLowBits, int32_t realGrayLevel,
                               std::span<const int32_t> optimize, Table &out) {
    if (bits > kMaxCutoffBits) {
        throw std::length_error("scan order bit depth too large");
    }
    ScanShape shape{};
    shape.bits = static_cast<uint32_t>(std::max(bits, 0));
    shape.kept = static_cast<uint32_t>(std::clamp(keptLowBits, 0, bits < 0 ? 0 : bits));
    shape.reversed = shape.bits - shape.kept;
    const uint32_t n = shape.size();
    const auto level = static_cast<uint32_t>(realGrayLevel);
    if (level > n) {
        return false;
    }
    const uint32_t places = std::min(level + 1, n);  // level <= n <= 2^30: no wrap
    const uint32_t remaining = n - places;
    const std::size_t count = optimize.size();
    out.resize(count);
    int32_t *const to = out.data();

    // Ordinary entries, up to the first one whose threshold could wrap.
    std::size_t stop = 0;
    while (stop < count &&
           int64_t{optimize[stop]} + remaining <= std::numeric_limits<int32_t>::max()) {
        ++stop;
    }
    const PlacePrefix prefix(shape, places);
    int64_t highest = std::numeric_limits<int64_t>::min();
    std::array<uint32_t, kLanes> rank{};
    std::array<uint32_t, kLanes> value{};
    std::array<int64_t, kLanes> level64{};
    for (std::size_t start = 0; start < stop; start += kLanes) {
        const std::size_t lanes = std::min(kLanes, stop - start);
        for (std::size_t j = 0; j < kLanes; ++j) {
            if (j < lanes) {
                highest = std::max<int64_t>(highest, optimize[start + j]);
            }
            level64[j] = highest;
            rank[j] = highest >= 1 && highest <= places ? static_cast<uint32_t>(highest - 1) : 0;
        }
        if (remaining != 0) {
            selectDropped(shape, prefix, rank, value);
        }
        for (std::size_t j = 0; j < lanes; ++j) {
            const int64_t h = level64[j];
            int64_t taken = 0;
            if (remaining == 0 || h <= 0) {
                taken = 0;
            } else if (h > places) {
                taken = remaining;
            } else {
                taken = int64_t{value[j]} - rank[j];
            }
            to[start + j] = static_cast<int32_t>(optimize[start + j] + taken);
        }
    }
    if (stop == count) {
        return true;
    }

    // The rest on the quadrant of the values left: those from d_{h-1} up
    // (from 0 when nothing was taken, none when everything was).
    Quadrant s{};
    s.firstPlace = places;
    if (highest <= 0 || remaining == 0) {
        s.leastValue = 0;
    } else if (highest > places) {
        s.leastValue = n;
    } else {
        s.leastValue = selectValue(shape, places, static_cast<uint32_t>(highest - 1), false);
    }
    s.size = quadrantSize(shape, s.leastValue, s.firstPlace);
    s.taken = remaining - s.size;
    for (std::size_t j = stop; j < count; ++j) {
        to[j] = settleOnQuadrant(shape, optimize[j], s);
    }
    return true;
}

}  // namespace gclkgamma
