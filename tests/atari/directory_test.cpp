/*
 * Exercises Directory loading, listing, entry lookup and write-back, plus short-name and
 * folder-path text, against FAT volumes that CraftedVolume builds into a byte vector. Each test
 * crafts its entries, serves the bytes through a MemoryDevice, opens the volume at offset 0 with
 * the open helper, then loads either the root or a subfolder by cluster. The checks fall on what
 * the loaded Directory exposes: listed lines, held bytes, the chosen free entry, or the bytes
 * found on the device after writing back.
 */
#include "atari/directory.h"

#include <gtest/gtest.h>

#include "atari/gemdos_session.h"
#include "support/atari_disks.h"

namespace retrodisk {
namespace {

using testing::CraftedVolume;
using testing::FatLayout;
using testing::name11;

// Reports a failed open as a non-fatal test failure carrying the error's description, and returns
// nullptr in that case.
std::unique_ptr<FatVolume> open(MemoryDevice& device, std::uint32_t part_size = 0) {
    auto v = FatVolume::open(device, 0, part_size, false);
    EXPECT_TRUE(v.ok()) << (v.ok() ? "" : v.error().describe());
    return v.ok() ? std::move(*v) : nullptr;
}

// listed_positions yields byte offsets into the directory buffer, in listing order; each one is
// turned into the line a listing shows, using the Atari ST code page.
std::vector<std::string> lines(const Directory& d) {
    std::vector<std::string> out;
    for (std::size_t q : d.listed_positions()) out.push_back(entry_line(d.entry(q), CodePage::AtariSt));
    return out;
}

// Each line is the name padded to eight, a dot, the extension padded to three, two spaces, then
// VOL for attribute 0x08, DIR for 0x10, or the size. The deleted entry and the long-name slot
// (0x0F) produce no line.
TEST(DirectoryLines, DotInColumnNineDirVolAndSizes) {
    std::vector<std::uint8_t> disk;
    CraftedVolume v(disk, 0, FatLayout{});
    v.put_entry(0, 0, "MYDISK     ", 0x08, 0, 0);
    v.put_entry(0, 1, "AUTO", 0x10, 3, 0);
    v.put_entry(0, 2, "DESKTOP INF", 0x00, 4, 1234);
    v.put_entry(0, 3, "GONE    TXT", 0x00, 5, 99);
    // The default layout's root starts at sector 17, so this is the first name byte of entry 3;
    // 0xE5 marks it deleted.
    disk[v.byte_of_sector(17) + 3 * 32] = 0xE5;
    v.put_entry(0, 4, "GAMES   OLD", 0x10, 6, 0);
    v.put_entry(0, 5, "A LONG NAME", 0x0F, 0, 0);  // a long-name slot is not shown
    v.put_entry(0, 6, "EMPTY", 0x00, 0, 0);
    MemoryDevice device(disk);
    auto volume = open(device);
    Directory root;
    ASSERT_TRUE(root.load_root(*volume).ok());
    EXPECT_EQ(lines(root), (std::vector<std::string>{"MYDISK  .     VOL", "AUTO    .     DIR", "DESKTOP .INF  1234",
                                                     "GAMES   .OLD  DIR", "EMPTY   .     0"}));
}

// All 32 positions hold a name, so no zero entry ends the listing early and every slot is listed;
// with nothing never-used or deleted left, no free entry is offered.
TEST(DirectoryLoad, RootFilledToItsLastEntryIsListedWhole) {
    std::vector<std::uint8_t> disk;
    CraftedVolume v(disk, 0, FatLayout{512, 2, 1, 8, 32, 2048});
    for (std::size_t i = 0; i < 32; ++i) v.put_entry(0, i, "F" + std::to_string(i), 0, 0, 0);
    MemoryDevice device(disk);
    auto volume = open(device);
    Directory root;
    ASSERT_TRUE(root.load_root(*volume).ok());
    EXPECT_EQ(root.listed_positions().size(), 32u);
    EXPECT_EQ(root.free_entry(), std::nullopt);
}

// A chain of 60 clusters of 1,024 bytes gives 61,440 held bytes. The 'X' fill leaves no zero first
// byte after the "." and ".." entries, so the whole chain has to be read.
TEST(DirectoryLoad, SixtyClusterFolderLoadsWholeWithZerosBehind) {
    std::vector<std::uint8_t> disk;
    CraftedVolume v(disk, 0, FatLayout{1024, 1, 1, 4, 64, 400});
    v.chain(2, 60);
    for (std::uint32_t c = 2; c < 62; ++c) v.fill_cluster(c, 'X');
    v.make_folder(2, 0);
    MemoryDevice device(disk);
    auto volume = open(device);
    Directory d;
    ASSERT_TRUE(d.load_subdirectory(*volume, 2).ok());
    EXPECT_EQ(d.held_bytes(), 61440u);
    EXPECT_EQ(d.dir_cluster_sectors().size(), 60u);
    EXPECT_EQ(d.dir_sectors(), 60u);
    // The buffer reaches at least 512 bytes past the held data, and those bytes are zero.
    for (std::size_t i = 61440; i < 61440 + 512; ++i) ASSERT_EQ(d.buffer()[i], 0) << i;
}

// Here a cluster is 8,192 × 2 = 16,384 bytes, so six clusters hold 98,304 bytes; make_folder(2, 0)
// gives ".." the root's cluster 0.
TEST(DirectoryLoad, SixteenKilobyteClustersLoadTheWholeChain) {
    std::vector<std::uint8_t> disk;
    CraftedVolume v(disk, 0, FatLayout{8192, 2, 1, 1, 256, 200});
    v.chain(2, 6);
    v.make_folder(2, 0);
    MemoryDevice device(disk);
    auto volume = open(device);
    Directory d;
    ASSERT_TRUE(d.load_subdirectory(*volume, 2).ok());
    EXPECT_EQ(d.held_bytes(), 6u * 16384u);
    EXPECT_EQ(d.parent_cluster(), std::optional<std::uint32_t>(0));
}

// The root is loaded first so the check can show that a failed subfolder load leaves the earlier
// contents and root state untouched.
TEST(DirectoryLoad, UnreadableClusterLeavesTheDirectoryAsItWas) {
    std::vector<std::uint8_t> disk;
    CraftedVolume v(disk, 0, FatLayout{});
    v.chain(2, 1);
    v.make_folder(2, 0);
    v.put_entry(0, 0, "AUTO", 0x10, 2, 0);
    MemoryDevice device(disk);
    auto volume = open(device);
    Directory d;
    ASSERT_TRUE(d.load_root(*volume).ok());
    device.fail_reads_between(v.byte_of_cluster(2), v.byte_of_cluster(3));
    EXPECT_FALSE(d.load_subdirectory(*volume, 2).ok());
    EXPECT_TRUE(d.is_root());
    EXPECT_EQ(lines(d), (std::vector<std::string>{"AUTO    .     DIR"}));
}

// Cluster 2 holds "." and ".." at positions 0 and 32, the deleted OLD at 64, KEEP at 96, and
// nothing from 128 on.
TEST(DirectoryEntries, NameInUseAndFreeEntryRules) {
    std::vector<std::uint8_t> disk;
    CraftedVolume v(disk, 0, FatLayout{});
    v.chain(2, 1);
    v.make_folder(2, 0);
    v.put_entry(2, 2, "OLD     TXT", 0, 0, 0);
    disk[v.byte_of_cluster(2) + 64] = 0xE5;  // deleted, but its bytes still count
    v.put_entry(2, 3, "KEEP", 0, 0, 0);
    MemoryDevice device(disk);
    auto volume = open(device);
    Directory d;
    ASSERT_TRUE(d.load_subdirectory(*volume, 2).ok());
    EXPECT_TRUE(d.name_in_use(name11("KEEP")));
    EXPECT_FALSE(d.name_in_use(name11("OLD     TXT")));
    EXPECT_FALSE(d.name_in_use(name11(".")));  // "." and ".." are passed over
    EXPECT_EQ(d.free_entry(), std::optional<std::size_t>(4 * 32));  // never-used before deleted
    // Every position from 128 now starts with 'Z', so only the deleted slot at 64 is still free.
    for (std::size_t q = 4 * 32; q < d.held_bytes(); q += 32) d.buffer()[q] = 'Z';
    EXPECT_EQ(d.free_entry(), std::optional<std::size_t>(2 * 32));
    d.buffer()[64] = 'Z';
    EXPECT_EQ(d.free_entry(), std::nullopt);
}

// Checked once with "." (offset 0) and once with ".." (offset 32) as the never-used entry.
TEST(DirectoryEntries, ASubfolderWhoseDotPositionEndsTheListingHasNoFreeEntry) {
    // An entry behind a never-used "." or ".." position would never be listed.
    for (std::size_t dot : {std::size_t{0}, std::size_t{32}}) {
        std::vector<std::uint8_t> disk;
        CraftedVolume v(disk, 0, FatLayout{});
        v.chain(2, 1);
        v.make_folder(2, 0);
        // A zero first byte marks the entry never used, which ends the listing at that position.
        disk[v.byte_of_cluster(2) + dot] = 0;
        MemoryDevice device(disk);
        auto volume = open(device);
        Directory d;
        ASSERT_TRUE(d.load_subdirectory(*volume, 2).ok());
        EXPECT_EQ(d.free_entry(), std::nullopt) << dot;
    }
}

// The disk is stored byte-pair swapped and opened with swapping on. The written entry and the new
// folder cluster are checked only after swapping the device bytes back, so both writes must have
// gone through the swap.
TEST(DirectoryEntries, WriteBackAndNewDirectoryClusterOnASwappedDisk) {
    std::vector<std::uint8_t> disk;
    CraftedVolume v(disk, 0, FatLayout{});
    v.chain(2, 1);
    v.make_folder(2, 0);
    std::vector<std::uint8_t> swapped = disk;
    swap_words(swapped);
    MemoryDevice device(swapped);
    auto opened = FatVolume::open(device, 0, 0, true);
    ASSERT_TRUE(opened.ok());
    FatVolume& volume = **opened;
    Directory d;
    ASSERT_TRUE(d.load_subdirectory(volume, 2).ok());
    DirEntry e;
    e.name = name11("NEW     PRG");
    e.size = 5;
    write_entry(d.entry_bytes(64), e);
    ASSERT_TRUE(d.write_back(volume, 64).ok());
    ASSERT_TRUE(write_new_directory_cluster(volume, 3, 2, 0x5000, 0x1234).ok());
    std::vector<std::uint8_t> back = device.data();
    swap_words(back);
    // Entry position 64 of the buffer corresponds to byte 64 of cluster 2 on the disk.
    EXPECT_TRUE(std::equal(e.name.begin(), e.name.end(), back.begin() + static_cast<std::ptrdiff_t>(v.byte_of_cluster(2) + 64)));
    const std::size_t c3 = static_cast<std::size_t>(v.byte_of_cluster(3));
    // Offsets within a 32-byte entry: 22 is the time, 24 the date, 26 the start cluster. "." names
    // cluster 3 itself and ".." names parent cluster 2, and the ".." name's second dot sits at
    // byte 33.
    EXPECT_EQ(back[c3], '.');
    EXPECT_EQ(le16(back, c3 + 26), 3);
    EXPECT_EQ(le16(back, c3 + 22), 0x5000);
    EXPECT_EQ(back[c3 + 33], '.');
    EXPECT_EQ(le16(back, c3 + 32 + 26), 2);
    // ".." carries the folder's own time and date, as "." does.
    EXPECT_EQ(le16(back, c3 + 32 + 22), 0x5000);
    EXPECT_EQ(le16(back, c3 + 32 + 24), 0x1234);
}

// Names are split at the first dot, and the case of the letters is kept. A base longer than eight
// characters is refused, while an extension longer than three is cut: "autoexec.batch" gives
// "autoexecbat". An empty base is allowed, as ".hidden" shows.
TEST(ShortNames, FromText) {
    struct Case {
        const char* text;
        const char* name;  // nullptr: refused
    };
    const Case cases[] = {
        {"readme.txt", "readme  txt"}, {"autoexec.batch", "autoexecbat"}, {"verylongname", nullptr},
        {"a.b.c", "a       b.c"},     {".hidden", "        hid"},        {"AUTO", "AUTO       "},
        {"abcdefgh", "abcdefgh   "},   {"abcdefghi.x", nullptr},
    };
    for (const Case& c : cases) {
        const auto got = short_name_from_text(c.text);
        if (!c.name) {
            EXPECT_FALSE(got.has_value()) << c.text;
        } else {
            ASSERT_TRUE(got.has_value()) << c.text;
            EXPECT_EQ(stored_name(*got), c.name) << c.text;
        }
    }
}

// With no folders the text is "ROOT"; otherwise each folder is written between slashes.
TEST(PathText, DotOnlyBeforeTheFirstCharacterAfterSpaces) {
    EXPECT_EQ(folder_path_text({}, CodePage::AtariSt), "ROOT");
    EXPECT_EQ(folder_path_text({name11("AUTO"), name11("GAMES   OLD")}, CodePage::AtariSt), "/AUTO/GAMES.OLD/");
    ShortName odd = name11("A  B    C D");
    odd[10] = 0;
    // Spaces are dropped, a single dot goes in before the first character that follows spaces, and
    // the zero byte adds nothing: "A  B    C D" with its last byte zeroed gives "A.BC".
    EXPECT_EQ(folder_path_text({odd}, CodePage::AtariSt), "/A.BC/");
}

}  // namespace
}  // namespace retrodisk
