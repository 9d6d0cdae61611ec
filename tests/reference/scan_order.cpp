// The driver shows a gray level as a number of lit GCLK cycles within the
// frame, and which of the 2^bits cycle slots are lit first is the scan order.
// Reversing the bits of the slot index spreads consecutive levels evenly over
// the frame instead of lighting one long block, which is what keeps low
// levels from flickering.  Keeping k low bits in place ("merge bits") keeps
// runs of 2^k neighbouring slots together for drivers that merge them.
#include "reference/scan_order.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace gclkgamma {
namespace {

// to[i] = from[i] | bit for i < count, the two ranges apart.  Whole groups
// of eight go through a fixed inner loop, which compilers turn into vector
// operations at their usual optimization levels too.
void copyWithBit(uint32_t *__restrict to, const uint32_t *__restrict from, uint32_t count,
                 uint32_t bit) {
    const uint32_t *const groupsEnd = from + (count & ~uint32_t{7});
    for (; from != groupsEnd; from += 8, to += 8) {
        for (std::size_t j = 0; j < 8; ++j) {
            to[j] = from[j] | bit;
        }
    }
    for (uint32_t i = 0; i < (count & 7u); ++i) {
        to[i] = from[i] | bit;
    }
}

}  // namespace

void buildScanOrder(int32_t bits, int32_t keptLowBits, Table &table) {
    if (bits <= 0) {
        table.clear();
        table.push_back(0);
        return;
    }
    if (bits > kMaxScanOrderBits) {
        table.clear();
        throw std::length_error("scan order bit depth too large");
    }
    const uint32_t count = uint32_t{1} << bits;
    // Every entry is written below, so an earlier table of the same length is
    // not cleared first.
    table.resize(count);
    // k low bits kept; with k >= bits nothing is reversed: the natural order.
    const uint32_t k = static_cast<uint32_t>(std::clamp(keptLowBits, 0, bits));
    // Block 0 is 0 .. 2^k - 1.  Each round doubles the filled prefix: bit j
    // of the block number goes to position bits - 1 - j, so the next as many
    // entries are the filled ones with that bit set.  Each round is one
    // sequential pass, with no entry depending on one written in the same
    // round.
    uint32_t *const out = reinterpret_cast<uint32_t *>(table.data());
    const uint32_t blockSize = uint32_t{1} << k;
    for (uint32_t j = 0; j < blockSize; ++j) {
        out[j] = j;
    }
    uint32_t bit = uint32_t{1} << (bits - 1);
    for (uint32_t filled = blockSize; filled < count; filled *= 2, bit >>= 1) {
        copyWithBit(out + filled, out, filled, bit);
    }
}

}  // namespace gclkgamma
