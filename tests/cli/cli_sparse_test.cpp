// Sparse targets: read, convert and write onto an image file leave whole
// blocks of zeros as holes, the bytes the same; --no-sparse writes them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/fixtures.h"
#include "support/imaging_support.h"

namespace retrodisk::testing {
namespace {

using Data = std::vector<std::uint8_t>;

constexpr std::size_t IMAGE_BYTES = 16u << 20;
constexpr std::size_t RUNS = 16;
constexpr std::size_t RUN_BYTES = 96 * 1024 + 300;  // not a whole number of blocks

// A disk that is 90 % zeros: a run of data every MiB, each starting at an
// odd sector so that runs begin and end inside blocks.
Data mostly_zeros() {
    Data disk(IMAGE_BYTES, 0);
    for (std::size_t r = 0; r < RUNS; ++r) {
        const std::size_t at = r * (1u << 20) + (2 * r + 1) * 512;
        for (std::size_t i = 0; i < RUN_BYTES; ++i) disk[at + i] = static_cast<std::uint8_t>(1 + (i * 7 + r) % 251);
    }
    return disk;
}

// What du --block-size=1 says the file takes on the disk.
std::uint64_t allocated(const std::string& path, const TempDir& dir) {
    const std::string out = dir.file("du.txt");
    EXPECT_EQ(0, run("du --block-size=1 '" + path + "' > '" + out + "'"));
    const Data text = read_file(out);
    return std::stoull(std::string(text.begin(), text.end()));
}

std::uint64_t apparent(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(0, ::stat(path.c_str(), &st));
    return static_cast<std::uint64_t>(st.st_size);
}

std::string cli() { return std::string(RETRODISK_CLI); }

// The non-zero bytes plus what the blocks at the runs' edges add.
constexpr std::uint64_t DATA_BYTES = RUNS * RUN_BYTES;
constexpr std::uint64_t EDGE_ALLOWANCE = (2 * RUNS + 1) * 4096;

TEST(CliSparse, ReadAndConvertLeaveZeroBlocksAsHolesWithTheSameBytes) {
    if (!have_tool("du") || !have_tool("cmp")) GTEST_SKIP() << "du or cmp not installed";
    TempDir dir;
    const Data disk = mostly_zeros();
    write_file(dir.file("disk.img"), disk);
    const struct {
        const char* name;
        std::string command;
        const char* target;
        const char* same_as;  // a file of the bytes it should hold; none: the disk after an HDF header
    } cases[] = {
        {"read raw", "read disk.img a.img", "a.img", "disk.img"},
        {"read hdf", "read disk.img a.hdf --format hdf --chs 1024,1,32", "a.hdf", nullptr},
        {"convert to raw", "convert a.hdf b.img", "b.img", "disk.img"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, run("cd '" + dir.path().string() + "' && " + cli() + " " + c.command + " >/dev/null"));
        const std::string target = dir.file(c.target);
        if (c.same_as) EXPECT_EQ(0, run("cmp '" + target + "' '" + dir.file(c.same_as) + "'"));
        else EXPECT_BYTES_EQ(disk, slice(read_file(target), 128, IMAGE_BYTES));
        EXPECT_LE(allocated(target, dir), DATA_BYTES * 105 / 100 + EDGE_ALLOWANCE);
    }
    // --no-sparse writes every zero.
    ASSERT_EQ(0, run("cd '" + dir.path().string() + "' && " + cli() + " read disk.img full.img --no-sparse >/dev/null"));
    EXPECT_EQ(0, run("cmp '" + dir.file("full.img") + "' '" + dir.file("disk.img") + "'"));
    EXPECT_GE(allocated(dir.file("full.img"), dir), IMAGE_BYTES);
}

// Onto an image file that holds data everywhere: the zero blocks become
// zeros for real (punched out), never the old bytes.
TEST(CliSparse, WriteOntoAnImagePunchesTheOldBytesOut) {
    if (!have_tool("du") || !have_tool("cmp")) GTEST_SKIP() << "du or cmp not installed";
    TempDir dir;
    write_file(dir.file("disk.img"), mostly_zeros());
    for (const bool sparse : {true, false}) {
        SCOPED_TRACE(sparse ? "sparse" : "--no-sparse");
        write_file(dir.file("old.img"), Data(IMAGE_BYTES, 0xE5));
        ASSERT_EQ(0, run("cd '" + dir.path().string() + "' && " + cli() + " write disk.img old.img" +
                         (sparse ? "" : " --no-sparse") + " >/dev/null 2>&1"));
        EXPECT_EQ(0, run("cmp '" + dir.file("old.img") + "' '" + dir.file("disk.img") + "'"));
        EXPECT_EQ(apparent(dir.file("old.img")), IMAGE_BYTES);
        if (sparse) EXPECT_LE(allocated(dir.file("old.img"), dir), DATA_BYTES * 105 / 100 + EDGE_ALLOWANCE);
        else EXPECT_GE(allocated(dir.file("old.img"), dir), IMAGE_BYTES);
    }
}

}  // namespace
}  // namespace retrodisk::testing
