// Hostile image files, one per fault class, against the readers and writers
// of image files: each gives a clear result and nothing wraps.
#include <filesystem>

#include <gtest/gtest.h>

#include "disk/geometry.h"
#include "disk/hdf.h"
#include "disk/imaging.h"
#include "platform/file_device.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"

namespace retrodisk {
namespace {

using namespace testing;

// Builds image files whose lengths pass what 32 bits of sectors can count, or whose headers
// contradict their lengths, and checks that probing, header reading, raw geometry, writing and
// conversion give exact counts without wrapping. The very large files are sparse on disk: the
// first bytes are written, then the length is extended, and the test skips where the file system
// refuses. The small hostile files are held in MemoryDevice, and every probe must succeed before
// its counts are compared.
constexpr std::uint64_t U32_MAX = 0xFFFFFFFFu;
// U32_MAX + 1 is formed in 64 bits, so this is the byte length of exactly 2^32 physical sectors
// and never wraps to zero.
constexpr std::uint64_t FOUR_G_SECTORS = (U32_MAX + 1) * PHYSICAL_SECTOR;  // 2 TiB

std::vector<std::uint8_t> hdf_header(bool half, std::uint16_t data_offset = HDF_HEADER_SIZE) {
    // The geometry stays 980/8/32; only the little-endian data offset field is rewritten, so a
    // caller can point the data anywhere up to 0xFFFF.
    HdfHeader h = make_hdf_header(half, 980, 8, 32);
    put_le16(h, HDF_OFFSET_DATA_OFFSET, data_offset);
    return {h.begin(), h.end()};
}

// A sparse file of `length` bytes starting with `first`; false where the
// file system cannot hold one that large.
bool sparse_file(const std::string& path, const std::vector<std::uint8_t>& first, std::uint64_t length) {
    write_file(path, first);
    std::error_code ec;
    // The error_code overload reports a refused length instead of throwing, which lets the caller
    // skip rather than fail.
    std::filesystem::resize_file(path, length, ec);
    return !ec;
}

TEST(HostileImages, FilesOfFourGiSectorsAndMoreCountEverySector) {
    struct Case {
        const char* what;
        ImageFormat format;
        std::vector<std::uint8_t> first;
        std::uint64_t length;
        std::uint64_t sectors;
    };
    // Lengths sit just below, at and past 2^32 sectors; the HDF 256 case holds half the bytes
    // because it counts 256-byte units, so header plus FOUR_G_SECTORS / 2 still gives 2^32.
    const Case cases[] = {
        {"raw, 2^32 - 1 sectors", RAW, {}, FOUR_G_SECTORS - PHYSICAL_SECTOR, U32_MAX},
        {"raw, 2^32 sectors", RAW, {}, FOUR_G_SECTORS, U32_MAX + 1},
        {"raw, 2^33 sectors", RAW, {}, 2 * FOUR_G_SECTORS, 2 * (U32_MAX + 1)},
        {"hdf, 2^32 sectors", HDF, hdf_header(false), HDF_HEADER_SIZE + FOUR_G_SECTORS, U32_MAX + 1},
        {"hdf 256, 2^32 sectors", HDF256, hdf_header(true), HDF_HEADER_SIZE + FOUR_G_SECTORS / 2, U32_MAX + 1},
        {"hdf, 2^32 - 1 sectors", HDF, hdf_header(false), HDF_HEADER_SIZE + FOUR_G_SECTORS - 512, U32_MAX},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto path = dir.file("sparse.img");
        // The first refused length skips the whole test, not just this case.
        if (!sparse_file(path, c.first, c.length)) GTEST_SKIP() << "no sparse files of 4 TiB here";
        auto file = open_device(path, OpenMode::Read);
        ASSERT_TRUE(file);
        const auto probe = probe_image(**file, c.format);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->sector_count, c.sectors);
        // Raw geometry comes from the length alone, at 8 heads by 32 sectors, so cylinders are
        // sectors / 256: 2^32 sectors give 2^24 cylinders; HDF geometry comes from the header and
        // is not checked here.
        if (c.format == RAW) {
            EXPECT_EQ(probe->geometry, (Geometry{static_cast<std::int32_t>(c.sectors / 256), 8, 32}));
        }
        // Removing each file before the next case keeps one huge sparse file in the directory at a
        // time.
        std::filesystem::remove(path);
    }
}

TEST(HostileImages, CountsOfAnyLengthNeverWrap) {
    // Worked counts: header plus 2^32 * 512 bytes gives 2^32 sectors; in half sectors, header plus
    // 2^34 * 512 bytes divided by 256 gives 2^35, that is 8 * 2^32.
    EXPECT_EQ(read_hdf_info(hdf_header(false), HDF_HEADER_SIZE + FOUR_G_SECTORS).sector_count, U32_MAX + 1);
    EXPECT_EQ(read_hdf_info(hdf_header(true), HDF_HEADER_SIZE + 4 * FOUR_G_SECTORS).sector_count,
              8 * (U32_MAX + 1));
    // At the largest length the header is taken off before dividing, so the count stays exact.
    EXPECT_EQ(read_hdf_info(hdf_header(false), ~std::uint64_t{0}).sector_count,
              (~std::uint64_t{0} - HDF_HEADER_SIZE) / 512);
    // Cylinders beyond what the field holds are kept at its largest value.
    EXPECT_EQ(raw_image_geometry(~std::uint64_t{0}), (Geometry{0x7FFFFFFF, 8, 32}));
}

TEST(HostileImages, HeadersThatPutTheDataPastTheEndHoldNoSectors) {
    // The data offset 0xFFFF lies far past the end of a file of one header and four sectors, so no
    // sector starts inside it.
    const auto image = joined(hdf_header(false, 0xFFFF), patterned_bytes(4 * PHYSICAL_SECTOR));
    MemoryDevice file(image);
    const auto probe = probe_image(file, HDF);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->data_offset, 0xFFFFu);
    EXPECT_EQ(probe->sector_count, 0u);

    // Written onto a device, such a file puts nothing there and says so.
    const auto disk = patterned_bytes(16 * PHYSICAL_SECTOR, 4);
    MemoryDevice device(disk);
    // Start 0 and a count of 100 ask for more than the image holds; the write must end without
    // failure and with nothing done.
    const auto o = write_from_image(file, device, WriteRequest{HDF, false, 0, 100, true}, quiet_observer());
    EXPECT_FALSE(o.failure);
    EXPECT_EQ(write_result_line(o, true), "0 bytes (0 sectors ) written to drive.");
    // The device must still match its earlier pattern byte for byte.
    EXPECT_TRUE(device.data() == disk);
}

TEST(HostileImages, TruncatedFilesReadAsWhatTheyHold) {
    struct Case {
        const char* what;
        ImageFormat format;
        std::vector<std::uint8_t> file;
        std::uint32_t sectors;
    };
    // Each file ends before a whole unit: 20 bytes stop inside the header, 300 data bytes are
    // under one 512-byte sector, and 384 bytes in 256-byte units are one unit and half the next.
    const Case cases[] = {
        {"empty raw", RAW, {}, 0},
        {"empty hdf", HDF, {}, 0},
        {"hdf cut inside its header", HDF, slice(hdf_header(false), 0, 20), 0},
        {"hdf cut inside its first sector", HDF, joined(hdf_header(false), patterned_bytes(300)), 0},
        {"hdf 256 cut after one sector and a half", HDF256, joined(hdf_header(true), patterned_bytes(384)), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryDevice file(c.file);
        const auto probe = probe_image(file, c.format);
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->sector_count, c.sectors);

        // Converting it copies the whole blocks it holds and stops at its end.
        MemoryDevice target;
        // A count of 1000 is far more than any of these files holds, so the copy must stop at the
        // file's end instead of failing.
        const auto o = convert_image(file, target, c.format, probe->data_offset, probe->geometry, 1000,
                                     quiet_observer());
        EXPECT_FALSE(o.failure) << convert_result_line(o);
    }
}

}  // namespace
}  // namespace retrodisk
