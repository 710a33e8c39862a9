/*
 * Tests FatVolume on disks that CraftedVolume lays out in memory and MemoryDevice serves: derived
 * geometry with 8,192-byte logical sectors, boot sectors that open must refuse, FAT links, end
 * marks and free-cluster scans, and writing both FATs to a disk stored byte-swapped. Each test
 * crafts the image, opens the volume with start and length in 512-byte sectors, then queries it.
 */
#include "atari/fat_volume.h"

#include <gtest/gtest.h>

#include "atari/directory.h"
#include "support/atari_disks.h"

namespace retrodisk {
namespace {

using testing::CraftedVolume;
using testing::FatLayout;

// The root starts at 1 + 2 × 8 = 17; 512 entries × 32 bytes = 16,384 bytes, 2 logical sectors;
// data starts at 19; (200 − 19) / 2 = 90 clusters.
TEST(VolumeGeometry, DerivedValuesWithBigLogicalSectors) {
    std::vector<std::uint8_t> disk;
    FatLayout layout{8192, 2, 1, 8, 512, 200};
    CraftedVolume crafted(disk, 64, layout);
    MemoryDevice device(disk);
    // The length counts 512-byte units, so 200 logical sectors of 8,192 bytes are 200 × 16.
    auto volume = FatVolume::open(device, 64, 200 * 16, false);
    ASSERT_TRUE(volume.ok()) << volume.error().describe();
    const VolumeGeometry& g = (*volume)->geometry();
    EXPECT_EQ(g.root_dir_start, 17u);
    EXPECT_EQ(g.root_dir_sectors, 2u);
    EXPECT_EQ(g.data_start, 19u);
    EXPECT_EQ(g.cluster_count, (200u - 19u) / 2u);
    EXPECT_EQ(g.partition_offset, 64u * 512u);
    EXPECT_EQ(crafted.byte_of_cluster(2), 64u * 512u + 19u * 8192u);
}

TEST(VolumeGeometry, RefusesBootSectorsThatDescribeNoUsableVolume) {
    struct Case {
        const char* name;
        std::size_t offset;
        int width;
        std::uint32_t value;
    };
    // Each case overwrites one boot-sector field of a valid layout; 257 FAT sectors are 131,584
    // bytes, and 60,000 sectors exceed the 2,048 given to open.
    const Case cases[] = {
        {"256-byte sectors", 0x0B, 2, 256},
        {"sectors not a multiple of 512", 0x0B, 2, 1000},
        {"no sectors per cluster", 0x0D, 1, 0},
        {"FAT above 131,072 bytes", 0x16, 2, 257},
        {"root directory past the end of the volume", 0x11, 2, 0xFFF0},
        {"data beyond the total", 0x13, 2, 30},
        {"volume larger than its partition", 0x13, 2, 60000},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> disk;
        CraftedVolume crafted(disk, 0, FatLayout{});
        if (c.width == 1) disk[c.offset] = static_cast<std::uint8_t>(c.value);
        else put_le16(disk, c.offset, static_cast<std::uint16_t>(c.value));
        MemoryDevice device(disk);
        auto volume = FatVolume::open(device, 0, 2048, false);
        EXPECT_FALSE(volume.ok()) << c.name;
        if (!volume.ok()) {
            EXPECT_NE(volume.error().text.find("FAT16"), std::string::npos) << c.name;
        }
    }
}

TEST(FatChains, EndMarksFreeScanAndTheFreeSpaceLine) {
    std::vector<std::uint8_t> disk;
    CraftedVolume crafted(disk, 0, FatLayout{512, 4, 1, 8, 256, 2048});
    crafted.set_fat(2, 0xFFF0);
    crafted.set_fat(3, 0xFFF1);
    crafted.set_fat(4, 7);
    crafted.set_fat(7, 0xFFFF);
    MemoryDevice device(disk);
    auto opened = FatVolume::open(device, 0, 2048, false);
    ASSERT_TRUE(opened.ok());
    FatVolume& v = **opened;
    // 0xFFF0 comes back as a link while 0xFFF1 and 0xFFFF end chains; clusters 2, 3, 4 and 7 are
    // in use, so the free scan runs 5, 6, 8.
    EXPECT_EQ(v.next_cluster(2), std::optional<std::uint32_t>(0xFFF0));
    EXPECT_EQ(v.next_cluster(3), std::nullopt);
    EXPECT_EQ(v.next_cluster(4), std::optional<std::uint32_t>(7));
    EXPECT_EQ(v.first_free_cluster(), std::optional<std::uint32_t>(5));
    EXPECT_EQ(v.next_free_cluster(5), std::optional<std::uint32_t>(6));
    EXPECT_EQ(v.next_free_cluster(6), std::optional<std::uint32_t>(8));
    EXPECT_EQ(v.next_free_cluster(v.geometry().last_cluster()), std::nullopt);
    v.count_free_space();
    const std::uint32_t clusters = v.geometry().cluster_count;  // (2048 - 33) / 4 = 503
    EXPECT_EQ(clusters, 503u);
    EXPECT_EQ(v.used_clusters(), 4u);
    // Used: 4 clusters × 4 × 512 bytes = 8 KB; free: 499 clusters of 4 half-KB sectors = 998 KB.
    EXPECT_EQ(v.free_space_line(), "Used: 8 KB  Free: " + std::to_string(499 * 4 / 2) + " KB");
}

TEST(FatChains, WriteFatsReachesBothCopiesStoredSwappedOnASwappedDisk) {
    std::vector<std::uint8_t> disk;
    CraftedVolume crafted(disk, 4, FatLayout{});
    std::vector<std::uint8_t> plain = disk;
    swap_words(disk);
    MemoryDevice device(disk);
    // The last argument marks the disk as swapped; entry 0 reading 0xFFF8 shows that reads undo
    // the swap.
    auto opened = FatVolume::open(device, 4, 2048, true);
    ASSERT_TRUE(opened.ok()) << opened.error().describe();
    FatVolume& v = **opened;
    EXPECT_EQ(v.fat_entry(0), 0xFFF8);
    v.set_fat_entry(2, 0x1234);
    ASSERT_TRUE(v.write_fats().ok());
    std::vector<std::uint8_t> back = device.data();
    swap_words(back);
    testing::CraftedVolume expected(plain, 4, FatLayout{});
    expected.set_fat(2, 0x1234);
    EXPECT_TRUE(back == plain);
}

}  // namespace
}  // namespace retrodisk
