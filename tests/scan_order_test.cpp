/*
 * Checks the tables built by buildScanOrder in two independent ways: against short lists written
 * out by hand, and against a slow bit-by-bit calculation for depths 1 to 16. Both go through one
 * helper that hands the builder a table already holding data. The remaining cases pin down the
 * edges: zero or negative depth, and a depth above the limit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include "reference/scan_order.h"

namespace gclkgamma {
namespace {

Table scanOrder(int32_t bits, int32_t kept) {
    Table t{5, 5, 5};  // earlier content must not matter
    buildScanOrder(bits, kept, t);
    return t;
}

// Entry n by the definition: low k bits kept, bits k..b-1 reversed into
// positions b-1..k.
int32_t referenceEntry(int32_t n, int32_t bits, int32_t kept) {
    int32_t a = 0;
    for (int32_t i = 0; i < kept; ++i) {
        a += ((n >> i) & 1) << i;
    }
    // With bits at or below kept nothing is reversed, and since n stays below 2^bits the entry is
    // n itself. Otherwise, for n = 2, bits = 4, kept = 1, bit 1 moves to position 3 and gives 8.
    if (bits > kept) {
        for (int32_t i = kept; i < bits; ++i) {
            a += ((n >> i) & 1) << (bits - 1 - (i - kept));
        }
    }
    return a;
}

TEST(ScanOrder, FourBitsForEachKeptCount) {
    EXPECT_EQ(scanOrder(4, 0), (Table{0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15}));
    EXPECT_EQ(scanOrder(4, 1), (Table{0, 1, 8, 9, 4, 5, 12, 13, 2, 3, 10, 11, 6, 7, 14, 15}));
    EXPECT_EQ(scanOrder(4, 2), (Table{0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15}));
    // With three of four bits kept, the one bit left reverses onto itself, so the order is 0 to
    // 15.
    Table natural(16);
    std::iota(natural.begin(), natural.end(), 0);
    EXPECT_EQ(scanOrder(4, 3), natural);
}

TEST(ScanOrder, ElevenBitsBeginnings) {
    const auto head = [](int32_t kept) {
        const Table t = scanOrder(11, kept);
        return Table(t.begin(), t.begin() + 8);
    };
    EXPECT_EQ(head(0), (Table{0, 1024, 512, 1536, 256, 1280, 768, 1792}));
    EXPECT_EQ(head(1), (Table{0, 1, 1024, 1025, 512, 513, 1536, 1537}));
    EXPECT_EQ(head(2), (Table{0, 1, 2, 3, 1024, 1025, 1026, 1027}));
    EXPECT_EQ(head(3), (Table{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(ScanOrder, EveryDepthAndKeptCountMatchesTheBitDefinition) {
    for (int32_t bits = 1; bits <= 16; ++bits) {
        for (int32_t kept = 0; kept <= 3; ++kept) {
            const Table t = scanOrder(bits, kept);
            // Must stop the test on a mismatch, because the loops below take their bounds from the
            // table's size.
            ASSERT_EQ(t.size(), std::size_t{1} << bits) << bits << "/" << kept;
            for (int32_t n = 0; n < static_cast<int32_t>(t.size()); ++n) {
                ASSERT_EQ(t[static_cast<std::size_t>(n)], referenceEntry(n, bits, kept))
                    << "bits " << bits << " kept " << kept << " n " << n;
            }
            // After sorting, a duplicate or missing value shows up as v differing from its index.
            // This also tests referenceEntry, which the table has just matched.
            Table sorted = t;
            std::sort(sorted.begin(), sorted.end());
            for (int32_t v = 0; v < static_cast<int32_t>(sorted.size()); ++v) {
                ASSERT_EQ(sorted[static_cast<std::size_t>(v)], v) << "not a permutation";
            }
        }
    }
}

TEST(ScanOrder, DepthZeroIsTheSingleEntryZero) {
    for (int32_t kept = 0; kept <= 3; ++kept) {
        EXPECT_EQ(scanOrder(0, kept), Table{0});
    }
    // A negative depth gives the same table as depth zero.
    EXPECT_EQ(scanOrder(-5, 0), Table{0});
}

TEST(ScanOrder, RefusesDepthsItCannotHold) {
    Table t;
    EXPECT_THROW(buildScanOrder(kMaxScanOrderBits + 1, 0, t), std::length_error);
}

}  // namespace
}  // namespace gclkgamma
