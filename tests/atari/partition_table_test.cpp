/*
 * Checks list_partitions, which takes a device plus a copy of its sector 0, a content kind and a
 * byte-swap flag, and returns rows that each carry a display line, a start and a size in 512-byte
 * sectors. Most disks are built in memory with the put_atari_entry and put_dos_entry helpers and
 * read through `listing`. The cases cover Atari root entries with XGM chains, a byte-swapped disk,
 * chains that end on foreign entries, loops or links past the device, DOS MBR extended chains, a
 * FAT16 boot sector in sector 0 and the cap on rows. Disks written by parted and sfdisk are also
 * compared when those tools are installed.
 */
#include "atari/partition_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/file_device.h"
#include "support/atari_disks.h"
#include "support/fixtures.h"

namespace retrodisk {
namespace {

using testing::put_atari_entry;
using testing::put_dos_entry;

// Keeps only the display text of each row, in listing order, so whole listings can be compared at
// once.
std::vector<std::string> lines_of(const std::vector<ListedPartition>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.line);
    return out;
}

// The disk is taken by value, so padding it to a full sector does not change the caller's vector;
// the padding makes the 512-byte copy into sector0 always stay inside the data.
std::vector<ListedPartition> listing(std::vector<std::uint8_t> disk, ContentKind kind, bool swapped = false) {
    disk.resize(std::max<std::size_t>(disk.size(), 512));
    MemoryDevice device(disk);
    Sector0 sector0{};
    std::copy_n(disk.begin(), 512, sector0.begin());
    return list_partitions(device, sector0, kind, swapped).rows;
}

// GEM, BGM, XGM and empty: two primaries, then one line per extended root
// sector of a chain of three; starts counted from the right sectors.
std::vector<std::uint8_t> atari_chain_disk() {
    std::vector<std::uint8_t> disk;
    put_atari_entry(disk, 0, 0, "GEM", 10, 100);
    put_atari_entry(disk, 0, 1, "BGM", 110, 65536, 0);  // a flag byte of 0 hides nothing
    put_atari_entry(disk, 0, 2, "XGM", 1000, 9000);
    // Extended entries count from the chain's first root sector at 1000: GEM at 1 gives start
    // 1001. The link XGM 500 leads to 1500, and from there XGM 2000 leads to 1000+2000 = 3000, not
    // 1500+2000.
    put_atari_entry(disk, 1000, 0, "GEM", 1, 200);
    put_atari_entry(disk, 1000, 1, "XGM", 500, 300);
    put_atari_entry(disk, 1500, 0, "BGM", 1, 400);
    put_atari_entry(disk, 1500, 1, "XGM", 2000, 300);
    put_atari_entry(disk, 3000, 0, "GEM", 2, 600);
    return disk;
}

TEST(PartitionListing, AtariRootAndAChainOfThree) {
    const auto rows = listing(atari_chain_disk(), CONTENT_GEMDOS);
    // KB is 512-byte sectors halved: 100 sectors is 50 KB and 65536 is 32768 KB. The XGM root
    // entry yields no line of its own, only the three chain members.
    EXPECT_EQ(lines_of(rows), (std::vector<std::string>{"Primary: 50 KB", "Primary: 32768 KB", "Extended: 100 KB",
                                                         "Extended: 200 KB", "Extended: 300 KB"}));
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[2].part_start, 1001u);
    EXPECT_EQ(rows[3].part_start, 1501u);
    EXPECT_EQ(rows[4].part_start, 3002u);
    EXPECT_EQ(rows[4].part_size, 600u);
}

TEST(PartitionListing, ByteSwappedDiskListsTheSameAndHandsBackSector0SwappedBack) {
    std::vector<std::uint8_t> disk = atari_chain_disk();
    const auto plain = listing(disk, CONTENT_GEMDOS);
    // The whole image is turned into swapped 16-bit words, and the listing with swapped=true must
    // read it exactly as the plain one.
    swap_words(disk);
    MemoryDevice device(disk);
    Sector0 sector0{};
    std::copy_n(disk.begin(), 512, sector0.begin());
    const Sector0 as_read = sector0;
    const PartitionListing swapped = list_partitions(device, sector0, CONTENT_GEMDOS, true);
    EXPECT_EQ(lines_of(swapped.rows), lines_of(plain));
    // The returned sector0 holds the bytes swapped back, so entry 0 reads "GEM" again.
    EXPECT_EQ(atari_entry(swapped.sector0, 0).id, "GEM");
    // The caller's copy stays as it was read.
    EXPECT_TRUE(sector0 == as_read);
}

TEST(PartitionListing, ChainsEndOnForeignEntriesLoopsAndUnreadableSectors) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> disk;
        std::vector<std::string> lines;
    };
    std::vector<Case> cases;
    {  // Entry 0 of the extended root sector is not GEM or BGM: no line, and
       // the scan goes on with the next root entry.
        std::vector<std::uint8_t> d;
        put_atari_entry(d, 0, 0, "XGM", 100, 50);
        put_atari_entry(d, 100, 0, "RAW", 1, 20);
        put_atari_entry(d, 0, 1, "GEM", 200, 40);
        cases.push_back({"foreign entry 0", d, {"Primary: 20 KB"}});
    }
    {  // A chain whose second link points back at its first sector.
        std::vector<std::uint8_t> d;
        put_atari_entry(d, 0, 0, "XGM", 100, 50);
        put_atari_entry(d, 100, 0, "GEM", 1, 20);
        put_atari_entry(d, 100, 1, "XGM", 10, 20);
        put_atari_entry(d, 110, 0, "GEM", 1, 30);
        put_atari_entry(d, 110, 1, "XGM", 0, 20);
        // The root at 100 gives 20 sectors = 10 KB, its link of 10 leads to 110 (30 sectors = 15
        // KB), and that sector's link of 0 leads back to 100, which ends the chain instead of
        // listing it again.
        cases.push_back({"looping chain", d, {"Extended: 10 KB", "Extended: 15 KB"}});
    }
    {  // A link beyond the end of the device.
        std::vector<std::uint8_t> d;
        put_atari_entry(d, 0, 0, "XGM", 100, 50);
        put_atari_entry(d, 100, 0, "GEM", 1, 20);
        // The link lands at 100 + 0x7FFFFFF0, far past the end of the padded image, so only the
        // first member is listed.
        put_atari_entry(d, 100, 1, "XGM", 0x7FFFFFF0, 20);
        cases.push_back({"link past the end", d, {"Extended: 10 KB"}});
    }
    for (const Case& c : cases) EXPECT_EQ(lines_of(listing(c.disk, CONTENT_GEMDOS)), c.lines) << c.name;
}

TEST(PartitionListing, DosChainEndsWithoutHidingLaterPrimaries) {
    std::vector<std::uint8_t> disk;
    put_dos_entry(disk, 0, 0, 0x0E, 2048, 4096);
    put_dos_entry(disk, 0, 1, 0x05, 10000, 9000);
    put_dos_entry(disk, 0, 2, 0x04, 20000, 1000);
    put_dos_entry(disk, 0, 3, 0x83, 30000, 1000);  // not a DOS partition
    put_dos_entry(disk, 10000, 0, 0x06, 63, 2000);
    put_dos_entry(disk, 10000, 1, 0x05, 3000, 3000);
    put_dos_entry(disk, 13000, 0, 0x06, 63, 1000);
    put_dos_entry(disk, 13000, 1, 0x00, 0, 0);  // the chain ends on an empty link
    const auto rows = listing(disk, CONTENT_DOS_MBR);
    // 4096 sectors give 2048 KB. Logical starts count from their own sector (10000+63 = 10063,
    // 13000+63 = 13063), but the link 3000 counts from the extended partition's start at 10000.
    // The chain's lines come where the extended entry stands, before the later type-04 primary,
    // and type 83 gives no line.
    EXPECT_EQ(lines_of(rows), (std::vector<std::string>{"BigDOS prim.: 2048 KB", "Ext. BigDOS: 1000 KB",
                                                         "Ext. BigDOS: 500 KB", "DOS16 prim.: 500 KB"}));
    EXPECT_EQ(rows[1].part_start, 10063u);
    EXPECT_EQ(rows[2].part_start, 13063u);
}

TEST(PartitionListing, DosChainThatLoopsEnds) {
    std::vector<std::uint8_t> disk;
    put_dos_entry(disk, 0, 0, 0x0F, 100, 900);
    put_dos_entry(disk, 100, 0, 0x04, 1, 10);
    // A link start of 0 counts from the extended partition at 100, so it points back to that same
    // sector and the chain stops after the one 10-sector member (5 KB).
    put_dos_entry(disk, 100, 1, 0x0F, 0, 0);  // links to itself
    EXPECT_EQ(lines_of(listing(disk, CONTENT_DOS_MBR)), (std::vector<std::string>{"Ext. DOS16: 5 KB"}));
}

TEST(PartitionListing, Fat16BootSectorAtSectorZero) {
    std::vector<std::uint8_t> big(512, 0);
    put_le16(big, 0x0B, 2048);
    // 2048 bytes per sector and a 32-bit total of 4194304 give 4194304*4 = 16777216 raw sectors,
    // which is 8388608 KB.
    put_le32(big, 0x20, 4194304);
    big[0x15] = 0xF8;
    auto rows = listing(big, CONTENT_FAT16);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].line, "BIGDOS part. 8388608 KB");
    EXPECT_EQ(rows[0].part_start, 0u);
    EXPECT_EQ(rows[0].part_size, 4194304u * 4);

    std::vector<std::uint8_t> small(512, 0);
    put_le16(small, 0x0B, 512);
    // 512-byte sectors with a 16-bit total of 20000 give 10000 KB and the "DOS16" wording.
    put_le16(small, 0x13, 20000);
    small[0x15] = 0xF8;
    EXPECT_EQ(lines_of(listing(small, CONTENT_FAT16)), (std::vector<std::string>{"DOS16 part. 10000 KB"}));
}

TEST(PartitionListing, StopsAt24Rows) {
    std::vector<std::uint8_t> disk;
    put_atari_entry(disk, 0, 0, "XGM", 100, 0);
    for (std::uint32_t k = 0; k < 30; ++k) {
        // Each root at 100+10k links onward with 10(k+1), counted from 100, which lands on the
        // next root, so the chain could yield 30 rows; the listing stops at MAX_LISTED_PARTITIONS.
        put_atari_entry(disk, 100 + 10 * k, 0, "GEM", 1, 8);
        put_atari_entry(disk, 100 + 10 * k, 1, "XGM", 10 * (k + 1), 8);
    }
    EXPECT_EQ(listing(disk, CONTENT_GEMDOS).size(), MAX_LISTED_PARTITIONS);
}

// parted's atari label: GEM below 32 MiB, BGM above, XGM chains for the
// logical partitions; the same starts and sizes as parted prints.
TEST(PartitionListing, MatchesPartedOnAnAtariLabel) {
    if (!testing::have_tool("parted")) GTEST_SKIP() << "parted not installed";
    testing::TempDir dir;
    const std::string image = dir.file("atari.img");
    testing::must_run("truncate -s 200M " + image + " && parted -s " + image +
                      " mklabel atari mkpart primary fat16 2048s 40959s mkpart primary fat16 40960s 163839s"
                      " mkpart extended 180001s 409000s mkpart logical fat16 180100s 200000s"
                      " mkpart logical fat16 200100s 300000s mkpart logical fat16 300100s 400000s"
                      " >/dev/null 2>&1");
    auto device = open_device(image, OpenMode::Read);
    ASSERT_TRUE(device.ok());
    Sector0 sector0{};
    ASSERT_TRUE((*device)->read_at(0, sector0).ok());
    const auto rows = list_partitions(**device, sector0, CONTENT_GEMDOS, false).rows;
    struct Expect {
        std::uint64_t start;
        std::uint32_t size;
        const char* line;
    };
    // Logical sizes run from the given start to the end sector inclusive: 200000-180100+1 = 19901
    // sectors. 19901*512/1024 = 9950.5, which shows as 9950 KB, so the KB figure rounds down.
    const Expect expected[] = {{2048, 38912, "Primary: 19456 KB"},     {40960, 122880, "Primary: 61440 KB"},
                               {180100, 19901, "Extended: 9950 KB"},   {200100, 99901, "Extended: 49950 KB"},
                               {300100, 99901, "Extended: 49950 KB"}};
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].part_start, expected[i].start) << i;
        EXPECT_EQ(rows[i].part_size, expected[i].size) << i;
        EXPECT_EQ(rows[i].line, expected[i].line) << i;
    }
}

// sfdisk's DOS label with primaries of types 04 and 0E and an extended
// partition (0F) of two logical BigDOS partitions.
TEST(PartitionListing, MatchesSfdiskOnADosLabel) {
    if (!testing::have_tool("sfdisk")) GTEST_SKIP() << "sfdisk not installed";
    testing::TempDir dir;
    const std::string image = dir.file("dos.img");
    testing::must_run("truncate -s 64M " + image + " && printf '%s\\n' 'label: dos' 'start=2048, size=20480, type=e'"
                      " 'start=22528, size=61440, type=f' 'start=86016, size=20480, type=4'"
                      " 'start=24576, size=10240, type=6' 'start=36864, size=8192, type=6' | sfdisk -q " + image +
                      " >/dev/null 2>&1");
    auto device = open_device(image, OpenMode::Read);
    ASSERT_TRUE(device.ok());
    Sector0 sector0{};
    ASSERT_TRUE((*device)->read_at(0, sector0).ok());
    const auto rows = list_partitions(**device, sector0, CONTENT_DOS_MBR, false).rows;
    // Type e gives the BigDOS primary (20480 sectors = 10240 KB). The extended type-f partition's
    // two type-6 logicals follow it, then the type-4 primary, even though that one is given third.
    EXPECT_EQ(lines_of(rows), (std::vector<std::string>{"BigDOS prim.: 10240 KB", "Ext. BigDOS: 5120 KB",
                                                         "Ext. BigDOS: 4096 KB", "DOS16 prim.: 10240 KB"}));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].part_start, 24576u);
    EXPECT_EQ(rows[2].part_start, 36864u);
}

}  // namespace
}  // namespace retrodisk
