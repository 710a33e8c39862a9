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
    EXPECT_EQ((std::array<std::uint8_t, 8>{0x34, 0x12, 0x12, 0x34, 0xD4, 0xC3, 0xB2, 0xA1}), b);
    EXPECT_EQ(0x1234, le16(b, 0));
    EXPECT_EQ(0x1234, be16(b, 2));
    EXPECT_EQ(0xA1B2C3D4u, le32(b, 4));
    EXPECT_EQ(0xD4C3B2A1u, be32(b, 4));
    put_be32(b, 0, 0x01020304);
    EXPECT_EQ(0x04030201u, le32(b, 0));
}

TEST(BytesDeathTest, AFieldPastTheEndStopsInsteadOfReadingOutside) {
    std::array<std::uint8_t, 4> b{};
    EXPECT_DEATH((void)le32(b, 1), "outside a buffer of 4 bytes");
    EXPECT_DEATH(put_be16(b, 3, 1), "outside");
}

TEST(Bytes, SwapWordsExchangesEveryPairAndLeavesAnOddTail) {
    std::vector<std::uint8_t> b{0x12, 0x34, 0x56, 0x78, 0x9A};
    swap_words(b);
    EXPECT_EQ((std::vector<std::uint8_t>{0x34, 0x12, 0x78, 0x56, 0x9A}), b);
}

TEST(Bytes, EvenBytesRoundTrip) {
    const std::vector<std::uint8_t> narrow{1, 2, 3};
    std::vector<std::uint8_t> wide(6, 0xEE);
    spread_to_even_bytes(narrow, wide);
    EXPECT_EQ((std::vector<std::uint8_t>{1, 0, 2, 0, 3, 0}), wide);
    std::vector<std::uint8_t> back(3);
    take_even_bytes(wide, back);
    EXPECT_EQ(narrow, back);
}

TEST(Bytes, HasTextNeverReadsPastTheEnd) {
    const std::array<std::uint8_t, 3> b{'G', 'E', 'M'};
    EXPECT_TRUE(has_text(b, 0, "GEM"));
    EXPECT_FALSE(has_text(b, 1, "EMX"));
    EXPECT_FALSE(has_text(b, 4, "G"));
}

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
            done = std::min(c.total, done + c.per_step);
            const int before = counter.steps;
            marks.after_step(done, 0);
            EXPECT_LE(counter.steps - before, 1);
        }
        EXPECT_EQ(c.steps, counter.steps) << "total " << c.total;
    }
}

TEST(ProgressMarks, LargeCountsDoNotOverflow) {
    CountingObserver counter;
    ProgressMarks marks(counter, 0xFFFFFFFFu);
    marks.after_step(0xFFFFFFFFu, 0);
    EXPECT_EQ(1, counter.steps);
}

}  // namespace
}  // namespace retrodisk
