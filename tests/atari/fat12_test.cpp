// Volumes of 12-bit FAT entries, made by mkfs.fat -F 12, alone at sector 0
// and inside a partition: adding files and folders keeps them sound for
// fsck.fat and mtools, and a file that was there stays whole.
#include <gtest/gtest.h>

#include "atari/add_files.h"
#include "platform/file_device.h"
#include "support/atari_disks.h"
#include "support/gemdos_disks.h"

namespace retrodisk {
namespace {

using namespace testing;
using ByteVector = std::vector<std::uint8_t>;

constexpr std::int64_t FIXED_NOW = 1708419988;  // 2024-02-20 09:06:28 UTC

ByteVector patterned(std::size_t n, unsigned seed) {
    ByteVector b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 29 + seed * 11 + i / 253) & 0xFF);
    return b;
}

struct Messages final : AddObserver {
    void message(const Error& error) override { texts.push_back(error.describe()); }
    std::vector<std::string> texts;
};

struct Fat12Disk {
    const char* name;
    std::uint64_t part_start;
    std::string make;  // shell commands over $D, the disk
};

class Fat12Volumes : public ::testing::TestWithParam<Fat12Disk> {};

TEST(Fat12Geometry, TheFatTypeFollowsTheTypeTextElseTheRoomOfTheFat) {
    struct Case {
        const char* name;
        std::uint32_t total_sectors, fat_sectors;
        const char* type_text;  // at 0x36 behind signature 0x29, or none
        std::uint32_t bits;
    };
    const Case cases[] = {
        {"FAT too small for 16 bits", 2048, 3, nullptr, 12},
        {"room for 16 bits (Atari hard disks)", 2048, 8, nullptr, 16},
        {"type text FAT12 with room for 16 bits", 2048, 8, "FAT12   ", 12},
        {"type text FAT16 with few clusters", 2048, 8, "FAT16   ", 16},
        {"4,085 clusters and more are 16-bit whatever the text", 8400, 40, "FAT12   ", 16},
    };
    for (const Case& c : cases) {
        ByteVector disk;
        CraftedVolume crafted(disk, 0, FatLayout{512, 2, 1, c.fat_sectors, 256, c.total_sectors});
        if (c.type_text) {
            disk[BOOT_EXTENDED_SIGNATURE] = 0x29;
            std::copy_n(c.type_text, 8, disk.begin() + BOOT_FS_TYPE);
        }
        auto g = volume_geometry(Bytes(disk).first(512), 0, 0);
        ASSERT_TRUE(g) << c.name << ": " << g.error().describe();
        EXPECT_EQ(g->fat_bits, c.bits) << c.name;
    }
}

TEST_P(Fat12Volumes, AddFilesAndFoldersKeepFsckAndMtoolsContent) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat, fsck.fat or mtools missing";
    const Fat12Disk d = GetParam();
    constexpr std::uint64_t SECTORS = 4096;  // 4,039 clusters of 512 bytes: 12-bit entries
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    make_blank_disk(disk, d.part_start + SECTORS + 64);
    if (!d.make.empty()) must_run("D='" + disk + "'; " + d.make + " >/dev/null 2>&1");
    ASSERT_EQ(make_fat16(disk, d.part_start, SECTORS, "-F 12 -s 1"), 0);
    // A file that is there before: 200 clusters, so that ours lie behind it.
    const ByteVector old = patterned(100000, 1);
    write_file(dir.file("OLD.DAT"), old);
    ASSERT_EQ(mtools("mcopy", disk, d.part_start, "'" + dir.file("OLD.DAT") + "' ::OLD.DAT").status, 0);
    const std::string baseline = fsck_findings(disk, d.part_start, SECTORS, dir);

    // An odd number of clusters, then one: entries of both halves of the
    // byte pairs; the big one crosses from the first FAT sector into the
    // second (entry 341 straddles them).
    const ByteVector big = patterned(150001, 2), one{0x42}, inner = patterned(3000, 3);
    write_file(dir.file("big.bin"), big);
    write_file(dir.file("one.txt"), one);
    write_file(dir.file("inner.prg"), inner);
    {
        auto device = open_device(disk, OpenMode::ReadWrite);
        ASSERT_TRUE(device);
        auto volume = FatVolume::open(**device, d.part_start, SECTORS, false);
        ASSERT_TRUE(volume) << volume.error().describe();
        EXPECT_EQ((*volume)->geometry().fat_bits, 12u);
        (*volume)->count_free_space();
        const std::uint32_t free_before = (*volume)->free_clusters();
        Directory root;
        ASSERT_TRUE(root.load_root(**volume));
        Messages messages;
        AddFilesOptions options;
        options.use_file_time = false;
        options.now = [] { return FIXED_NOW; };
        EXPECT_EQ(add_files(**volume, root, {dir.file("big.bin"), dir.file("one.txt")}, "sel", options, messages).added,
                  2);
        auto folder = new_folder(**volume, root, "GAMES", FIXED_NOW, messages);
        ASSERT_TRUE(folder) << folder.error().describe();
        ASSERT_TRUE(root.load_subdirectory(**volume, *folder));
        EXPECT_EQ(add_files(**volume, root, {dir.file("inner.prg")}, "sel", options, messages).added, 1);
        EXPECT_TRUE(messages.texts.empty()) << ::testing::PrintToString(messages.texts);
        // 293 + 1 clusters, 32 of the folder, 6 inside it.
        EXPECT_EQ((*volume)->free_clusters(), free_before - 293 - 1 - 32 - 6);
    }
    EXPECT_EQ(fsck_findings(disk, d.part_start, SECTORS, dir), baseline);
    const ToolOutput listing = mtools("mdir -/ -a", disk, d.part_start, "::");
    for (const char* shown : {"OLD      DAT", "BIG      BIN", "ONE      TXT", "GAMES", "INNER    PRG"})
        EXPECT_NE(listing.text.find(shown), std::string::npos) << shown << "\n" << listing.text;
    EXPECT_BYTES_EQ(old, mtools_read(disk, d.part_start, "OLD.DAT", dir));
    EXPECT_BYTES_EQ(big, mtools_read(disk, d.part_start, "BIG.BIN", dir));
    EXPECT_EQ(mtools("mtype", disk, d.part_start, "::ONE.TXT").text, "B");
    EXPECT_BYTES_EQ(inner, mtools_read(disk, d.part_start, "GAMES/INNER.PRG", dir));
}

INSTANTIATE_TEST_SUITE_P(Disks, Fat12Volumes,
                         ::testing::Values(Fat12Disk{"lone", 0, ""},
                                           Fat12Disk{"mbr", 2048, "printf '2048,4096,1\\n' | sfdisk -q \"$D\""}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace retrodisk
