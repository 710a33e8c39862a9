// Compressed images on the command line: read into .gz and .zst (and
// --compress/--level), write and verify from them, the size check before a
// write, and the refusal to open one as the Device.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_fake_drives.h"
#include "support/fixtures.h"

namespace retrodisk::testing {
namespace {

using Data = std::vector<std::uint8_t>;

struct Form {
    const char* name;
    const char* tool;
    const char* check;  // the tool's own integrity check
};
const Form FORMS[] = {{"card.img.gz", "gzip", "gzip -t"}, {"card.hdf.zst", "zstd", "zstd -q -t"}};

// A read into a compressed image keeps beside it the compressed file's hash,
// which sha256sum -c checks; the tool reads it; a write of it back onto a
// drive gives the same sectors, and verify compares them.
TEST(CliCompressed, ReadWriteAndVerifyThroughCompressedImages) {
    for (const Form& form : FORMS) {
        SCOPED_TRACE(form.name);
        if (!have_tool(form.tool) || !have_tool("sha256sum")) GTEST_SKIP() << "tools not installed";
        TempDir dir;
        FakeDrives drives;
        add_standard_drives(drives);
        const std::string image = dir.file(form.name);
        const std::string format = std::string(form.name).find(".hdf") != std::string::npos ? "hdf" : "raw";
        const CliRun read = run_cli_in_process(
            drives, {"read", "drive:1", image, "--format", format, "--count", "3000", "--sha256"});
        ASSERT_EQ(read.status, 0) << read.err;
        EXPECT_EQ(0, run(std::string(form.check) + " " + image));
        EXPECT_EQ(0, run("cd " + dir.path().string() + " && sha256sum -c --status " + form.name + ".sha256"));

        drives.add(5, "/dev/rdteste", 3000, 3000);
        const CliRun write = run_cli_in_process(drives, {"write", image, "drive:5", "--yes", "--verify"});
        ASSERT_EQ(write.status, 0) << write.err;
        EXPECT_NE(write.out.find("3000 sectors verified."), std::string::npos) << write.out;
        const Data span(drives.bytes(1).begin(), drives.bytes(1).begin() + 3000 * 512);
        EXPECT_BYTES_EQ(span, drives.bytes(5));

        const CliRun same = run_cli_in_process(drives, {"verify", "drive:5", image});
        ASSERT_EQ(same.status, 0) << same.err;
        EXPECT_EQ(same.out, "3000 sectors verified.\nThe image file matches the SHA-256 in " + image + ".sha256.\n");

        drives.bytes(5)[2345 * 512 + 7] ^= 0xFF;
        const CliRun differs = run_cli_in_process(drives, {"verify", "drive:5", image});
        EXPECT_EQ(differs.status, 1);
        EXPECT_NE(differs.err.find("Verify failed. (sector 2345 differs from the file)"), std::string::npos)
            << differs.err;

        // The kept hash is the compressed file's: a changed file fails it.
        write_file(image + ".sha256", Data(64, '0'));
        drives.bytes(5)[2345 * 512 + 7] ^= 0xFF;
        const CliRun stale = run_cli_in_process(drives, {"verify", "drive:5", image});
        EXPECT_EQ(stale.status, 1);
        EXPECT_NE(stale.err.find("does not match the SHA-256 in"), std::string::npos) << stale.err;
    }
}

// The image's length is known before the write: a compressed image larger
// than the drive is refused with both sizes, nothing asked, nothing opened.
TEST(CliCompressed, ALargerCompressedImageIsRefusedBeforeAnythingIsWritten) {
    for (const char* name : {"big.img.gz", "big.img.zst"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        FakeDrives drives;
        add_standard_drives(drives);
        drives.add(5, "/dev/rdteste", 100, 100);
        const Data before = drives.bytes(5);
        const CliRun made = run_cli_in_process(drives, {"read", "drive:1", dir.file(name), "--count", "103"});
        ASSERT_EQ(made.status, 0) << made.err;
        const int opens_made = drives.opens;
        const CliRun big = run_cli_in_process(drives, {"write", dir.file(name), "drive:5"}, "y\n");
        EXPECT_EQ(big.status, 1);
        EXPECT_NE(big.err.find("Image too large for the device. (the image holds 103 sectors (52736 bytes), the "
                               "device only 100 sectors (51200 bytes); 3 sectors (1536 bytes) too many)"),
                  std::string::npos)
            << big.err;
        EXPECT_EQ(big.err.find("Are you sure"), std::string::npos) << big.err;
        EXPECT_EQ(drives.opens, opens_made);
        EXPECT_BYTES_EQ(before, drives.bytes(5));
    }
}

// A read stopped part way leaves a compressed image of what it read, which
// the tools and a write take whole (the zstd frame had announced the whole
// span's size).
TEST(CliCompressed, AStoppedReadLeavesAWholeImageOfWhatItRead) {
    for (const char* name : {"part.img.gz", "part.img.zst"}) {
        SCOPED_TRACE(name);
        const std::string tool = std::string(name).ends_with(".gz") ? "gzip" : "zstd";
        if (!have_tool(tool)) continue;
        TempDir dir;
        FakeDrives drives;
        add_standard_drives(drives);
        const std::string image = dir.file(name);
        const CliRun stopped = run_cli_in_process(drives, {"read", "drive:1", image, "--count", "4096"}, "", 2);
        EXPECT_EQ(stopped.status, 130) << stopped.err;
        EXPECT_NE(stopped.err.find("Stopped."), std::string::npos) << stopped.err;
        EXPECT_EQ(0, run(tool + " -q -t " + image));
        ASSERT_EQ(0, run(tool + " -q -dc " + image + " > " + dir.file("part.img")));
        const Data part = read_file(dir.file("part.img"));
        ASSERT_GT(part.size(), 0u);
        ASSERT_LT(part.size(), 4096u * 512);
        const Data& drive = drives.bytes(1);
        EXPECT_BYTES_EQ(Data(drive.begin(), drive.begin() + static_cast<std::ptrdiff_t>(part.size())), part);
        drives.add(5, "/dev/rdteste", 4096, 4096);
        const CliRun back = run_cli_in_process(drives, {"write", image, "drive:5", "--yes"});
        EXPECT_EQ(back.status, 0) << back.err;
        const Data& written = drives.bytes(5);
        EXPECT_BYTES_EQ(part, Data(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(part.size())));
    }
}

// --compress overrides the name; --level is checked against the codec;
// opening a compressed image as the Device says to decompress it first.
TEST(CliCompressed, OptionsAndRefusals) {
    TempDir dir;
    FakeDrives drives;
    add_standard_drives(drives);
    const CliRun forced =
        run_cli_in_process(drives, {"read", "drive:1", dir.file("plain.bin"), "--count", "50", "--compress", "zst",
                                    "--level", "19"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    const Data packed = read_file(dir.file("plain.bin"));
    ASSERT_GE(packed.size(), 4u);
    EXPECT_EQ(packed[0], 0x28);
    EXPECT_EQ(packed[3], 0xFD);
    const CliRun none =
        run_cli_in_process(drives, {"read", "drive:1", dir.file("x.img.gz"), "--count", "2", "--compress", "none"});
    ASSERT_EQ(none.status, 0) << none.err;
    EXPECT_EQ(read_file(dir.file("x.img.gz")).size(), 1024u);

    const struct {
        std::vector<std::string> extra;
        const char* says;
    } usage[] = {
        {{"--compress", "xz"}, "--compress wants gz, zst or none, not 'xz'"},
        {{"--level", "3"}, "--level is for a compressed target"},
        {{"--compress", "gz", "--level", "10"}, "--level wants a number from 1 to 9, not '10'"},
        {{"--compress", "zst", "--level", "0"}, "--level wants a number from 1 to 19, not '0'"},
    };
    for (const auto& u : usage) {
        SCOPED_TRACE(u.says);
        std::vector<std::string> args = {"read", "drive:1", dir.file("u.img"), "--count", "2"};
        args.insert(args.end(), u.extra.begin(), u.extra.end());
        const CliRun run = run_cli_in_process(drives, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(u.says), std::string::npos) << run.err;
        EXPECT_FALSE(std::filesystem::exists(dir.file("u.img")));
    }

    for (const std::vector<std::string>& args : {std::vector<std::string>{"info", dir.file("plain.img.zst")},
                                                std::vector<std::string>{"vardel", "list", dir.file("plain.img.zst")},
                                                std::vector<std::string>{"atari", "parts", dir.file("plain.img.zst")}}) {
        SCOPED_TRACE(args[0]);
        write_file(dir.file("plain.img.zst"), packed);
        const CliRun run = run_cli_in_process(drives, args);
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.err.find("This image file is compressed (.gz, .zst): decompress it first"), std::string::npos)
            << run.err;
    }
}

}  // namespace
}  // namespace retrodisk::testing
