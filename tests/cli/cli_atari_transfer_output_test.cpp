// retrodisk atari put and get on a volume made by mkfs.fat: the progress
// bar of the imaging commands while the files move, and --json in place
// of the text lines.
#include <gtest/gtest.h>

#include "support/atari_disks.h"
#include "support/cli_fake_drives.h"
#include "support/fixtures.h"

namespace retrodisk::testing {
namespace {

using Vec = std::vector<std::uint8_t>;

TEST(CliAtariTransferOutput, PutAndGetShowTheProgressBarAndPrintJson) {
    if (!have_tool("mkfs.fat") || !have_tool("mdir")) GTEST_SKIP() << "mkfs.fat or mtools not installed";
    TempDir dir;
    const std::string image = dir.file("fat.img");
    must_run("mkfs.fat -F 16 -s 2 -C " + image + " 16384 >/dev/null 2>&1");
    Vec big(3u << 20);  // three runs of a megabyte
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    write_file(dir.file("big.bin"), big);
    write_file(dir.file("small.txt"), Vec{'h', 'i'});
    FakeDrives drives;

    const CliRun put = run_cli_in_process(
        drives, {"atari", "put", image, "1:/", dir.file("big.bin"), dir.file("small.txt"), "--json"}, "", 0, true);
    ASSERT_EQ(put.status, 0) << put.err;
    EXPECT_EQ(put.out.rfind("{\"added\":2,\"folders\":0,\"used_kb\":", 0), 0u) << put.out;
    EXPECT_NE(put.out.find(",\"stopped\":false}\n"), std::string::npos) << put.out;
    EXPECT_NE(put.err.find("Adding files... ["), std::string::npos) << put.err;
    EXPECT_NE(put.err.find("] 100%"), std::string::npos) << put.err;
    EXPECT_EQ(run("fsck.fat -n " + image + " >/dev/null 2>&1"), 0);

    const std::string out = dir.file("out");
    must_run("mkdir " + out);
    const CliRun get = run_cli_in_process(
        drives, {"atari", "get", image, "1:/BIG.BIN", "1:/SMALL.TXT", "-C", out, "--json"}, "", 0, true);
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out,
              "{\"files\":[{\"path\":\"BIG.BIN\",\"size\":3145728},{\"path\":\"SMALL.TXT\",\"size\":2}],"
              "\"skipped\":[],\"folders\":0,\"failed\":0,\"ended_early\":false,\"stopped\":false}\n");
    EXPECT_NE(get.err.find("Extracting... ["), std::string::npos) << get.err;
    EXPECT_NE(get.err.find("] 100%"), std::string::npos) << get.err;
    EXPECT_BYTES_EQ(big, read_file(out + "/BIG.BIN"));

    // Without a terminal, no bar; without --json, the text lines as before.
    const CliRun text = run_cli_in_process(drives, {"atari", "get", image, "1:/SMALL.TXT", "-C", dir.file("out"),
                                                    "--overwrite"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "SMALL.TXT  2\n");
    EXPECT_EQ(text.err, "");
}

}  // namespace
}  // namespace retrodisk::testing
