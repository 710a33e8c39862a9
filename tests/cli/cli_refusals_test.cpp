// Refusals that tell the truth: inputs that used to hang, grow an image,
// overwrite a table or end with status 0 are refused with a message that
// names the file and the reason, and change nothing.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "support/atari_disks.h"
#include "support/cli_fake_drives.h"
#include "support/gemdos_disks.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_rig.h"

namespace retrodisk::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// An Atari disk crafted in memory: one GEM partition at sector 16.
Bytes small_atari_disk() {
    Bytes disk;
    put_atari_entry(disk, 0, 0, "GEM", 16, 2048);
    CraftedVolume v(disk, 16, FatLayout{});
    return disk;
}

// The built program, stopped after 20 seconds (status 124) where it would
// wait for ever; its output and error together.
ToolOutput run_program(const std::string& args) {
    return run_output("timeout 20 " + std::string(RETRODISK_CLI) + " " + args + " </dev/null 2>&1");
}

// A socket file at `path`, bound and left so until the test ends.
int bind_socket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(CliRefusals, PcFilesThatAreNoRegularFilesAreRefusedWithoutWaiting) {
    TempDir dir;
    const std::string disk = dir.file("atari.img");
    write_file(disk, small_atari_disk());
    const Bytes before = read_file(disk);
    VardelRig vardels(DiskForm::Raw512, 37 * 256);
    ASSERT_TRUE(write_empty_vardels(vardels.sectors(), simple_table(512, false, 256, 36, 1, 1, 5), 256).ok());
    const std::string vardel_disk = dir.file("vardel.img");
    write_file(vardel_disk, vardels.device->data());

    const std::string fifo = dir.file("pipe.tap"), device = dir.file("zero.tap"), socket = dir.file("sock.tap");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", device);
    const int bound = bind_socket(socket);
    ASSERT_GE(bound, 0);
    const struct {
        std::string args;
        std::string named;  // the file the message names
        std::string why;
    } cases[] = {
        {"atari put " + disk + " 1:/ " + fifo, fifo, "not a regular file but a pipe (FIFO)"},
        {"atari put " + disk + " 1:/ " + device, device, "not a regular file but a character device"},
        {"atari put " + disk + " 1:/ " + socket, socket, ""},
        {"vardel put " + vardel_disk + " --chs 37,8,32 " + fifo, fifo, "not a regular file but a pipe (FIFO)"},
        {"vardel put " + vardel_disk + " --chs 37,8,32 " + device, device, "not a regular file but a character device"},
        {"info " + fifo, fifo, "not a regular file but a pipe (FIFO)"},
    };
    for (const auto& c : cases) {
        const ToolOutput run = run_program(c.args);
        EXPECT_EQ(run.status, 1) << c.args << "\n" << run.text;
        EXPECT_NE(run.text.find(c.named + ": " + c.why), std::string::npos) << c.args << "\n" << run.text;
    }
    ::close(bound);
    EXPECT_TRUE(before == read_file(disk));
}

// A folder that holds a link back to itself is added once, with an error,
// not nested until the system gives up.
TEST(CliRefusals, ALinkBackInAFolderTreeIsAnError) {
    TempDir dir;
    const std::string disk = dir.file("atari.img");
    write_file(disk, small_atari_disk());
    const std::string tree = dir.file("tree");
    fs::create_directories(tree + "/inner");
    write_file(tree + "/inner/a.txt", Bytes{'a'});
    fs::create_directory_symlink("..", tree + "/inner/loop");
    FakeDrives drives;
    const CliRun put = run_cli_in_process(drives, {"atari", "put", disk, "1:/", tree, "-r"});
    EXPECT_EQ(put.status, 1);
    EXPECT_NE(put.err.find(tree + "/inner/loop: leads back to " + fs::canonical(tree).string()), std::string::npos)
        << put.err;
    EXPECT_NE(put.out.find("1 file added, 2 folders made."), std::string::npos) << put.out;
    const CliRun ls = run_cli_in_process(drives, {"atari", "ls", disk, "1:/", "-r"});
    EXPECT_EQ(ls.out.substr(0, ls.out.find("Used")),
              "/TREE/\tTREE    .     DIR\n/TREE/INNER/\tINNER   .     DIR\n/TREE/INNER/A.TXT\tA       .TXT  1\n");
}

TEST(CliRefusals, AnAddedFileThatDoesNotOpenSaysWhy) {
    TempDir dir;
    const std::string disk = dir.file("atari.img");
    write_file(disk, small_atari_disk());
    FakeDrives drives;
    const CliRun put = run_cli_in_process(drives, {"atari", "put", disk, "1:/", dir.file("adir/gone.txt")});
    EXPECT_EQ(put.status, 1);
    EXPECT_NE(put.err.find(": File open error  (" + dir.file("adir/gone.txt") + ": No such file or directory)"),
              std::string::npos)
        << put.err;
}

// An image cut short keeps its length: a write past its end is refused
// with the sizes, and the file does not grow.
TEST(CliRefusals, APutPastTheEndOfAShortImageIsRefused) {
    TempDir dir;
    const std::string disk = dir.file("cut.img");
    Bytes whole = small_atari_disk();
    // The boot sector, both FATs and the root directory stay; 8 clusters of data.
    const std::size_t kept = (16 + 1 + 2 * 8 + 16 + 8 * 2) * 512;
    whole.resize(kept);
    write_file(disk, whole);
    write_file(dir.file("big.bin"), Bytes(20000, 0x42));
    FakeDrives drives;
    const CliRun put = run_cli_in_process(drives, {"atari", "put", disk, "1:/", dir.file("big.bin")});
    EXPECT_EQ(put.status, 1);
    EXPECT_NE(put.err.find("would run past the end of the image (" + std::to_string(kept) + " bytes)"),
              std::string::npos)
        << put.err;
    EXPECT_TRUE(read_file(disk) == whole);
}

TEST(CliRefusals, ExitStatusesTellTheTruth) {
    TempDir dir;
    write_file(dir.file("blank.img"), Bytes(100 * 512, 0));
    FakeDrives drives;
    for (const char* json : {"", "--json"}) {
        std::vector<std::string> args{"atari", "parts", dir.file("blank.img")};
        if (*json) args.push_back(json);
        const CliRun parts = run_cli_in_process(drives, args);
        EXPECT_EQ(parts.status, 1) << json;
        EXPECT_EQ(parts.err.rfind("Partitions: No partition found. (" + dir.file("blank.img"), 0), 0u) << parts.err;
    }
}

TEST(CliRefusals, ConvertFillsOutALastPartialSectorAndSaysSo) {
    TempDir dir;
    Bytes odd(1000);
    for (std::size_t i = 0; i < odd.size(); ++i) odd[i] = static_cast<std::uint8_t>(i * 3 + 1);
    write_file(dir.file("odd.img"), odd);
    FakeDrives drives;
    const CliRun run = run_cli_in_process(drives, {"convert", dir.file("odd.img"), dir.file("odd.hdf")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2 sectors copied from img. file into file of 1152 bytes.\n");
    EXPECT_NE(run.err.find("Warning: the source ends inside its last sector, which 24 zero bytes fill out to 512."),
              std::string::npos)
        << run.err;
    const Bytes hdf = read_file(dir.file("odd.hdf"));
    ASSERT_EQ(hdf.size(), 128u + 1024u);
    Bytes expected = odd;
    expected.resize(1024, 0);
    EXPECT_BYTES_EQ(expected, Bytes(hdf.begin() + 128, hdf.end()));
}

// "Write PT" over a DOS master boot record would leave its signature, and the
// disk would read as "DOS mbr" with a made-up partition: refused, nothing written.
TEST(CliRefusals, WritePtRefusesADosDiskAndRestorePtAFileThatIsNoSector) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat or mtools missing";
    TempDir dir;
    const std::string disk = dir.file("dos.img");
    make_blank_disk(disk, 70000);
    ASSERT_EQ(run("echo 'start=2048, size=65536, type=6' | sfdisk -q '" + disk + "' >/dev/null 2>&1"), 0);
    ASSERT_EQ(make_fat16(disk, 2048, 65536, "-s 2"), 0);
    const Bytes before = read_file(disk);
    FakeDrives drives;
    const CliRun write = run_cli_in_process(drives, {"atari", "write-pt", disk, dir.file("old.pt")});
    EXPECT_EQ(write.status, 1);
    EXPECT_NE(write.err.find("Write PT: Sector 0 is a DOS master boot record"), std::string::npos) << write.err;
    EXPECT_NE(write.err.find(disk), std::string::npos) << write.err;
    EXPECT_FALSE(fs::exists(dir.file("old.pt")));

    write_file(dir.file("prog.prg"), Bytes(5000, 0x60));
    const CliRun restore = run_cli_in_process(drives, {"atari", "restore-pt", disk, dir.file("prog.prg")});
    EXPECT_EQ(restore.status, 1);
    EXPECT_NE(restore.err.find("PT from file: Not a partition table file (not one sector of 512 bytes). (" +
                               dir.file("prog.prg") + ": 5000 bytes)"),
              std::string::npos)
        << restore.err;
    EXPECT_TRUE(read_file(disk) == before);
}

}  // namespace
}  // namespace retrodisk::testing
