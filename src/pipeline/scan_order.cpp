// The driver shows a gray level as a number of lit GCLK cycles within the
// frame, and which of the 2^bits cycle slots are lit first is the scan order.
// Reversing the bits of the slot index spreads consecutive levels evenly over
// the frame instead of lighting one long block, which is what keeps low
// levels from flickering.  Keeping k low bits in place ("merge bits") keeps
// runs of 2^k neighbouring slots together for drivers that merge them.
#include "pipeline/scan_order.h"

#include <stdexcept>

namespace gclkgamma {

void buildScanOrder(int32_t bits, int32_t keptLowBits, Table &table) {
    table.clear();
    if (bits <= 0) {
        table.push_back(0);
        return;
    }
    if (bits > kMaxScanOrderBits) {
        throw std::length_error("scan order bit depth too large");
    }
    const uint32_t count = uint32_t{1} << bits;
    table.resize(count);
    if (keptLowBits < 0) {
        keptLowBits = 0;
    }
    if (keptLowBits >= bits) {
        // Nothing is reversed: the natural order.
        for (uint32_t n = 0; n < count; ++n) {
            table[n] = static_cast<int32_t>(n);
        }
        return;
    }
    // Entry n is block m = n >> k with the reversed block bits, plus the low
    // k bits j of n.  The reversal of m follows from that of m >> 1, whose
    // block lies earlier in the table:
    //     rev(m) = rev(m >> 1) >> 1 | (m & 1) << (width - 1).
    const uint32_t k = static_cast<uint32_t>(keptLowBits);
    const uint32_t width = static_cast<uint32_t>(bits) - k;
    const uint32_t blockSize = uint32_t{1} << k;
    const uint32_t blocks = uint32_t{1} << width;
    uint32_t *out = reinterpret_cast<uint32_t *>(table.data());
    for (uint32_t j = 0; j < blockSize; ++j) {
        out[j] = j;
    }
    for (uint32_t m = 1; m < blocks; ++m) {
        const uint32_t halfReversed = out[(m >> 1) << k] >> k;
        const uint32_t reversed = (halfReversed >> 1) | ((m & 1u) << (width - 1));
        const uint32_t base = reversed << k;
        uint32_t *block = out + (m << k);
        for (uint32_t j = 0; j < blockSize; ++j) {
            block[j] = base | j;
        }
    }
}

}  // namespace gclkgamma
