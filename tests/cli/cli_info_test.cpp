// retrodisk info: on images made by real tools, on crafted sectors, on drives.
#include <gtest/gtest.h>

#include "support/cli_fake_drives.h"
#include "support/fixtures.h"

namespace retrodisk::testing {
namespace {

// Overwrites bytes in place from index at with the characters of text, adding no terminator; the
// caller keeps at + text.size() within the vector.
void put_text(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text) {
    std::copy(text.begin(), text.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

TEST(CliInfo, ImagesMadeByRealTools) {
    if (!have_tool("mkfs.fat") || !have_tool("createhdf")) GTEST_SKIP() << "needs dosfstools and createhdf";
    TempDir dir;
    // In each case sector_count is cylinders × heads × sectors per track: 160 × 8 × 32 = 40960 for
    // the 20480 one-KiB blocks mkfs.fat is asked for, and 10 × 4 × 16 = 640 and 20 × 2 × 8 = 320
    // for the HDF images.
    const struct {
        std::string name;
        std::string make;  // shell command, %s is the file
        std::string json;  // after "device", path and the rest are checked separately
    } cases[] = {
        {"fat16.img", "mkfs.fat -C -F 16 -i 12345678 %s 20480 >/dev/null",
         "\"format\":\"raw\",\"data_offset\":0,\"recognition\":\"FAT16 part.\",\"content_kind\":\"CONTENT_FAT16\","
         "\"gemdos_swapped\":false,\"sector_count\":40960,\"cylinders\":160,\"heads\":8,\"sectors_per_track\":32"},
        {"v10.hdf", "createhdf -v1.0 10 4 16 %s",
         "\"format\":\"hdf\",\"data_offset\":128,\"recognition\":\"\",\"content_kind\":\"CONTENT_UNKNOWN\","
         "\"gemdos_swapped\":false,\"sector_count\":640,\"cylinders\":10,\"heads\":4,\"sectors_per_track\":16"},
        {"v11.hdf", "createhdf 20 2 8 %s",
         "\"format\":\"hdf\",\"data_offset\":534,\"recognition\":\"\",\"content_kind\":\"CONTENT_UNKNOWN\","
         "\"gemdos_swapped\":false,\"sector_count\":320,\"cylinders\":20,\"heads\":2,\"sectors_per_track\":8"},
    };
    for (const auto& c : cases) {
        const std::string path = dir.file(c.name);
        std::string command = c.make;
        // Each command holds one %s, replaced by the image's path before the shell runs it.
        command.replace(command.find("%s"), 2, path);
        ASSERT_EQ(run(command), 0) << command;
        FakeDrives drives;
        const CliRun json = run_cli_in_process(drives, {"info", path, "--json"});
        ASSERT_EQ(json.status, 0) << json.err;
        // rfind at position 0 tests for a prefix: the device path, then the case's fields in
        // order, then a comma, so the fields after sectors_per_track are left unchecked.
        EXPECT_EQ(json.out.rfind("{\"device\":\"" + path + "\"," + c.json + ",", 0), 0u) << json.out;
    }
    // The text form reads the fat16.img that the first case of the loop left in dir.
    FakeDrives drives;
    const CliRun text = run_cli_in_process(drives, {"info", dir.file("fat16.img")});
    EXPECT_EQ(text.out,
              // A terminal shows the whole path, not the window's 25-character tail.
              "File selected\nSelected is: " + dir.file("fat16.img") +
                  "\nRecognised: FAT16 part.\nContent kind: FAT16 boot sector\nGemDos swapped: no\nFormat: raw\n"
                  "Data offset: 0\nSector/track: 32  Heads: 8  Cylinders: 160\nSector count: 40960\n");
}

// Each case starts from fresh standard drives, zeroes the first 512 bytes of drive 1 and lets its
// craft function set the bytes the recognition looks at; the whole text output is then compared.
TEST(CliInfo, CraftedSectorsOnADrive) {
    const struct {
        std::string name;
        void (*craft)(std::vector<std::uint8_t>&);
        std::vector<std::string> extra;
        std::string text;
        std::string kind;  // the content kind in words
        std::string format;
        std::string geometry;  // "Sector/track: ..." line
    } cases[] = {
        {"plusidedos",
         [](std::vector<std::uint8_t>& s) {
             // The 16 characters, trailing spaces included, come back verbatim as the Recognised
             // line.
             put_text(s, 0, "PLUSIDEDOS      ");
             // The cylinder count is stored low byte first: 0x10 + 0x02 × 256 = 528.
             s[32] = 0x10, s[33] = 0x02, s[34] = 16, s[35] = 63;  // 528 cylinders
         },
         {}, "PLUSIDEDOS      ", "nothing recognised", "raw", "Sector/track: 63  Heads: 16  Cylinders: 528"},
        {"vardel 8-bit",
         [](std::vector<std::uint8_t>& s) {
             s[0] = 'A', s[12] = 'B', s[24] = 'C', s[444] = 'J', s[446] = 'R';
         },
         {}, "Vardel DoS 8-bit", "Vardel disk", "hdf256", "Sector/track: 32  Heads: 32  Cylinders: 3894"},
        {"vardel with --format",
         [](std::vector<std::uint8_t>& s) {
             // Same bytes as the case before; --format raw changes only the Format line, while the
             // recognition and geometry stay as they were.
             s[0] = 'A', s[12] = 'B', s[24] = 'C', s[444] = 'J', s[446] = 'R';
         },
         {"--format", "raw"}, "Vardel DoS 8-bit", "Vardel disk", "raw",
         "Sector/track: 32  Heads: 32  Cylinders: 3894"},
        {"gemdos swapped", [](std::vector<std::uint8_t>& s) { s[454] = 'G', s[457] = 'E', s[456] = 'M'; }, {},
         "GemDos SW", "Atari root sector", "raw", "Sector/track: 32  Heads: 32  Cylinders: 3894"},
    };
    for (const auto& c : cases) {
        FakeDrives drives;
        add_standard_drives(drives);
        // A reference to drive 1's backing bytes, so the edits below are what the command then
        // reads.
        auto& sector0 = drives.bytes(1);
        std::fill(sector0.begin(), sector0.begin() + 512, 0);
        c.craft(sector0);
        std::vector<std::string> args = {"info", "drive:1"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        const CliRun run = run_cli_in_process(drives, args);
        ASSERT_EQ(run.status, 0) << c.name << run.err;
        // The sector count, 3987456, is the same in every case: it equals 32 × 32 × 3894 but not
        // the PLUSIDEDOS geometry. GemDos swapped reads yes only for the GemDos SW case.
        EXPECT_EQ(run.out, "Drive 1 selected\nSelected is: Card Reader\nRecognised: " + c.text + "\nContent kind: " +
                               c.kind + "\nGemDos swapped: " + (c.text == "GemDos SW" ? "yes" : "no") +
                               "\nFormat: " + c.format + "\nData offset: 0\n" + c.geometry +
                               "\nSector count: 3987456\n")
            << c.name;
    }
}

TEST(CliInfo, ImageVariantOfTheRecognition) {
    TempDir dir;
    // A 16-bit Vardel disk in an HDF image made by create: the recognition selects HDF.
    FakeDrives drives;
    const std::string hdf = dir.file("vardel.hdf");
    // create with --chs 4,2,8 makes 4 × 2 × 8 = 64 sectors behind an HDF header, so the data
    // starts at offset 128, as the JSON below expects.
    ASSERT_EQ(run_cli_in_process(drives, {"create", hdf, "--chs", "4,2,8", "--format", "hdf"}).status, 0);
    auto bytes = read_file(hdf);
    // The three letters go in at offsets 0, 12 and 24 of the first data sector, past the 128-byte
    // header.
    bytes[128] = 'A', bytes[128 + 12] = 'B', bytes[128 + 24] = 'C';
    write_file(hdf, bytes);
    const CliRun run = run_cli_in_process(drives, {"info", hdf, "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"format\":\"hdf\",\"data_offset\":128,\"recognition\":\"Vardel DoS 16-bit\","
                           "\"content_kind\":\"CONTENT_VARDEL\",\"gemdos_swapped\":false,\"sector_count\":64,"
                           "\"cylinders\":4,\"heads\":2,\"sectors_per_track\":8"),
              std::string::npos)
        << run.out;
    // Opened as RAW, the same file keeps RAW: the header is data then.
    const CliRun raw = run_cli_in_process(drives, {"info", hdf, "--format", "raw"});
    // As raw, sector 0 starts at the file's first byte, which is the header, and the letters sit
    // 128 bytes in, so nothing is recognised.
    EXPECT_NE(raw.out.find("Recognised: (nothing recognised)\n"), std::string::npos) << raw.out;
    EXPECT_NE(raw.out.find("Format: raw\n"), std::string::npos);
}

TEST(CliInfo, DriveByTheSystemsNameAndFailures) {
    FakeDrives drives;
    add_standard_drives(drives);
    // The system's device name /dev/rdtestb resolves to drive 1, which the JSON reports as
    // "drive":1.
    const CliRun by_name = run_cli_in_process(drives, {"info", "/dev/rdtestb", "--json"});
    EXPECT_EQ(by_name.status, 0) << by_name.err;
    EXPECT_NE(by_name.out.find("\"device\":\"/dev/rdtestb\""), std::string::npos);
    EXPECT_NE(by_name.out.find("\"drive\":1"), std::string::npos) << by_name.out;

    // With opening denied, info exits with status 1, writes the denial to stderr and prints
    // nothing on stdout.
    drives.drive(1).deny_open = true;
    const CliRun denied = run_cli_in_process(drives, {"info", "drive:1"});
    EXPECT_EQ(denied.status, 1);
    EXPECT_EQ(denied.err.rfind("Admin ?: Access to drive denied", 0), 0u) << denied.err;
    EXPECT_EQ(denied.out, "");

    const CliRun missing = run_cli_in_process(drives, {"info", "/nonexistent/disk.img"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err.rfind("Error: File open failed.", 0), 0u) << missing.err;
}

}  // namespace
}  // namespace retrodisk::testing
