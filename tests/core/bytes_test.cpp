/*
 * Tests the byte helpers and the progress marks. The helpers covered are little- and big-endian
 * field reads and writes at offsets, the stop on a field that runs past its buffer, pairwise byte
 * swapping, spreading bytes to even positions and gathering them back, and bounded text matching.
 * The whole-image test checks the swap and even-byte loops against the per-byte rule at every
 * length from 0 to 70, starting at an odd address. The progress tests feed ProgressMarks
 * cumulative done counts and count the step calls reaching a counting observer.
 */
#include "core/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "core/progress.h"

namespace retrodisk {
namespace {

TEST(Bytes, ReadsAndWritesBothByteOrdersAtOffsets) {
    std::array<std::uint8_t, 8> b{};
    put_le16(b, 0, 0x1234);
    put_be16(b, 2, 0x1234);
    put_le32(b, 4, 0xA1B2C3D4);
    // 0x1234 little-endian is 34 12, big-endian is 12 34, and 0xA1B2C3D4 little-endian is D4 C3 B2
    // A1.
    EXPECT_EQ((std::array<std::uint8_t, 8>{0x34, 0x12, 0x12, 0x34, 0xD4, 0xC3, 0xB2, 0xA1}), b);
    EXPECT_EQ(0x1234, le16(b, 0));
    EXPECT_EQ(0x1234, be16(b, 2));
    EXPECT_EQ(0xA1B2C3D4u, le32(b, 4));
    // The same four bytes read big-endian give the reversed value.
    EXPECT_EQ(0xD4C3B2A1u, be32(b, 4));
    put_be32(b, 0, 0x01020304);
    // put_be32 writes 01 02 03 04 over bytes 0 to 3, so le32 reads them back as 0x04030201.
    EXPECT_EQ(0x04030201u, le32(b, 0));
}

TEST(BytesDeathTest, AFieldPastTheEndStopsInsteadOfReadingOutside) {
    std::array<std::uint8_t, 4> b{};
    // le32 at offset 1 needs bytes 1 to 4, one past a 4-byte buffer, so the process dies with a
    // message naming the buffer's size.
    EXPECT_DEATH((void)le32(b, 1), "outside a buffer of 4 bytes");
    EXPECT_DEATH(put_be16(b, 3, 1), "outside");
}

TEST(Bytes, SwapWordsExchangesEveryPairAndLeavesAnOddTail) {
    std::vector<std::uint8_t> b{0x12, 0x34, 0x56, 0x78, 0x9A};
    swap_words(b);
    // Two pairs are swapped; the fifth byte 0x9A has no partner and stays where it is.
    EXPECT_EQ((std::vector<std::uint8_t>{0x34, 0x12, 0x78, 0x56, 0x9A}), b);
}

TEST(Bytes, EvenBytesRoundTrip) {
    const std::vector<std::uint8_t> narrow{1, 2, 3};
    std::vector<std::uint8_t> wide(6, 0xEE);
    spread_to_even_bytes(narrow, wide);
    // wide starts as 0xEE, so the zeros show that the odd positions are written and not just left
    // alone.
    EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 2, 0, 3, 0}), wide);
    std::vector<std::uint8_t> back(3);
    take_even_bytes(wide, back);
    EXPECT_EQ(narrow, back);
}

TEST(Bytes, WholeImageLoopsMatchTheBytewiseRuleAtEveryLength) {
    // The loops go sixteen bytes at a time, then byte by byte: every length
    // around those steps, at an odd start, against the rule itself. The
    // wide buffer of take_even_bytes may end on its last even byte.
    for (std::size_t n = 0; n <= 70; ++n) {
        SCOPED_TRACE(n);
        // Two bytes more than the span, so the span starting at 1 has an untouched byte on each
        // side; the fill i * 37 + 11 makes neighbouring bytes differ, so a swap or a misread
        // shows.
        std::vector<std::uint8_t> storage(2 * n + 2);
        for (std::size_t i = 0; i < storage.size(); ++i) storage[i] = static_cast<std::uint8_t>(i * 37 + 11);
        // Offset 1 puts the span at an odd address.
        const MutableBytes wide = MutableBytes(storage).subspan(1, 2 * n);

        std::vector<std::uint8_t> swapped(wide.begin(), wide.end());
        swap_words(swapped);
        for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
            ASSERT_EQ(swapped[i], wide[i + 1]);
            ASSERT_EQ(swapped[i + 1], wide[i]);
        }

        std::vector<std::uint8_t> narrow(n, 0xEE);
        // 2n - 1 bytes, so the wide buffer ends on its last even byte; at n = 0 the length stays 0
        // instead of wrapping to the largest size_t.
        take_even_bytes(Bytes(wide).first(n == 0 ? 0 : 2 * n - 1), narrow);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(narrow[i], wide[2 * i]);

        std::vector<std::uint8_t> spread(2 * n + 1, 0xEE);
        // spread keeps one 0xEE byte beyond the 2n-byte span, checked after the loop to catch a
        // write past the end.
        spread_to_even_bytes(narrow, MutableBytes(spread).first(2 * n));
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(spread[2 * i], narrow[i]);
            ASSERT_EQ(spread[2 * i + 1], 0);
        }
        EXPECT_EQ(spread[2 * n], 0xEE);  // nothing past the end
    }
}

TEST(Bytes, HasTextNeverReadsPastTheEnd) {
    const std::array<std::uint8_t, 3> b{'G', 'E', 'M'};
    EXPECT_TRUE(has_text(b, 0, "GEM"));
    EXPECT_FALSE(has_text(b, 1, "EMX"));
    EXPECT_FALSE(has_text(b, 4, "G"));
}

// Counts how many times step is called, and nothing else.
struct CountingObserver : Observer {
    int steps = 0;
    void step() override { ++steps; }
};

TEST(ProgressMarks, StepsOncePerTwoPercentAtMostOncePerStep) {
    struct Case {
        std::uint64_t total;
        std::uint64_t per_step;
        int steps;
    };
    // 49 cells: the first mark is 2, so 0..2 percent gives nothing, and the
    // mark passes 98 at the end.
    for (const Case c : {Case{1000, 1, 49}, Case{300, 256, 2}, Case{1, 1, 1}, Case{10, 1, 10}}) {
        CountingObserver counter;
        ProgressMarks marks(counter, c.total);
        for (std::uint64_t done = 0; done < c.total;) {
            // done is cumulative and clamped, so the last call reports exactly total.
            done = std::min(c.total, done + c.per_step);
            const int before = counter.steps;
            marks.after_step(done, 0);
            // At most one step per call, even when a stride crosses several marks: 300 by 256
            // reaches 85 percent at once, yet gives one step, and 300 gives the second.
            EXPECT_LE(counter.steps - before, 1);
        }
        EXPECT_EQ(c.steps, counter.steps) << "total " << c.total;
    }
}

TEST(ProgressMarks, StepWhereDonePercentFirstExceedsTheMark) {
    // The bar steps after exactly the steps where done * 100 / total first
    // exceeds the mark, for every total and stride here.
    for (std::uint64_t total : {1ull, 7ull, 99ull, 100ull, 101ull, 257ull, 1000ull, 4097ull, 2097152ull})
        for (std::uint64_t stride : {1ull, 3ull, 256ull}) {
            // For the 2097152 total only stride 256 runs.
            if (total > 5000 && stride < 256) continue;
            CountingObserver counter;
            ProgressMarks marks(counter, total);
            // The expected rule: the mark starts at 2 and grows by 2 each time it is exceeded.
            // With total 100 and stride 1, done 3 steps (3 > 2, mark becomes 4), done 4 does not,
            // and done 5 does.
            std::uint64_t mark = 2;
            for (std::uint64_t done = 0; done < total;) {
                done = std::min(total, done + stride);
                const int before = counter.steps;
                marks.after_step(done, 0);
                const bool expected = done * 100 / total > mark;
                if (expected) mark += 2;
                ASSERT_EQ(counter.steps - before, expected ? 1 : 0) << total << " by " << stride << " at " << done;
            }
        }
}

TEST(ProgressMarks, LargeCountsDoNotOverflow) {
    CountingObserver counter;
    // done * 100 for 0xFFFFFFFF does not fit in 32 bits, so a 32-bit product would wrap and give a
    // wrong percent instead of the one step at 100.
    ProgressMarks marks(counter, 0xFFFFFFFFu);
    marks.after_step(0xFFFFFFFFu, 0);
    EXPECT_EQ(1, counter.steps);
}

}  // namespace
}  // namespace retrodisk
