// The hashes of read and write, and the size check before a write.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/sha256.h"
#include "support/cli_fake_drives.h"
#include "support/fixtures.h"

namespace retrodisk::testing {
namespace {

using Data = std::vector<std::uint8_t>;

// Hashes from byte "from" to the end, so a header can be left out. from must not exceed the size.
std::string sha256_of(const Data& bytes, std::size_t from = 0) {
    Sha256 hash;
    hash.update(Bytes(bytes.data() + from, bytes.size() - from));
    return hex_digest(hash.finish());
}

// Every read tells the hash of its data; --sha256 keeps the image's own hash
// beside it, which sha256sum -c confirms from the image's folder.
TEST(CliReadHash, TellsTheDataHashAndKeepsOneThatSha256sumChecks) {
    if (!have_tool("sha256sum")) GTEST_SKIP() << "sha256sum not installed";
    const struct {
        const char* name;
        const char* format;
        std::size_t header;
    } cases[] = {{"a.img", "raw", 0}, {"a.hdf", "hdf", 128}, {"b.hdf", "hdf256", 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TempDir dir;
        FakeDrives drives;
        add_standard_drives(drives);
        const CliRun run = run_cli_in_process(
            drives, {"read", "drive:1", dir.file(c.name), "--format", c.format, "--count", "700", "--sha256"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Data image = read_file(dir.file(c.name));
        // The hash on stderr covers the data only. The .sha256 file hashes the whole image, header
        // included.
        EXPECT_NE(run.err.find("SHA-256 of the data: " + sha256_of(image, c.header) + "\n"), std::string::npos)
            << run.err;
        const Data kept = read_file(dir.file(std::string(c.name) + ".sha256"));
        // The hash, two spaces and the bare file name is the line sha256sum -c reads. Because the
        // name is bare, the check runs from the image's folder.
        EXPECT_EQ(std::string(kept.begin(), kept.end()), sha256_of(image) + "  " + c.name + "\n");
        // Exits 0 only if the image still hashes to the kept value.
        EXPECT_EQ(0, testing::run("cd " + dir.path().string() + " && sha256sum -c --status " + c.name + ".sha256"));
    }
}

TEST(CliReadHash, NoHashFileWithoutTheOptionOrAfterAStop) {
    TempDir dir;
    FakeDrives drives;
    add_standard_drives(drives);
    const CliRun plain = run_cli_in_process(drives, {"read", "drive:1", dir.file("a.img"), "--count", "10"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.img.sha256")));
    // A read that stops early ends with 130 and leaves no hash file beside the partial image.
    const CliRun stopped =
        run_cli_in_process(drives, {"read", "drive:1", dir.file("b.img"), "--count", "4096", "--sha256"}, "", 1);
    EXPECT_EQ(stopped.status, 130) << stopped.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("b.img.sha256")));
}

TEST(CliWriteHash, TellsTheHashOfTheDataWritten) {
    TempDir dir;
    FakeDrives drives;
    add_standard_drives(drives);
    const Data source = pattern_bytes(300);
    write_file(dir.file("src.img"), source);
    const CliRun run = run_cli_in_process(drives, {"write", dir.file("src.img"), "drive:1", "--yes"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The source is a raw image, so the data written is the whole file and the hash covers all of
    // it.
    EXPECT_NE(run.err.find("SHA-256 of the data: " + sha256_of(source) + "\n"), std::string::npos) << run.err;
}

// Same-label cards differ by a few sectors: a larger image is refused with
// both sizes before anything is asked or written; a smaller one says how
// much of the card stays as it was.
TEST(CliWriteSize, ALargerImageIsRefusedUpFrontAndASmallerOneSaysWhatStays) {
    TempDir dir;
    FakeDrives drives;
    add_standard_drives(drives);
    // Drive 5 is a fake device of 100 sectors.
    drives.add(5, "/dev/rdteste", 100, 100);
    const Data before = drives.bytes(5);
    // opens is counted so the refusal can be shown to come before the device is ever opened.
    const int opens_before = drives.opens;

    write_file(dir.file("big.img"), Data(103 * 512, 0xAA));
    // The image is 103 sectors, 52736 bytes. 103 - 100 = 3 sectors, 1536 bytes, too many. The
    // refusal comes before the confirmation prompt, so the "y" is never read.
    const CliRun big = run_cli_in_process(drives, {"write", dir.file("big.img"), "drive:5"}, "y\n");
    EXPECT_EQ(big.status, 1);
    EXPECT_NE(big.err.find("Image too large for the device. (the image holds 103 sectors (52736 bytes), the device "
                           "only 100 sectors (51200 bytes); 3 sectors (1536 bytes) too many)"),
              std::string::npos)
        << big.err;
    EXPECT_EQ(big.err.find("Are you sure"), std::string::npos) << big.err;
    EXPECT_EQ(drives.opens, opens_before);
    EXPECT_BYTES_EQ(before, drives.bytes(5));

    const CliRun offset =
        run_cli_in_process(drives, {"write", dir.file("big.img"), "drive:5", "--start", "1", "--count", "100", "--yes"});
    EXPECT_EQ(offset.status, 1);
    EXPECT_NE(offset.err.find("the image holds 100 sectors (51200 bytes) from sector 1, the device only 100 sectors "
                              "(51200 bytes), 99 of them from sector 1; 1 sector (512 bytes) too many"),
              std::string::npos)
        << offset.err;
    EXPECT_BYTES_EQ(before, drives.bytes(5));

    write_file(dir.file("small.img"), Data(97 * 512, 0xBB));
    // 97 of 100 sectors leaves the last 3, 1536 bytes, untouched, and the message says so.
    const CliRun small = run_cli_in_process(drives, {"write", dir.file("small.img"), "drive:5", "--yes"});
    ASSERT_EQ(small.status, 0) << small.err;
    EXPECT_NE(small.err.find("The image covers 97 sectors (49664 bytes); the last 3 sectors (1536 bytes) of the "
                             "device stay untouched.\n"),
              std::string::npos)
        << small.err;
}

// verify compares a drive with an image (RAW or HDF, the header read from
// the file), tells the hash of the drive's sectors and names the first
// sector that differs.
TEST(CliVerify, ComparesADriveWithAnImageAndNamesTheFirstDifference) {
    for (const char* format : {"raw", "hdf"}) {
        SCOPED_TRACE(format);
        TempDir dir;
        FakeDrives drives;
        add_standard_drives(drives);
        const std::string image = dir.file(std::string("card.") + format);
        // The image holds device sectors 10 to 609, so verify is given the same --start.
        const CliRun read =
            run_cli_in_process(drives, {"read", "drive:1", image, "--format", format, "--start", "10", "--count", "600"});
        ASSERT_EQ(read.status, 0) << read.err;

        const CliRun same = run_cli_in_process(drives, {"verify", "drive:1", image, "--start", "10"});
        ASSERT_EQ(same.status, 0) << same.err;
        EXPECT_EQ(same.out, "600 sectors verified.\n");
        // The span hashed is bytes 10 * 512 to 610 * 512 of the drive, the 600 sectors compared.
        const Data span(drives.bytes(1).begin() + 10 * 512, drives.bytes(1).begin() + 610 * 512);
        EXPECT_NE(same.err.find("SHA-256 of the data: " + sha256_of(span) + "\n"), std::string::npos) << same.err;

        // This changes byte 17 of device sector 343 (10 + 333), then the first byte of sector 510.
        // Only the first, 343, is named, counted from the device's start rather than the image's.
        drives.bytes(1)[(10 + 333) * 512 + 17] ^= 0xFF;
        drives.bytes(1)[(10 + 500) * 512] ^= 0xFF;
        const CliRun differs = run_cli_in_process(drives, {"verify", "drive:1", image, "--start", "10"});
        EXPECT_EQ(differs.status, 1);
        EXPECT_NE(differs.err.find("Verify failed. (sector 343 differs from the file)"), std::string::npos)
            << differs.err;
        EXPECT_EQ(differs.out, "");
    }
}

}  // namespace
}  // namespace retrodisk::testing
