/*
 * Checks where sector numbers land in device bytes under each layout: a header before file images,
 * swapped words, and halving, where a logical byte fills every second physical byte. Most tests
 * fill a MemoryDevice with numbered() bytes, go through LogicalSectors, RawSectors, SectorView or
 * one wrapper device, and compare with bytes picked by hand from the device. Others check failures
 * for short reads, mismatched buffers and misaligned swapped transfers, counts past 32 bits,
 * OffsetDevice clipping, and a round trip through a real file from open_device, plus a missing
 * file.
 */
#include "disk/sector_access.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/file_device.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"

namespace retrodisk {
namespace {

// A device whose byte at offset o is (o * 7 + o / 512) & 0xFF: every byte
// tells where it came from.
std::vector<std::uint8_t> numbered(std::size_t size) {
    std::vector<std::uint8_t> b(size);
    // The o / 512 term keeps sectors apart: o * 7 alone repeats every 256 bytes, so offsets 3 and
    // 515 would match; with it they hold 21 and 22.
    for (std::size_t o = 0; o < size; ++o) b[o] = static_cast<std::uint8_t>(o * 7 + o / 512);
    return b;
}

// Physical byte i of logical sector 3 is at first_byte + i * stride.
struct AddressCase {
    const char* name;
    bool drive;
    ImageFormat format;
    std::uint64_t first_byte;  // where logical sector 3 starts
    std::uint64_t stride;      // 2 when halved
    std::uint32_t size;
};

TEST(LogicalSectors, SectorThreeLiesWhereEachLayoutPutsIt) {
    // The 128 passed as header shows only for file images: 896 = 128 + 3 * 256 and 1664 = 128 + 3
    // * 512, while the drives and the raw file start at 3 * 512 = 1536, halved or not.
    const AddressCase cases[] = {
        {"drive halved", true, HDF256, 1536, 2, 256},
        {"hdf 256 file", false, HDF256, 896, 1, 256},
        {"hdf file", false, HDF, 1664, 1, 512},
        {"raw file", false, RAW, 1536, 1, 512},
        {"drive raw", true, RAW, 1536, 1, 512},
        {"drive hdf has no header", true, HDF, 1536, 1, 512},
    };
    for (const AddressCase& c : cases) {
        MemoryDevice device(numbered(8192));
        LogicalSectors logical(device, logical_layout(c.drive, c.format, 128));
        EXPECT_EQ(c.size, logical.sectors().sector_size()) << c.name;
        std::vector<std::uint8_t> got(c.size);
        ASSERT_TRUE(logical.sectors().read(3, 1, got).ok()) << c.name;
        std::vector<std::uint8_t> want(c.size);
        for (std::size_t i = 0; i < c.size; ++i) want[i] = device.data()[c.first_byte + i * c.stride];
        EXPECT_BYTES_EQ(want, got);

        // Writing the sector back changed puts new bytes in the same places.
        std::vector<std::uint8_t> fresh(c.size);
        // Counting bytes from 1, wrapping after 255; each must land at first_byte + i * stride and
        // read back unchanged.
        std::iota(fresh.begin(), fresh.end(), std::uint8_t{1});
        ASSERT_TRUE(logical.sectors().write(3, 1, fresh).ok()) << c.name;
        for (std::size_t i = 0; i < c.size; ++i)
            ASSERT_EQ(fresh[i], device.data()[c.first_byte + i * c.stride]) << c.name << " byte " << i;
        std::vector<std::uint8_t> back(c.size);
        ASSERT_TRUE(logical.sectors().read(3, 1, back).ok());
        EXPECT_BYTES_EQ(fresh, back);
    }
}

TEST(LogicalSectors, HalvedWritesLeaveOtherSectorsAlone) {
    MemoryDevice device(numbered(4096));
    const auto before = device.data();
    LogicalSectors logical(device, logical_layout(true, HDF256, 0));
    std::vector<std::uint8_t> two(512, 0xAB);
    ASSERT_TRUE(logical.sectors().write(2, 2, two).ok());
    for (std::size_t o = 0; o < 4096; ++o) {
        // A halved drive puts sector 2 at 2 * 256 * 2 = 1024, and two sectors cover physical bytes
        // 1024..2047.
        const bool inside = o >= 1024 && o < 2048;
        if (!inside) {
            ASSERT_EQ(before[o], device.data()[o]) << o;
        } else if (o % 2 == 0) {
            ASSERT_EQ(0xAB, device.data()[o]) << o;
        }
    }
}

TEST(LogicalSectors, ShortReadIsAnErrorAndBufferSizeIsChecked) {
    // 1152 bytes: a 128-byte header, then exactly two 512-byte sectors at 128..639 and 640..1151.
    MemoryDevice device(numbered(1024 + 128));
    LogicalSectors logical(device, logical_layout(false, HDF, 128));
    std::vector<std::uint8_t> buf(512);
    EXPECT_TRUE(logical.sectors().read(1, 1, buf).ok());
    // Sector 2 would start at 1152, the device's end, so the read comes up short and fails.
    EXPECT_FALSE(logical.sectors().read(2, 1, buf).ok());
    // Two sectors need 1024 bytes but the buffer holds 512, so the call is refused.
    EXPECT_FALSE(logical.sectors().read(0, 2, buf).ok());
    EXPECT_EQ(2u, *logical.sectors().count());
}

// Every layer of a layout is kept when several are set: a window at a data
// offset, swapped words and halving, stacked in that order.
TEST(ComposedDevice, OffsetSwapAndHalvingAllApply) {
    struct Case {
        const char* name;
        std::uint64_t offset;
        bool swapped, halved;
    };
    const Case cases[] = {
        {"offset and halving", 1024, false, true},
        {"offset and swap", 1024, true, false},
        {"all three", 1024, true, true},
        {"swap and halving", 0, true, true},
    };
    for (const Case& c : cases) {
        MemoryDevice device(numbered(8192));
        LogicalLayout layout;
        // Fields set by hand so each mix of offset, swap and halving can be tried.
        layout.sector_size = c.halved ? 256 : 512;
        layout.data_offset = c.offset;
        layout.swapped = c.swapped;
        layout.halved = c.halved;
        LogicalSectors logical(device, layout);
        std::vector<std::uint8_t> got(layout.sector_size);
        ASSERT_TRUE(logical.sectors().read(2, 1, got).ok()) << c.name;
        // Logical byte i of sector 2: physical byte p (2i when halved) of the
        // window, its word partner when swapped.
        for (std::size_t i = 0; i < got.size(); ++i) {
            // Example, all three: i = 0 gives p = 1024, swapped to 1025, so the device byte is
            // 1024 + 1025 = 2049.
            std::uint64_t p = c.halved ? 2 * (2 * 256 + i) : 2 * 512 + i;
            if (c.swapped) p ^= 1;
            ASSERT_EQ(device.data()[c.offset + p], got[i]) << c.name << " byte " << i;
        }
        // All three gives (8192 - 1024) / 2 / 256 = 14 sectors.
        EXPECT_EQ((8192 - c.offset) / (c.halved ? 2 : 1) / layout.sector_size, *logical.sectors().count()) << c.name;
    }
}

TEST(SectorView, CountsPast32BitsAndRefusesBuffersThatDoNotMatch) {
    // 2^32 + 5 sectors of 512 bytes, so the count needs 64 bits; the last sector, 4294967300,
    // still reads.
    testing::HugeDevice huge({}, (4294967296ull + 5) * 512);
    SectorView view(huge, 512);
    EXPECT_EQ(4294967301ull, *view.count());
    std::vector<std::uint8_t> one(512);
    EXPECT_TRUE(view.read(4294967300ull, 1, one).ok());
    // n * 512 would wrap to this buffer's size in 32 bits; the view says no.
    const auto refused = view.read(0, (1ull << 23) + 1, one);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ("Read failed.", refused.error().text);
}

TEST(WordSwapDevice, MisalignedTransfersSayWhichWayFailed) {
    MemoryDevice device(numbered(1024));
    WordSwapDevice swapped(device);
    std::vector<std::uint8_t> three(3);
    // Offset 1 and length 3 do not fit two-byte words; the error text names the direction.
    EXPECT_EQ("Read failed.", swapped.read_at(1, three).error().text);
    EXPECT_EQ("Write failed.", swapped.write_at(1, three).error().text);
}

TEST(RawSectors, SwappedViewExchangesWordsBothWays) {
    MemoryDevice device(numbered(2048));
    const auto before = device.data();
    RawSectors raw(device, true);
    std::vector<std::uint8_t> got(512);
    ASSERT_TRUE(raw.sectors().read(1, 1, got).ok());
    // i ^ 1 pairs bytes 0 and 1, 2 and 3, and so on.
    for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(before[512 + (i ^ 1)], got[i]) << i;
    ASSERT_TRUE(raw.sectors().write(1, 1, got).ok());
    EXPECT_BYTES_EQ(before, device.data());  // swapped twice: the same bytes
}

TEST(RawSectors, ReadFromByteZeroEvenOnAnHdfImage) {
    MemoryDevice device(numbered(2048));
    // RawSectors is given no format or header, so sector 0 is device bytes 0..511.
    RawSectors raw(device, false);
    std::vector<std::uint8_t> got(512);
    ASSERT_TRUE(raw.sectors().read(0, 1, got).ok());
    EXPECT_BYTES_EQ(std::vector<std::uint8_t>(device.data().begin(), device.data().begin() + 512), got);
}

TEST(OffsetDevice, WindowClipsReadsAndWrites) {
    MemoryDevice device(numbered(4096));
    // A 1024-byte window starting at device offset 1024.
    OffsetDevice window(device, 1024, 1024);
    EXPECT_EQ(1024u, *window.size());
    std::vector<std::uint8_t> buf(512);
    EXPECT_EQ(512u, *window.read_at(0, buf));
    // From 768 only 256 bytes remain; at the window's end a read returns 0, not an error.
    EXPECT_EQ(256u, *window.read_at(768, buf));
    EXPECT_EQ(0u, *window.read_at(1024, buf));
    std::vector<std::uint8_t> big(600, 1);
    // 600 bytes at 768 are cut to the 256 left; device byte 2048, the first past the window, keeps
    // its numbered value.
    EXPECT_EQ(256u, *window.write_at(768, big));
    EXPECT_EQ(numbered(4096)[2048], device.data()[2048]);  // nothing past the window
}

TEST(ImageFileDevice, RoundTripOnARealFileAndMissingFileFails) {
    testing::TempDir dir;
    const std::string path = dir.file("image.hdf");
    {
        // The device lives only inside this block, so it is released before the file is read back.
        auto created = open_device(path, OpenMode::Create);
        ASSERT_TRUE(created.ok()) << created.error().describe();
        LogicalSectors logical(**created, logical_layout(false, HDF256, 128));
        std::vector<std::uint8_t> data(256 * 4);
        std::iota(data.begin(), data.end(), std::uint8_t{0});
        ASSERT_TRUE(logical.sectors().write(0, 4, data).ok());
        // A file image, so not halved: a 128-byte header before four 256-byte sectors.
        EXPECT_EQ(128u + 1024u, *(*created)->size());
    }
    const auto bytes = testing::read_file(path);
    ASSERT_EQ(1152u, bytes.size());
    // Data byte 3 of sector 0 sits just after the 128-byte header.
    EXPECT_EQ(3, bytes[128 + 3]);
    EXPECT_EQ(0, bytes[0]);  // the header area was never written: a hole of zeros

    auto missing = open_device(dir.file("nothing.img"), OpenMode::Read);
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(std::string::npos, missing.error().detail.find("nothing.img"));
    // A folder's path is refused as well.
    EXPECT_FALSE(open_device(dir.path().string(), OpenMode::Read).ok());
}

}  // namespace
}  // namespace retrodisk
