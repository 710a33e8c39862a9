// "Open Image file": geometry, sector count and recognition of an image.
#include <gtest/gtest.h>

#include "disk/hdf.h"
#include "disk/imaging.h"
#include "platform/file_device.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"

namespace retrodisk {
namespace {

using namespace testing;

// Checks what probe_image reports for an image: the data offset, the sector count in the unit the
// header's flags choose, and the geometry, for in-memory files, for files made by the external
// createhdf tool, and for a device past 2^32 sectors. The helper writes a header of geometry
// 7/3/9, in half sectors when flags is 1, followed by zeroed data bytes. path_tail is checked as
// well, keeping the last 25 characters of a path.
std::vector<std::uint8_t> hdf_file(std::uint8_t flags, std::size_t data_bytes) {
    const HdfHeader h = make_hdf_header(flags == 1, 7, 3, 9);
    std::vector<std::uint8_t> file(h.begin(), h.end());
    file.resize(h.size() + data_bytes, 0);
    return file;
}

TEST(ImageProbe, GeometryAndCountFollowTheChosenFormat) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> file;
        ImageFormat chosen;
        std::uint32_t data_offset;
        std::uint32_t sectors;
        Geometry geometry;
    };
    // 10485760 bytes are 20480 sectors, or 80 cylinders of 8 x 32; 3 * 512 + 7 bytes drop the
    // 7-byte tail, giving 3 sectors and 0 cylinders; 512000 data bytes are 1000 sectors of 512 or
    // 2000 of 256, and the flags 1 file still counts 2000 when opened as plain HDF.
    const Case cases[] = {
        {"raw of 10 MiB", std::vector<std::uint8_t>(10485760), RAW, 0, 20480, {80, 8, 32}},
        {"raw with a tail", std::vector<std::uint8_t>(3 * 512 + 7), RAW, 0, 3, {0, 8, 32}},
        {"hdf flags 0", hdf_file(0, 512000), HDF, 128, 1000, {7, 3, 9}},
        {"hdf flags 1", hdf_file(1, 512000), HDF256, 128, 2000, {7, 3, 9}},
        {"flags 1 opened as hdf", hdf_file(1, 512000), HDF, 128, 2000, {7, 3, 9}},
        {"hdf shorter than its header", std::vector<std::uint8_t>(50), HDF, 128, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDevice file(c.file);
        const auto probe = probe_image(file, c.chosen);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->data_offset, c.data_offset);
        EXPECT_EQ(probe->sector_count, c.sectors);
        EXPECT_EQ(probe->geometry, c.geometry);
    }
}

TEST(ImageProbe, RecognisesTheFirstSectorBehindAForeignHeader) {
    if (!have_tool("createhdf")) GTEST_SKIP() << "createhdf missing";
    TempDir dir;
    const auto path = dir.file("disk.hdf");
    ASSERT_EQ(run("createhdf 20 4 16 " + path + " >/dev/null"), 0);
    // A master boot record signature at the end of the first data sector,
    // beyond the 640 bytes an own header needs.
    ASSERT_EQ(run("printf '\\125\\252' | dd of=" + path + " bs=1 seek=1044 conv=notrunc status=none"), 0);
    auto file = open_device(path, OpenMode::Read);
    ASSERT_TRUE(file);
    const auto probe = probe_image(**file, HDF);
    ASSERT_TRUE(probe);
    // The foreign header puts the data at 534, and 534 + 510 = 1044, so the two bytes written sit
    // at the end of the first data sector.
    EXPECT_EQ(probe->data_offset, 534u);
    // Every sector of the 20 x 4 x 16 geometry, 1280 in all, is counted.
    EXPECT_EQ(probe->sector_count, 20u * 4 * 16);
    EXPECT_EQ(probe->geometry, (Geometry{20, 4, 16}));
    EXPECT_EQ(probe->recognition.content_kind, CONTENT_DOS_MBR);
}

TEST(ImageProbe, CompactForeignImageCountsHalfSectors) {
    if (!have_tool("createhdf")) GTEST_SKIP() << "createhdf missing";
    TempDir dir;
    const auto path = dir.file("compact.hdf");
    ASSERT_EQ(run("createhdf -c 10 2 8 " + path + " >/dev/null"), 0);
    auto file = open_device(path, OpenMode::Read);
    ASSERT_TRUE(file);
    const auto probe = probe_image(**file, HDF256);
    ASSERT_TRUE(probe);
    // 10 x 2 x 8 = 160, the count probed in the HDF 256 format.
    EXPECT_EQ(probe->sector_count, 160u);
    // The format is guessed from the file's bytes alone, with none chosen.
    EXPECT_EQ(guess_image_format(read_file(path)), HDF256);
}

TEST(ImageProbe, PathTailKeepsTheLast25Characters) {
    struct Case {
        std::string path, tail;
    };
    // The first path is 30 characters, so its first 5 go; the last tail is 25 characters in 28
    // bytes, so the count is by UTF-8 character and no multibyte sequence is split.
    const Case cases[] = {
        {"C:\\images\\a-long-name-0123.img", "ages\\a-long-name-0123.img"},
        {"short.img", "short.img"},
        {"", ""},
        {"/home/\xC3\xA9l\xC3\xA8ve/disques/\xC3\xA9t\xC3\xA9-1987.hdf", "l\xC3\xA8ve/disques/\xC3\xA9t\xC3\xA9-1987.hdf"},
    };
    for (const Case& c : cases) EXPECT_EQ(path_tail(c.path), c.tail) << c.path;
}

// An HDF of 2^32 + 5 sectors: opening it counts them all, and a conversion
// goes on past the 5 that 32 bits would keep.
TEST(ImageProbe, CountsOfAnHdfPast32BitsDoNotWrap) {
    const std::uint64_t sectors = 4294967296ull + 5;
    const HdfHeader header = make_hdf_header(false, 1000, 16, 63);
    // The length is the header's 128 bytes plus (2^32 + 5) sectors of 512.
    testing::HugeDevice huge(std::vector<std::uint8_t>(header.begin(), header.end()), 128 + sectors * 512);
    const auto probe = probe_image(huge, HDF);
    ASSERT_TRUE(probe.ok());
    EXPECT_EQ(sectors, probe->sector_count);

    MemoryDevice target;
    testing::RecordingObserver stop_at_ten(10);
    // The observer stops the copy at its tenth poll, leaving 9 sectors done, while the total it
    // was told is the full 64-bit count, not the 5 that 32 bits keep.
    const ImagingOutcome out =
        convert_image(huge, target, HDF, probe->data_offset, probe->geometry, probe->sector_count, stop_at_ten);
    EXPECT_TRUE(out.stopped);
    EXPECT_EQ(9u, out.done);
    EXPECT_EQ(sectors, stop_at_ten.last_total);
}

}  // namespace
}  // namespace retrodisk
