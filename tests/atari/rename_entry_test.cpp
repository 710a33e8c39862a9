// Rename on a volume made by mkfs.fat and filled by mtools: a folder moved
// into another under a new name reads back through mtools with its ".."
// naming the new parent, and with each write of the move failing in turn
// the move is refused and the disk is left as it was (never the folder
// owned by two entries, nor by none).
#include <gtest/gtest.h>

#include "atari/gemdos_session.h"
#include "atari/rename_entry.h"
#include "atari/short_names.h"
#include "support/atari_disks.h"
#include "support/failing_device.h"
#include "support/gemdos_disks.h"

namespace retrodisk {
namespace {

using namespace testing;
using Vec = std::vector<std::uint8_t>;

constexpr std::uint64_t SECTORS = 20000;

TEST(RenameEntry, FolderMovedAcrossFoldersOrLeftAsItWas) {
    if (!have_fat_tools()) GTEST_SKIP() << "mkfs.fat or mtools missing";
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    make_blank_disk(disk, SECTORS);
    ASSERT_EQ(make_fat16(disk, 0, SECTORS, "-s 1"), 0);
    write_file(dir.file("NOTE.TXT"), Vec(3000, 'n'));
    must_run("export MTOOLS_SKIP_CHECK=1; mmd -i '" + disk + "' ::GAMES ::SUB && mcopy -i '" + disk + "' '" +
             dir.file("NOTE.TXT") + "' ::SUB/NOTE.TXT");
    const std::string fresh = fsck_findings(disk, 0, SECTORS, dir);
    const Vec made = read_file(disk);

    std::size_t faulty = sweep_faults(
        [&](std::optional<FaultPlan> plan) {
            MemoryDevice memory(made);
            FailingDevice failing(memory, plan);
            auto volume = FatVolume::open(failing, 0, SECTORS, false);
            EXPECT_TRUE(volume);
            if (!volume) return failing.counts();
            FatVolume& v = **volume;
            Directory root, games;
            EXPECT_TRUE(root.load_root(v));
            const auto sub = find_entry(root, "SUB", v.code_page());
            const auto games_at = find_entry(root, "GAMES", v.code_page());
            EXPECT_TRUE(sub && games_at);
            if (!sub || !games_at) return failing.counts();
            const std::uint32_t games_cluster = root.entry(*games_at).first_cluster;
            const std::uint32_t sub_cluster = root.entry(*sub).first_cluster;
            EXPECT_TRUE(games.load_subdirectory(v, games_cluster));
            auto renamed = rename_entry(v, root, *sub, games, *short_name_of_pc_name("MOVED", v.code_page()));
            if (!renamed) {
                EXPECT_TRUE(plan.has_value()) << renamed.error().describe();
                EXPECT_TRUE(memory.data() == made) << "a refused move changed the disk";
                return failing.counts();
            }
            if (plan && !failing.fired()) return failing.counts();
            EXPECT_FALSE(plan.has_value() && failing.fired()) << "a move with a failed write was not refused";
            Directory moved;
            EXPECT_TRUE(moved.load_subdirectory(v, sub_cluster));
            EXPECT_EQ(moved.parent_cluster(), std::optional<std::uint32_t>(games_cluster));
            write_file(dir.file("after.img"), memory.data());
            EXPECT_EQ(fsck_findings(dir.file("after.img"), 0, SECTORS, dir), fresh);
            EXPECT_EQ(mtools_read(dir.file("after.img"), 0, "GAMES/MOVED/NOTE.TXT", dir), Vec(3000, 'n'));
            EXPECT_NE(mtools("mdir -b", dir.file("after.img"), 0, "::").text.find("::/GAMES/"), std::string::npos);
            EXPECT_NE(mtools("mdir -b", dir.file("after.img"), 0, "::SUB").status, 0);  // gone from the root
            return failing.counts();
        },
        {Transfer::Write});
    EXPECT_GT(faulty, 0u);
}

}  // namespace
}  // namespace retrodisk
