// The sparse target over a file whose system keeps holes: zero blocks past
// the end of a growing file are left out and the length set at the end;
// inside the file they are punched, or written as zeros where the system
// cannot punch; never are old bytes left.
#include <gtest/gtest.h>

#include "disk/sparse_target.h"
#include "support/fixtures.h"

namespace retrodisk::testing {
namespace {

using Data = std::vector<std::uint8_t>;

// A file in memory that keeps holes, and may punch them.
class HoleFile final : public BlockDevice {
public:
    HoleFile(Data bytes, bool punches) : inner_(std::move(bytes)), punches_(punches) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override { return inner_.read_at(offset, into); }
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override {
        written += from.size();
        return inner_.write_at(offset, from);
    }
    Result<std::uint64_t> size() override { return inner_.size(); }
    bool allow_holes() override { return true; }
    Result<bool> punch_hole(std::uint64_t offset, std::uint64_t length) override {
        if (!punches_) return false;
        punched += length;
        std::fill_n(inner_.data().begin() + static_cast<std::ptrdiff_t>(offset), length, std::uint8_t{0});
        return true;
    }
    const Data& bytes() const { return inner_.data(); }

    std::uint64_t written = 0, punched = 0;

private:
    MemoryDevice inner_;
    bool punches_;
};

// 64 KiB: data in the first 4 KiB and in bytes 20000..20999, zeros else.
Data mostly_zeros() {
    Data d(64 * 1024, 0);
    for (std::size_t i = 0; i < 4096; ++i) d[i] = static_cast<std::uint8_t>(i % 251 + 1);
    for (std::size_t i = 20000; i < 21000; ++i) d[i] = 0x77;
    return d;
}

TEST(SparseTarget, ANewFileGetsOnlyItsDataAndItsLength) {
    HoleFile file({}, true);
    SparseTarget holes(file, true);
    const Data data = mostly_zeros();
    ASSERT_EQ(holes.write_at(0, data).value(), data.size());
    ASSERT_TRUE(holes.finish().ok());
    EXPECT_BYTES_EQ(data, file.bytes());
    // The first block, the two blocks 20000..20999 touch, one byte at the end.
    EXPECT_EQ(file.written, 4096u + 8192u + 1u);
    EXPECT_EQ(file.punched, 0u);
}

TEST(SparseTarget, OldBytesInsideTheFileBecomeZeros) {
    for (const bool punches : {true, false}) {
        SCOPED_TRACE(punches ? "the system punches" : "the system cannot punch");
        HoleFile file(Data(64 * 1024, 0xE5), punches);
        SparseTarget holes(file, false);
        const Data data = mostly_zeros();
        ASSERT_EQ(holes.write_at(0, data).value(), data.size());
        ASSERT_TRUE(holes.finish().ok());
        EXPECT_BYTES_EQ(data, file.bytes());
        EXPECT_EQ(file.punched, punches ? data.size() - 4096u - 8192u : 0u);
    }
}

}  // namespace
}  // namespace retrodisk::testing
