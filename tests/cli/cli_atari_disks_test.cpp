// The atari commands on the disks people bring: the HDF twin of a RAW disk
// (made by `retrodisk convert`) reads and takes files as the RAW one does,
// and an Atari root sector with more than four partitions lists them all.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>

#include "support/cli_fake_drives.h"
#include "support/gemdos_disks.h"

namespace retrodisk::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// One way to lay out a blank 20000-sector disk. start is where its FAT16 volume begins, so mtools
// can be pointed at it.
struct TwinCase {
    const char* what;
    std::uint64_t start;  // the partition's first sector
    std::function<void(const std::string& disk)> make;
};

// The recognition line of `info`.
std::string recognised(const CliRun& info) {
    // Empty when info printed no such line. If the line has no newline, substr takes the rest of
    // the output.
    const std::size_t at = info.out.find("Recognised: ");
    return at == std::string::npos ? "" : info.out.substr(at, info.out.find('\n', at) - at);
}

TEST(CliAtariHdfTwin, ReadsAndTakesFilesAsItsRawTwin) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat or mtools missing";
    // Each layout gives a FAT16 volume of 16384 sectors at 2048, or one of 20000 sectors at 0.
    // parted's range 2048s to 18431s is inclusive: 18431 - 2048 + 1 = 16384. The Atari volume uses
    // mkfs.fat's -A option, and the DOS one sits under an sfdisk type 6 entry.
    const TwinCase cases[] = {
        {"Atari disk", 2048,
         [](const std::string& disk) {
             ASSERT_EQ(run("parted -s '" + disk + "' mklabel atari mkpart primary fat16 2048s 18431s >/dev/null 2>&1"),
                       0);
             ASSERT_EQ(make_fat16(disk, 2048, 16384, "-A"), 0);
         }},
        {"DOS disk", 2048,
         [](const std::string& disk) {
             ASSERT_EQ(run("echo 'start=2048, size=16384, type=6' | sfdisk -q '" + disk + "' >/dev/null 2>&1"), 0);
             ASSERT_EQ(make_fat16(disk, 2048, 16384, "-s 1"), 0);
         }},
        {"lone FAT16 volume", 0, [](const std::string& disk) { ASSERT_EQ(make_fat16(disk, 0, 20000, "-s 1"), 0); }},
    };
    for (const TwinCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string raw = dir.file("disk.img"), hdf = dir.file("disk.hdf");
        make_blank_disk(raw, 20000);
        c.make(raw);
        write_file(dir.file("readme.txt"), Bytes{'r', 'e', 'a', 'd'});
        // README.TXT goes in through mtools at the volume's start before the HDF is made, so both
        // twins hold it.
        ASSERT_EQ(mtools("mcopy", raw, c.start, "'" + dir.file("readme.txt") + "' ::README.TXT").status, 0);
        FakeDrives drives;
        ASSERT_EQ(run_cli_in_process(drives, {"convert", raw, hdf}).status, 0);

        const CliRun raw_info = run_cli_in_process(drives, {"info", raw});
        const CliRun hdf_info = run_cli_in_process(drives, {"info", hdf});
        // The RAW disk must be recognised at all, or matching lines would prove nothing.
        EXPECT_NE(recognised(raw_info), "Recognised: (nothing recognised)");
        EXPECT_EQ(recognised(hdf_info), recognised(raw_info)) << hdf_info.out;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"atari", "parts"}, {"atari", "ls", "@", "1:/", "-r"}}) {
            std::vector<std::string> on_raw = args, on_hdf = args;
            // "parts" takes the disk as its third argument, while the "ls" form holds a "@" at
            // index 2 that the disk path replaces.
            if (args.size() == 2) on_raw.push_back(raw), on_hdf.push_back(hdf);
            else on_raw[2] = raw, on_hdf[2] = hdf;
            const CliRun from_raw = run_cli_in_process(drives, on_raw);
            const CliRun from_hdf = run_cli_in_process(drives, on_hdf);
            ASSERT_EQ(from_raw.status, 0) << from_raw.err;
            EXPECT_EQ(from_hdf.status, 0) << from_hdf.err;
            EXPECT_EQ(from_hdf.out, from_raw.out);
        }
        fs::create_directories(dir.file("out"));
        const CliRun got = run_cli_in_process(drives, {"atari", "get", hdf, "1:/README.TXT", "-C", dir.file("out")});
        ASSERT_EQ(got.status, 0) << got.err;
        EXPECT_BYTES_EQ((Bytes{'r', 'e', 'a', 'd'}), read_file(dir.file("out/README.TXT")));

        // The same file put into both: the HDF, made RAW again, is the RAW disk.
        Bytes data(3000);
        // The pattern i * 11 + 3, kept to one byte, makes misplaced data fail to match.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 11 + 3);
        write_file(dir.file("game.prg"), data);
        for (const std::string& disk : {raw, hdf}) {
            const CliRun put = run_cli_in_process(drives, {"atari", "put", disk, "1:/", dir.file("game.prg")});
            ASSERT_EQ(put.status, 0) << disk << ": " << put.err;
        }
        ASSERT_EQ(run_cli_in_process(drives, {"convert", hdf, dir.file("back.img")}).status, 0);
        // Converting the HDF back to RAW must give the RAW disk byte for byte, so both puts wrote
        // the same sectors.
        EXPECT_TRUE(read_file(raw) == read_file(dir.file("back.img"))) << "the HDF disk differs from its RAW twin";
        // mtools reads the file under its upper-cased short name.
        EXPECT_BYTES_EQ(data, mtools_read(raw, c.start, "GAME.PRG", dir));
        // The HDF keeps 128 bytes ahead of the 20000 sectors: 128 + 20000 × 512 = 10240128 bytes,
        // so the put did not grow it.
        EXPECT_EQ(read_file(hdf).size(), 128u + 20000u * 512u);
    }
}

// parted's Atari label keeps partitions 5 and on in the root sector's further
// entries: all six are listed, with parted's starts and sizes, and the last
// one takes files.
TEST(CliAtariParts, ListsAllSixPartitionsOfAPartedDisk) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat or mtools missing";
    TempDir dir;
    const std::string disk = dir.file("six.img");
    make_blank_disk(disk, 110000);
    std::string mkpart;
    for (int k = 0; k < 6; ++k) {
        // Six back-to-back partitions of 16384 sectors from sector 2048. The sixth spans 83968 to
        // 100351, inside the 110000-sector disk.
        const int start = 2048 + k * 16384;
        mkpart += " mkpart primary fat16 " + std::to_string(start) + "s " + std::to_string(start + 16383) + "s";
    }
    ASSERT_EQ(run("parted -s '" + disk + "' mklabel atari" + mkpart + " >/dev/null 2>&1"), 0);
    // Each partition gets its own FAT16 volume, made with -A at its start.
    for (int k = 0; k < 6; ++k) ASSERT_EQ(make_fat16(disk, 2048 + k * 16384, 16384, "-A"), 0) << k;

    // parted's own reading of the table: "N  STARTs  ENDs  SIZEs ...".
    const ToolOutput print = run_output("parted -s '" + disk + "' unit s print 2>/dev/null");
    ASSERT_EQ(print.status, 0);
    std::string expected;
    std::istringstream lines(print.text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        int number = 0;
        std::string start, end, size;
        // Header lines, and lines that do not parse as a number then three fields ending in "s",
        // are skipped.
        if (!(fields >> number >> start >> end >> size) || start.back() != 's') continue;
        // Dropping the "s" leaves bare sector counts. size / 2 gives KB from 512-byte sectors, for
        // example "1: Primary: 8192 KB  start 2048  size 16384".
        start.pop_back(), size.pop_back();
        expected += std::to_string(number) + ": Primary: " + std::to_string(std::stoul(size) / 2) + " KB  start " +
                    start + "  size " + size + "\n";
    }
    // Checks that parted itself reported a sixth partition, so the comparison below covers all
    // six.
    ASSERT_NE(expected.find("\n6: "), std::string::npos) << print.text;

    FakeDrives drives;
    const CliRun parts = run_cli_in_process(drives, {"atari", "parts", disk});
    ASSERT_EQ(parts.status, 0) << parts.err;
    // The CLI's listing must equal parted's, line for line.
    EXPECT_EQ(parts.out, expected);

    write_file(dir.file("six.txt"), Bytes{'6'});
    // Partition 6 must take a file that mtools then reads at 2048 + 5 × 16384 = 83968.
    const CliRun put = run_cli_in_process(drives, {"atari", "put", disk, "6:/", dir.file("six.txt")});
    ASSERT_EQ(put.status, 0) << put.err;
    EXPECT_BYTES_EQ((Bytes{'6'}), mtools_read(disk, 2048 + 5 * 16384, "SIX.TXT", dir));
}

}  // namespace
}  // namespace retrodisk::testing
