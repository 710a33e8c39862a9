// retrodisk read, write, create, convert, swap: result lines, bytes, refusals.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/cli_fake_drives.h"
#include "support/fixtures.h"

namespace retrodisk::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies length bytes starting at from; the caller keeps from + length within b, as nothing here
// checks it.
Bytes slice(const Bytes& b, std::size_t from, std::size_t length) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + length));
}

// Little-endian 16-bit value: low byte at at, high byte at at + 1, so bytes 0x36, 0x0F give 0x0F36
// = 3894.
unsigned le16_at(const Bytes& b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

TEST(CliRead, DriveIntoRawAndHdf) {
    TempDir dir;
    FakeDrives drives;
    add_standard_drives(drives);
    // A copy of drive 1's content, the reference every file below is compared with.
    const Bytes drive = drives.bytes(1);

    // --start 3 --count 300 takes sectors 3 to 302: 300 * 512 = 153600 bytes, matching the drive
    // from byte 3 * 512.
    const CliRun raw = run_cli_in_process(drives, {"read", "drive:1", dir.file("a.img"), "--start", "3", "--count", "300"});
    ASSERT_EQ(raw.status, 0) << raw.err;
    EXPECT_EQ(raw.out, "300 sectors copied from drive into file of 153600 bytes.\n");
    EXPECT_BYTES_EQ(slice(drive, 3 * 512, 300 * 512), read_file(dir.file("a.img")));

    // The default geometry of a 3,987,456-sector drive goes into the header: 3894 / 32 / 32.
    const CliRun hdf = run_cli_in_process(drives, {"read", "/dev/rdtestb", dir.file("a.hdf"), "--format", "hdf",
                                                   "--count", "10"});
    ASSERT_EQ(hdf.status, 0) << hdf.err;
    // 5248 = a 128-byte header + 10 * 512. The test reads cylinders as a 16-bit value at byte 24,
    // heads at 28 and sectors per track at 34; 3894 * 32 * 32 = 3987456, the drive's whole size.
    EXPECT_EQ(hdf.out, "10 sectors copied from drive into file of 5248 bytes.\n");
    const Bytes file = read_file(dir.file("a.hdf"));
    ASSERT_EQ(file.size(), 5248u);
    EXPECT_EQ(le16_at(file, 24), 3894u);
    EXPECT_EQ(file[28], 32);
    EXPECT_EQ(file[34], 32);
    // The sector data begins right after the 128-byte header.
    EXPECT_BYTES_EQ(slice(drive, 0, 5120), slice(file, 128, 5120));

    const CliRun chs = run_cli_in_process(drives, {"read", "drive:1", dir.file("b.hdf"), "--format", "hdf256",
                                                   "--count", "2", "--chs", "1024,16,63"});
    ASSERT_EQ(chs.status, 0) << chs.err;
    // In hdf256 each 512-byte sector keeps 256 bytes, so 640 = 128 + 2 * 256; byte 8 of the header
    // is 1 for this form, and the given --chs replaces the default geometry.
    EXPECT_EQ(chs.out, "2 sectors copied from drive into file of 640 bytes.\n");
    const Bytes half = read_file(dir.file("b.hdf"));
    EXPECT_EQ(half[8], 1);
    EXPECT_EQ(le16_at(half, 24), 1024u);
    EXPECT_EQ(half[28], 16);
    EXPECT_EQ(half[34], 63);
    EXPECT_EQ(half[128 + 1], drive[2]);  // even bytes only
}

TEST(CliRead, RefusesToOverwriteItsSourceOrADrive) {
    TempDir dir;
    FakeDrives drives;
    add_standard_drives(drives);
    const Bytes original = pattern_bytes(4);
    write_file(dir.file("src.img"), original);
    // The target is spelled with "/./" yet names the source file: the read must see they are the
    // same and leave the source as it was.
    const CliRun same = run_cli_in_process(drives, {"read", dir.file("src.img"), dir.path().string() + "/./src.img"});
    EXPECT_EQ(same.status, 1);
    // rfind with position 0 returning 0 is a starts-with test on stderr.
    EXPECT_EQ(same.err.rfind("Error: Save file failed.", 0), 0u) << same.err;
    EXPECT_BYTES_EQ(original, read_file(dir.file("src.img")));

    const CliRun onto_drive = run_cli_in_process(drives, {"read", dir.file("src.img"), "drive:1"});
    EXPECT_EQ(onto_drive.status, 1);
    EXPECT_NE(onto_drive.err.find("is a drive"), std::string::npos) << onto_drive.err;
    // Drive 1 still holds the 4096 pattern sectors it started with: a drive is refused as a read's
    // target.
    EXPECT_BYTES_EQ(pattern_bytes(4096), drives.bytes(1));

    // With the open denied, stderr starts with the fixed access text up to "(", then the save
    // error follows, and no target file is left behind.
    drives.drive(1).deny_open = true;
    const CliRun denied = run_cli_in_process(drives, {"read", "drive:1", dir.file("never.img")});
    EXPECT_EQ(denied.status, 1);
    EXPECT_EQ(denied.err.substr(0, denied.err.find('(')), "Admin ?: Access to drive denied ");
    EXPECT_NE(denied.err.find("\nError: Save file failed.\n"), std::string::npos) << denied.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.img")));
}

TEST(CliRead, StopEndsLikeTheAbortWithAPartialResult) {
    TempDir dir;
    FakeDrives drives;
    add_standard_drives(drives);
    // The first poll comes before the fifth chunk: four chunks are done.
    const CliRun run = run_cli_in_process(drives, {"read", "drive:1", dir.file("part.img"), "--count", "2048"}, "", 1);
    // 130 is the shell's status for a process ended by SIGINT (128 + 2); a stop is reported the
    // same way.
    EXPECT_EQ(run.status, 130);
    // Four chunks make 1024 sectors here, and 1024 * 512 = 524288: the result line and the file's
    // size agree on the part done.
    EXPECT_EQ(run.out, "1024 sectors copied from drive into file of 524288 bytes.\n");
    EXPECT_EQ(read_file(dir.file("part.img")).size(), 524288u);
}

TEST(CliWrite, ImageOntoDriveAndOntoImageFile) {
    TempDir dir;
    FakeDrives drives;
    add_standard_drives(drives);
    Bytes source(10 * 512);
    // i * 13, cut to a byte, gives neighbouring bytes that differ, so a swapped pair or a shifted
    // offset shows in the comparisons.
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 13);
    write_file(dir.file("src.img"), source);

    // With --start 5 the image lands at sector 5, and sectors 0 to 4 keep their pattern; the
    // result line keeps its space before ")".
    const CliRun drive = run_cli_in_process(drives, {"write", dir.file("src.img"), "drive:1", "--start", "5", "--yes"});
    ASSERT_EQ(drive.status, 0) << drive.err;
    EXPECT_EQ(drive.out, "5120 bytes (10 sectors ) written to drive.\n");
    EXPECT_BYTES_EQ(source, slice(drives.bytes(1), 5 * 512, source.size()));
    EXPECT_BYTES_EQ(pattern_bytes(5), slice(drives.bytes(1), 0, 5 * 512));

    // An image file as the device: raw sectors from byte 0, header and all.
    write_file(dir.file("dev.hdf"), Bytes(20 * 512, 0xEE));
    // --count 4 writes only 4 of the 10 sectors, --swap exchanges the bytes of each pair and
    // --verify reads them back; byte 2048, the start of sector 4, keeps the 0xEE fill.
    const CliRun file = run_cli_in_process(drives, {"write", dir.file("src.img"), dir.file("dev.hdf"), "--count", "4",
                                                    "--swap", "--verify"});
    ASSERT_EQ(file.status, 0) << file.err;
    EXPECT_EQ(file.out, "2048 bytes (4 sectors ) written to file.\n4 sectors verified.\n");
    const Bytes device = read_file(dir.file("dev.hdf"));
    EXPECT_EQ(device[0], source[1]);
    EXPECT_EQ(device[1], source[0]);
    EXPECT_EQ(device[2048], 0xEE);

    // A device file that does not exist is not created: the open error with the path comes first,
    // then the failed write.
    const CliRun missing = run_cli_in_process(drives, {"write", dir.file("src.img"), dir.file("none.img")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("Error: File open failed. (" + dir.file("none.img") + ": ", 0), 0u) << missing.err;
    EXPECT_NE(missing.err.find("\nError: Write to drive failed.\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.img")));
}

// The PC-disk question looks at the whole size: a 2 TiB card, whose low 32
// bits read 2048 sectors, is asked about.
TEST(CliWrite, AskedAboutAPcDiskPast32BitsOfSectors) {
    TempDir dir;
    FakeDrives drives;
    drives.add(4, "/dev/rdtestbig", 4294967296ull + 2048, 4);
    write_file(dir.file("src.img"), Bytes(512, 0x5A));
    // The answers are yes to the first question and no to the PC-disk one, which cancels with
    // status 1 and leaves byte 0 as it was.
    const CliRun run = run_cli_in_process(drives, {"write", dir.file("src.img"), "drive:4"}, "y\nn\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Warning!: Probably PC disk! [y/N] Cancelled"), std::string::npos) << run.err;
    EXPECT_NE(drives.bytes(4)[0], 0x5A);
}

TEST(CliWrite, QuestionsAndRefusals) {
    // device is a drive number or path, answers is what stdin holds, err_has is text stderr must
    // contain, and written says whether byte 0 of the drive ends up 0x5A, the image's byte.
    const struct {
        std::string device;
        std::vector<std::string> flags;
        std::string answers;
        int status;
        std::string err_has;
        bool written;
    } cases[] = {
        {"drive:0", {"--yes", "--force"}, "", 1, "Write to drive 0: This drive holds the running system", false},
        {"/dev/rdtesta2", {"--yes", "--force"}, "", 1, "Write to drive /dev/rdtesta2: This drive holds the running system",
         false},
        {"drive:3", {"--yes"}, "", 1, "Write to drive 3: This drive holds a mounted volume", false},
        {"drive:3", {"--yes", "--force"}, "", 0, "", true},
        {"/dev/rdtestzz", {"--yes", "--force"}, "", 1, "not in the drive list", false},
        {"drive:1", {}, "n\n", 1, "Write to drive 1: Are you sure? [y/N] Cancelled", false},
        {"drive:1", {}, "", 1, "Cancelled", false},
        {"drive:1", {}, "yes\n", 0, "Write to drive 1: Are you sure? [y/N] ", true},
        {"/dev/rdtestb", {}, "Y\n", 0, "Write to drive 1: Are you sure?", true},
        {"drive:2", {}, "y\nn\n", 1, "Are you sure? [y/N] Warning!: Probably PC disk! [y/N] Cancelled", false},
        {"drive:2", {}, "y\ny\n", 0, "Warning!: Probably PC disk!", true},
        {"drive:2", {"--yes"}, "", 0, "", true},
    };
    // Drive 0 is refused even with --yes --force, also by a path beyond its own; a mounted drive 3
    // needs --force; n or empty stdin cancels, yes or Y goes on; drive 2 asks a second question
    // unless --yes.
    for (const auto& c : cases) {
        TempDir dir;
        FakeDrives drives;
        add_standard_drives(drives);
        write_file(dir.file("src.img"), Bytes(512, 0x5A));
        std::vector<std::string> args = {"write", dir.file("src.img"), c.device};
        args.insert(args.end(), c.flags.begin(), c.flags.end());
        const CliRun run = run_cli_in_process(drives, args, c.answers);
        EXPECT_EQ(run.status, c.status) << c.device << " " << c.answers << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err_has), std::string::npos) << c.device << "\n" << run.err;
        // When no text is expected, stderr holds exactly two lines: how much of the device stays
        // untouched and the hash of the written data.
        if (c.err_has.empty()) {
            // Nothing but how much of the drive stays as it was and the hash of what was written.
            EXPECT_EQ(run.err.rfind("The image covers 1 sector (512 bytes); the last ", 0), 0u) << c.device;
            EXPECT_NE(run.err.find(" of the device stay untouched.\nSHA-256 of the data: "), std::string::npos)
                << c.device;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << c.device << "\n" << run.err;
        }
        // The drive whose byte 0 is checked: the unknown /dev/rdtestzz is checked on drive 1,
        // where the refusal must leave nothing.
        const int number = c.device == "drive:0" || c.device == "/dev/rdtesta2" ? 0
                           : c.device == "drive:3"                              ? 3
                           : c.device == "drive:2"                              ? 2
                                                                                : 1;
        EXPECT_EQ(drives.bytes(number)[0] == 0x5A, c.written) << c.device << " " << c.answers;
        if (!c.written) {
            // Each case has fresh drives, so zero opens shows a refused write never reached the
            // drive.
            EXPECT_EQ(drives.opens, 0) << "a refused write opened the drive: " << c.device;
        }
    }
}

TEST(CliWrite, FailuresOfTheDeviceAreReported) {
    TempDir dir;
    FakeDrives drives;
    add_standard_drives(drives);
    write_file(dir.file("big.img"), Bytes(100 * 512, 0x11));
    // Drive 3 holds 64 sectors: the write past its end is refused.
    const CliRun refused = run_cli_in_process(drives, {"write", dir.file("big.img"), "drive:3", "--yes", "--force"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.out.find("sectors ) written to drive."), std::string::npos) << refused.out;
    EXPECT_NE(refused.err, "");

    // With writes corrupted, the write itself reports all 100 sectors and the verify that follows
    // gives status 1.
    drives.drive(1).corrupt_writes = true;
    const CliRun verify = run_cli_in_process(drives, {"write", dir.file("big.img"), "drive:1", "--yes", "--verify"});
    EXPECT_EQ(verify.status, 1);
    EXPECT_EQ(verify.out, "51200 bytes (100 sectors ) written to drive.\n");
    EXPECT_NE(verify.err, "");
}

TEST(CliCreate, ImagesOfEachFormat) {
    const struct {
        std::string format;
        std::string chs;
        std::size_t size;
    } cases[] = {
        {"raw", "2,2,8", 16384},
        {"hdf", "2,2,8", 16512},
        {"hdf256", "10,8,32", 655488},
    };
    for (const auto& c : cases) {
        TempDir dir;
        FakeDrives drives;
        const CliRun run = run_cli_in_process(drives, {"create", dir.file("new"), "--chs", c.chs, "--format", c.format});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, "Image file of " + std::to_string(c.size) + " bytes created.\n");
        const Bytes file = read_file(dir.file("new"));
        ASSERT_EQ(file.size(), c.size);
        // HDF headers begin with "RS-IDE", and byte 8 is 1 only for hdf256.
        if (c.format.rfind("hdf", 0) == 0) {
            EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "RS-IDE");
            EXPECT_EQ(file[8], c.format == "hdf256" ? 1 : 0);
        }
    }
    FakeDrives drives;
    // A target in a folder that does not exist fails with the save error and status 1.
    const CliRun bad = run_cli_in_process(drives, {"create", "/nonexistent/folder/x.img", "--chs", "1,1,1"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err.rfind("Error: Save file failed.", 0), 0u) << bad.err;
}

TEST(CliConvert, RawToHdfAndBackAgainstTheRealTool) {
    TempDir dir;
    FakeDrives drives;
    write_file(dir.file("disk.raw"), pattern_bytes(100));
    const CliRun to_hdf = run_cli_in_process(drives, {"convert", dir.file("disk.raw"), dir.file("disk.hdf")});
    ASSERT_EQ(to_hdf.status, 0) << to_hdf.err;
    // 51328 = 100 * 512 + 128 header bytes; converting back drops the header and gives the same
    // 51200 bytes.
    EXPECT_EQ(to_hdf.out, "100 sectors copied from img. file into file of 51328 bytes.\n");
    const CliRun back = run_cli_in_process(drives, {"convert", dir.file("disk.hdf"), dir.file("back.raw")});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(back.out, "100 sectors copied from img. file into file of 51200 bytes.\n");
    EXPECT_BYTES_EQ(pattern_bytes(100), read_file(dir.file("back.raw")));

    if (!have_tool("raw2hdf")) GTEST_SKIP() << "needs raw2hdf";
    // An HDF made by another tool (revision 1.1, its own data offset) converts back to the same data.
    ASSERT_EQ(run("raw2hdf " + dir.file("disk.raw") + " " + dir.file("tool.hdf") + " >/dev/null"), 0);
    const CliRun tool = run_cli_in_process(drives, {"convert", dir.file("tool.hdf"), dir.file("tool.raw")});
    ASSERT_EQ(tool.status, 0) << tool.err;
    EXPECT_BYTES_EQ(pattern_bytes(100), read_file(dir.file("tool.raw")));

    const CliRun missing = run_cli_in_process(drives, {"convert", dir.file("none.raw"), dir.file("x.hdf")});
    EXPECT_EQ(missing.status, 1);
    // A missing source gives convert's own message, which differs from the read and write errors.
    EXPECT_EQ(missing.err.rfind("???: File open error", 0), 0u) << missing.err;
    // Converting a file onto itself fails with status 1 and leaves its bytes as they were.
    const CliRun same = run_cli_in_process(drives, {"convert", dir.file("disk.raw"), dir.file("disk.raw")});
    EXPECT_EQ(same.status, 1);
    EXPECT_BYTES_EQ(pattern_bytes(100), read_file(dir.file("disk.raw")));
}

TEST(CliSwap, ExchangesTheBytesOfEveryWord) {
    TempDir dir;
    FakeDrives drives;
    Bytes source = pattern_bytes(3);
    source[512] = 0x12, source[513] = 0x34, source[514] = 0x56, source[515] = 0x78;
    write_file(dir.file("in.img"), source);
    // --start 1 skips sector 0, so 2 of the 3 sectors come out: 1024 bytes.
    const CliRun run = run_cli_in_process(drives, {"swap", dir.file("in.img"), dir.file("out.img"), "--start", "1"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 sectors swapped L-H into file of 1024 bytes.\n");
    const Bytes out = read_file(dir.file("out.img"));
    ASSERT_EQ(out.size(), 1024u);
    // 12 34 56 78 at the start of sector 1 come out as 34 12 78 56; out[1023], the second byte of
    // the last pair, is source byte 512 + 1022 = 1534.
    EXPECT_EQ(slice(out, 0, 4), (Bytes{0x34, 0x12, 0x78, 0x56}));
    EXPECT_EQ(out[1023], source[1534]);
}

}  // namespace
}  // namespace retrodisk::testing
