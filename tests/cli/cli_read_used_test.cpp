// read --used: reads up to the end of the last thing the disk holds, on
// disks made by parted, sfdisk, mkfs.fat and our own Vardel init, and says
// what it found and what it skips; an unrecognised disk is read whole.
#include <gtest/gtest.h>

#include <functional>

#include "support/cli_fake_drives.h"
#include "support/fixtures.h"
#include "support/gemdos_disks.h"
#include "vardel/vardel_layout.h"

namespace retrodisk::testing {
namespace {

using Data = std::vector<std::uint8_t>;

constexpr std::uint64_t DISK_SECTORS = 131072;  // 64 MiB

struct UsedCase {
    const char* what;
    // Makes the disk at the path (a blank one of DISK_SECTORS); gives the
    // file the read takes (the disk itself, or one made from it).
    std::function<std::string(const std::string& disk, const TempDir& dir)> make;
    std::uint64_t end;  // the sectors of that file the read takes
    std::string line;   // what it says
};

std::string parted_atari(const std::string& disk) {
    EXPECT_EQ(0, run("parted -s '" + disk + "' mklabel atari mkpart primary fat16 2048s 10239s mkpart extended "
                     "10240s 100000s mkpart logical fat16 12288s 30000s mkpart logical fat16 40000s 60000s "
                     ">/dev/null 2>&1"));
    return disk;
}

// The Vardels of the proposal for 64 x 8 x 32 that have cylinders, and the
// sector after the last one.
std::pair<int, std::uint64_t> proposed_vardels() {
    VardelLayout layout(512, 8, 32, 64);
    layout.propose();
    int vardels = 0;
    std::int64_t end = 0;
    for (int k = 0; k < VARDEL_COUNT; ++k) {
        if (layout.vardel(k).cylinders == 0) continue;
        ++vardels;
        end = std::max(end, layout.first_cylinder(k) + layout.vardel(k).cylinders);
    }
    return {vardels, static_cast<std::uint64_t>(end) * 256};
}

TEST(CliReadUsed, ReadsUpToTheEndOfWhatTheDiskHolds) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat or mtools missing";
    const auto [vardels, vardel_end] = proposed_vardels();
    const UsedCase cases[] = {
        {"Atari root sector with an extended chain (parted)",
         [](const std::string& disk, const TempDir&) { return parted_atari(disk); }, 60001,
         "Used space: 3 partitions, up to sector 60001 (29.3 MBytes); skipping 71071 sectors (34.7 MBytes).\n"},
        {"the same, byte-swapped",
         [](const std::string& disk, const TempDir& dir) {
             parted_atari(disk);
             const std::string swapped = dir.file("swapped.img");
             EXPECT_EQ(0, run(std::string(RETRODISK_CLI) + " swap '" + disk + "' '" + swapped + "' >/dev/null"));
             return swapped;
         },
         60001, "Used space: 3 partitions, up to sector 60001"},
        {"the same in an HDF file (its data after 128 bytes)",
         [](const std::string& disk, const TempDir& dir) {
             parted_atari(disk);
             const std::string hdf = dir.file("disk.hdf");
             EXPECT_EQ(0, run(std::string(RETRODISK_CLI) + " convert '" + disk + "' '" + hdf + "' >/dev/null"));
             return hdf;
         },
         60002, "Used space: 3 partitions, up to sector 60002"},
        {"DOS master boot record with an extended chain (sfdisk)",
         [](const std::string& disk, const TempDir&) {
             EXPECT_EQ(0, run("printf 'start=2048, size=8192, type=6\\nstart=10240, size=100000, type=5\\n"
                              "start=12288, size=20000, type=6\\nstart=34816, size=16384, type=e\\n' | sfdisk -q '" +
                              disk + "' >/dev/null 2>&1"));
             return disk;
         },
         51200, "Used space: 3 partitions, up to sector 51200 (25.0 MBytes); skipping 79872 sectors (39.0 MBytes).\n"},
        {"lone FAT16 volume (mkfs.fat)",
         [](const std::string& disk, const TempDir&) {
             EXPECT_EQ(0, make_fat16(disk, 0, 40000, "-s 1"));
             return disk;
         },
         40000, "Used space: 1 partition, up to sector 40000 (19.5 MBytes); skipping 91072 sectors (44.5 MBytes).\n"},
        {"Vardel disk (vardel init)",
         [](const std::string& disk, const TempDir&) {
             EXPECT_EQ(0, run(std::string(RETRODISK_CLI) + " vardel init '" + disk + "' --chs 64,8,32 >/dev/null"));
             return disk;
         },
         vardel_end,
         "Used space: " + std::to_string(vardels) + " Vardels, up to sector " + std::to_string(vardel_end) + " "},
        {"nothing recognised", [](const std::string& disk, const TempDir&) { return disk; }, DISK_SECTORS,
         "Used space: nothing recognised; reading all 131072 sectors (64.0 MBytes).\n"},
    };
    for (const UsedCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string disk = dir.file("disk.img");
        make_blank_disk(disk, DISK_SECTORS);
        const std::string source = c.make(disk, dir);
        Data bytes = read_file(source);
        bytes[bytes.size() - 1] = 0x5A;  // something past the end that must not be read
        write_file(source, bytes);
        FakeDrives drives;
        const CliRun read = run_cli_in_process(drives, {"read", source, dir.file("used.img"), "--used"});
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_NE(read.err.find(c.line), std::string::npos) << read.err;
        const std::size_t kept = std::min<std::size_t>(bytes.size() / 512 * 512, c.end * 512);
        EXPECT_BYTES_EQ(Data(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept)),
                        read_file(dir.file("used.img")));
    }
}

TEST(CliReadUsed, TakesNoCount) {
    TempDir dir;
    FakeDrives drives;
    write_file(dir.file("disk.img"), Data(4096, 0));
    const CliRun both = run_cli_in_process(drives, {"read", dir.file("disk.img"), dir.file("out.img"), "--used",
                                                    "--count", "4"});
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.err.find("--used and --count"), std::string::npos) << both.err;
}

}  // namespace
}  // namespace retrodisk::testing
