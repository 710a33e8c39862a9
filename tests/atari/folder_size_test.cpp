// Folders of any size: read along their whole chain (a chain that loops or
// leaves the volume is refused), grown by a cluster when full, the fixed
// root full with its limit named, and roots larger than 50,176 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "atari/add_files.h"
#include "atari/gemdos_session.h"
#include "platform/file_device.h"
#include "support/atari_disks.h"
#include "support/gemdos_disks.h"

namespace retrodisk {
namespace {

using namespace testing;
using ByteVector = std::vector<std::uint8_t>;

constexpr std::int64_t FIXED_NOW = 1708419988;  // 2024-02-20 09:06:28 UTC

// Keeps each reported error as its describe() text, so a test can require no messages or an exact
// one.
struct Messages final : AddObserver {
    void message(const Error& error) override { texts.push_back(error.describe()); }
    std::vector<std::string> texts;
};

// File times are not used and the clock always returns FIXED_NOW, so every entry gets the same
// time.
AddFilesOptions fixed_clock() {
    AddFilesOptions o;
    o.use_file_time = false;
    o.now = [] { return FIXED_NOW; };
    return o;
}

// `count` small PC files F0000.TXT ... in `folder`, their paths in order.
std::vector<std::string> small_files(const std::string& folder, int count) {
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.TXT", i);
        paths.push_back(folder + "/" + name);
        // Each file holds the low byte of i, then i >> 8: F0599.TXT holds 0x57, 0x02, since 599 =
        // 2 × 256 + 87.
        write_file(paths.back(), ByteVector{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)});
    }
    return paths;
}

TEST(FolderChains, AChainThatLoopsOrLeavesTheVolumeIsRefusedByName) {
    struct Case {
        const char* name;
        std::uint16_t link_of_3;
        const char* says;
    };
    // The folder's cluster 2 links to 3, and 3 links back to 2 or on to 0xF000 = 61,440; the error
    // names the folder by its first cluster and the cluster where the chain breaks.
    for (const Case c : {Case{"loop", 2, "its cluster chain loops at cluster 2"},
                         Case{"off the volume", 0xF000, "its cluster chain leaves the volume at cluster 61440"}}) {
        ByteVector disk;
        CraftedVolume crafted(disk, 0, FatLayout{});
        crafted.make_folder(2, 0);
        crafted.set_fat(2, 3);
        crafted.set_fat(3, c.link_of_3);
        MemoryDevice device(disk);
        auto volume = FatVolume::open(device, 0, 2048, false);
        ASSERT_TRUE(volume);
        Directory d;
        auto loaded = d.load_subdirectory(**volume, 2);
        ASSERT_FALSE(loaded) << c.name;
        EXPECT_NE(loaded.error().text.find("the folder at cluster 2: "), std::string::npos) << loaded.error().text;
        EXPECT_NE(loaded.error().text.find(c.says), std::string::npos) << loaded.error().text;
    }
}

TEST(FolderGrowth, AFullRootSaysWhichFolderAndItsLimit) {
    ByteVector disk;
    CraftedVolume crafted(disk, 0, FatLayout{512, 2, 1, 8, 32, 2048});
    // The 32 entries F100 to F131, names padded to 8 + 3 characters, fill a root of 32 entries,
    // leaving no slot.
    for (std::size_t i = 0; i < 32; ++i) crafted.put_entry(0, i, "F" + std::to_string(100 + i) + "    TXT", 0, 0, 0);
    MemoryDevice device(disk);
    auto volume = FatVolume::open(device, 0, 2048, false);
    ASSERT_TRUE(volume);
    (*volume)->count_free_space();
    Directory root;
    ASSERT_TRUE(root.load_root(**volume));
    TempDir pc;
    Messages messages;
    const auto out = add_files(**volume, root, small_files(pc.file("in"), 1), "sel", fixed_clock(), messages);
    EXPECT_EQ(out.added, 0);
    // The file is not added, and the message names the root and its 32-entry limit; new_folder
    // then fails with the same text.
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Error: DIR full! (ROOT holds at most 32 entries)"});
    auto folder = new_folder(**volume, root, "NEW", FIXED_NOW, messages);
    ASSERT_FALSE(folder);
    EXPECT_EQ(folder.error().describe(), "Error: DIR full! (ROOT holds at most 32 entries)");
}

// A folder that mtools made (one cluster of 2,048 bytes) and one of ours
// both take 600 files: each grows cluster by cluster.
TEST(FolderGrowth, FoldersOfMtoolsAndOursTakeSixHundredFiles) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat, fsck.fat or mtools missing";
    // Formatted with 4 sectors per cluster, each cluster holds 2,048 bytes or 64 entries of 32
    // bytes, so 600 entries need more than nine clusters.
    constexpr std::uint64_t SECTORS = 40960;
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    make_blank_disk(disk, SECTORS);
    ASSERT_EQ(make_fat16(disk, 0, SECTORS, "-s 4"), 0);
    ASSERT_EQ(mtools("mmd", disk, 0, "::MT").status, 0);
    // Findings are taken before our writes, so the later comparison only fails on findings the
    // writes add.
    const std::string baseline = fsck_findings(disk, 0, SECTORS, dir);
    const std::vector<std::string> files = small_files(dir.file("in"), 600);
    {
        auto device = open_device(disk, OpenMode::ReadWrite);
        ASSERT_TRUE(device);
        auto volume = FatVolume::open(**device, 0, SECTORS, false);
        ASSERT_TRUE(volume) << volume.error().describe();
        (*volume)->count_free_space();
        Directory root;
        ASSERT_TRUE(root.load_root(**volume));
        Messages messages;
        auto ours = new_folder(**volume, root, "OURS", FIXED_NOW, messages);
        ASSERT_TRUE(ours);
        for (const char* name : {"MT", "OURS"}) {
            Directory folder;
            // Each folder is found by loading the root afresh and descending to its entry's first
            // cluster; MT starts as a single cluster that mtools made.
            ASSERT_TRUE(folder.load_root(**volume));
            const auto q = find_entry(folder, name, CodePage::Dos850);
            ASSERT_TRUE(q);
            ASSERT_TRUE(folder.load_subdirectory(**volume, folder.entry(*q).first_cluster));
            EXPECT_EQ(add_files(**volume, folder, files, "sel", fixed_clock(), messages).added, 600) << name;
        }
        EXPECT_TRUE(messages.texts.empty()) << ::testing::PrintToString(messages.texts);
    }
    EXPECT_EQ(fsck_findings(disk, 0, SECTORS, dir), baseline);
    for (const char* folder : {"::MT", "::OURS"}) {
        const ToolOutput listing = mtools("mdir -b", disk, 0, folder);
        // One line per entry, 600 in all, and the last file must read back as its two bytes.
        EXPECT_EQ(std::count(listing.text.begin(), listing.text.end(), '\n'), 600) << folder;
        EXPECT_EQ(mtools("mtype", disk, 0, std::string(folder) + "/F0599.TXT").text, std::string("\x57\x02", 2));
    }
}

// mkfs.fat's root for a 2 GB volume of 4,096-byte sectors holds 65,536
// bytes: read and written.
TEST(FolderGrowth, ARootOfMoreThanFiftyThousandBytes) {
    if (!have_fat_tools()) GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing";
    TempDir dir;
    const std::string disk = dir.file("big.img");
    must_run("truncate -s 2G '" + disk + "'");
    must_run("mkfs.fat -F 16 -S 4096 '" + disk + "' >/dev/null 2>&1");
    write_file(dir.file("a.txt"), ByteVector{'a'});
    {
        auto device = open_device(disk, OpenMode::ReadWrite);
        ASSERT_TRUE(device);
        // 4,194,304 is 2 GiB in 512-byte units, the unit of every other open call.
        auto volume = FatVolume::open(**device, 0, 4194304, false);
        ASSERT_TRUE(volume) << volume.error().describe();
        // The sector count is widened to 64 bits before multiplying by 4,096, and the root must
        // exceed 50,176 bytes.
        EXPECT_GT(std::uint64_t{(*volume)->geometry().root_dir_sectors} * 4096, 50176u);
        (*volume)->count_free_space();
        Directory root;
        ASSERT_TRUE(root.load_root(**volume));
        Messages messages;
        EXPECT_EQ(add_files(**volume, root, {dir.file("a.txt")}, "sel", fixed_clock(), messages).added, 1);
        ASSERT_TRUE(new_folder(**volume, root, "SUB", FIXED_NOW, messages));
    }
    // With no findings taken before, fsck.fat -n must pass outright; -n keeps it from changing the
    // image.
    EXPECT_EQ(run_output("fsck.fat -n '" + disk + "'").status, 0);
    EXPECT_EQ(mtools("mtype", disk, 0, "::A.TXT").text, "a");
    EXPECT_EQ(mtools("mdir -b", disk, 0, "::SUB").status, 0);
}

}  // namespace
}  // namespace retrodisk
