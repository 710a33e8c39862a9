// The built program killed (SIGKILL) at several moments of "atari put -r"
// of a few hundred files: fsck.fat -n finds at most clusters that no file
// owns (and FAT copies a kill left one sector apart), never a file on free
// clusters or a broken entry.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>

#include "support/fixtures.h"
#include "support/gemdos_disks.h"

namespace retrodisk::testing {
namespace {

// The findings of fsck.fat -n that a kill may leave.
bool only_lost_clusters(const std::string& findings) {
    std::istringstream lines(findings);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind("Reclaimed ", 0) != 0 && line != "FATs differ but appear to be intact." &&
            line != "  Using first FAT.")
            return false;
    return true;
}

TEST(CliAtariKill, AKilledPutLeavesAtMostLostClusters) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat, fsck.fat or mtools missing";
    TempDir dir;
    const std::string fresh = dir.file("fresh.img"), tree = dir.file("tree");
    make_blank_disk(fresh, 65536);
    ASSERT_EQ(make_fat16(fresh, 0, 65536, "-s 1"), 0);
    for (int folder = 0; folder < 3; ++folder) {
        const std::string sub = tree + "/SUB" + std::to_string(folder);
        std::filesystem::create_directories(sub);
        for (int i = 0; i < 150; ++i) {
            std::vector<std::uint8_t> data(static_cast<std::size_t>((i * 733 + folder * 101) % 9000 + 1));
            for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::uint8_t>(k * 7 + i);
            write_file(sub + "/F" + std::to_string(i) + ".BIN", data);
        }
    }
    const std::string disk = dir.file("disk.img");
    const std::string put = std::string(RETRODISK_CLI) + " atari put '" + disk + "' 1:/ '" + tree + "' -r >/dev/null 2>&1";
    // A whole run first, to time the kills within one.
    std::filesystem::copy_file(fresh, disk);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run(put), 0);
    const double whole = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(fsck_findings(disk, 0, 65536, dir), "");
    int killed = 0;
    for (int eighth = 1; eighth < 8; ++eighth) {
        const std::string delay = std::to_string(whole * eighth / 8);
        SCOPED_TRACE("killed after " + delay + " s");
        std::filesystem::copy_file(fresh, disk, std::filesystem::copy_options::overwrite_existing);
        const int status = run(put + " & pid=$!; sleep " + delay + "; kill -KILL $pid 2>/dev/null; wait $pid 2>/dev/null");
        killed += status != 0;
        const std::string findings = fsck_findings(disk, 0, 65536, dir);
        EXPECT_TRUE(only_lost_clusters(findings)) << findings;
    }
    // The sweep is worth its name only when kills landed mid-run.
    EXPECT_GT(killed, 0);
}

}  // namespace
}  // namespace retrodisk::testing
