// retrodisk atari seek, write-pt, restore-pt, image on disks made by
// parted and mkfs.fat, checked by mtools.
#include <gtest/gtest.h>

#include "support/cli_fake_drives.h"
#include "support/gemdos_disks.h"

namespace retrodisk::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Needs a file of at least 512 bytes; it returns just sector 0.
Bytes sector0_of(const std::string& path) {
    Bytes all = read_file(path);
    return Bytes(all.begin(), all.begin() + 512);
}

// An Atari disk of two FAT16 partitions, a file in each, sector 0 wiped.
struct WipedAtariDisk {
    TempDir dir;
    std::string path = dir.file("atari.img");
    // Sector 0 as parted and mtools left it, taken before the wipe, so restore-pt can be checked
    // against it.
    Bytes original_sector0;

    // Parted writes the table; then each partition is formatted and filled at its own sector
    // offset. Sector 0 is captured, and only then zeroed with count=1. The partitions stay whole,
    // so seek and write-pt have volumes to find.
    WipedAtariDisk() {
        make_blank_disk(path, 131072);
        run("parted -s '" + path + "' mklabel atari mkpart primary fat16 2048s 40959s mkpart primary fat16 "
            "40960s 90111s >/dev/null 2>&1");
        make_fat16(path, 2048, 38912, "-A");
        // The second volume is made with 1024-byte logical sectors. Its span is 49152 sectors,
        // 40960 to 90111.
        make_fat16(path, 40960, 49152, "-A -s 4", 1024);
        write_file(dir.file("one.txt"), Bytes{'o', 'n', 'e'});
        mtools("mcopy", path, 2048, "'" + dir.file("one.txt") + "' ::ONE.TXT");
        mtools("mcopy", path, 40960, "'" + dir.file("one.txt") + "' ::TWO.TXT");
        original_sector0 = sector0_of(path);
        run("dd if=/dev/zero of='" + path + "' bs=512 count=1 conv=notrunc status=none");
    }
};

TEST(CliAtariSeek, ListsThePartitionsInTextAndJson) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, mkfs.fat or mtools missing";
    WipedAtariDisk disk;
    FakeDrives drives;
    const CliRun text = run_cli_in_process(drives, {"atari", "seek", disk.path});
    ASSERT_EQ(text.status, 0) << text.err;
    // Each line is the start sector and the size. 38912 sectors are 19 MB and 49152 are 24 MB.
    // in_chain is false for both.
    EXPECT_EQ(text.out, "2048  19 MB\n40960  24 MB\n");
    const CliRun json = run_cli_in_process(drives, {"atari", "seek", disk.path, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out,
              "[{\"line\":\"2048  19 MB\",\"start\":2048,\"size\":38912,\"in_chain\":false},"
              "{\"line\":\"40960  24 MB\",\"start\":40960,\"size\":49152,\"in_chain\":false}]\n");
}

TEST(CliAtariWritePt, WritesATableThatMtoolsReadsAndRestorePtUndoesIt) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, mkfs.fat or mtools missing";
    WipedAtariDisk disk;
    FakeDrives drives;
    const Bytes wiped = sector0_of(disk.path);
    const CliRun written = run_cli_in_process(drives, {"atari", "write-pt", disk.path, disk.dir.file("old.pt")});
    ASSERT_EQ(written.status, 0) << written.err;
    // The backup file named on the command line gets sector 0 as it was before the write, here all
    // zeros.
    EXPECT_BYTES_EQ(wiped, read_file(disk.dir.file("old.pt")));

    const Bytes table = sector0_of(disk.path);
    const Bytes expected_entries{1, 'G', 'E', 'M', 0, 0, 0x08, 0, 0, 0, 0x98, 0,
                                 1, 'G', 'E', 'M', 0, 0, 0xA0, 0, 0, 0, 0xC0, 0};
    // The 24 bytes from offset 0x1C6 are compared with the expected two table entries, one per
    // partition.
    EXPECT_BYTES_EQ(expected_entries, Bytes(table.begin() + 0x1C6, table.begin() + 0x1C6 + 24));
    // Our listing reads the new table back with the same partitions.
    EXPECT_NE(written.out.find("Partitions:\n1: Primary: 19456 KB  start 2048, 38912 sectors\n"
                               "2: Primary: 24576 KB  start 40960, 49152 sectors\n"),
              std::string::npos)
        << written.out;
    const CliRun parts = run_cli_in_process(drives, {"atari", "parts", disk.path});
    EXPECT_EQ(parts.status, 0) << parts.err;
    // The files are where the new table says.
    EXPECT_BYTES_EQ((Bytes{'o', 'n', 'e'}), mtools_read(disk.path, 2048, "ONE.TXT", disk.dir));
    EXPECT_BYTES_EQ((Bytes{'o', 'n', 'e'}), mtools_read(disk.path, 40960, "TWO.TXT", disk.dir));

    // The original table, saved before the wipe, comes back byte for byte.
    write_file(disk.dir.file("orig.pt"), disk.original_sector0);
    // Writes the saved 512 bytes back over sector 0 and names on stderr what kind of sector they
    // hold.
    const CliRun restored = run_cli_in_process(drives, {"atari", "restore-pt", disk.path, disk.dir.file("orig.pt")});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_BYTES_EQ(disk.original_sector0, sector0_of(disk.path));
    // What the sector holds, in words (once the enumeration's name).
    EXPECT_NE(restored.err.find("Sector 0 restored from " + disk.dir.file("orig.pt") + ": Atari root sector.\n"),
              std::string::npos)
        << restored.err;
}

TEST(CliAtariWritePt, NothingFoundWritesOnlyTheBackup) {
    TempDir dir;
    write_file(dir.file("blank.img"), Bytes(200 * 512, 0x33));
    FakeDrives drives;
    // The image is 200 sectors of 0x33, with no volume to find.
    const CliRun run = run_cli_in_process(drives, {"atari", "write-pt", dir.file("blank.img"), dir.file("b.pt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Write PT: No partition found"), std::string::npos) << run.err;
    // The backup of sector 0 is still written before the failure is reported, and the image is
    // left unchanged.
    EXPECT_EQ(read_file(dir.file("b.pt")), Bytes(512, 0x33));
    EXPECT_EQ(read_file(dir.file("blank.img")), Bytes(200 * 512, 0x33));
}

TEST(CliAtariRestorePt, RefusesAShortFileAndAMissingOne) {
    TempDir dir;
    write_file(dir.file("d.img"), Bytes(20 * 512, 0x44));
    write_file(dir.file("short.pt"), Bytes(100, 1));
    FakeDrives drives;
    // The 100-byte file is shorter than a 512-byte sector and is refused. The image stays 20
    // sectors of 0x44 after both refusals.
    const CliRun short_run = run_cli_in_process(drives, {"atari", "restore-pt", dir.file("d.img"), dir.file("short.pt")});
    EXPECT_EQ(short_run.status, 1);
    const CliRun missing = run_cli_in_process(drives, {"atari", "restore-pt", dir.file("d.img"), dir.file("none.pt")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Error: File open failed."), std::string::npos) << missing.err;
    EXPECT_EQ(read_file(dir.file("d.img")), Bytes(20 * 512, 0x44));
}

TEST(CliAtariPut, AddsFilesAndFoldersThatMtoolsReads) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, mkfs.fat or mtools missing";
    TempDir dir;
    const std::string disk = dir.file("atari.img");
    // The partition spans 2048 to 67583, 65536 sectors, formatted with -A and 1024-byte logical
    // sectors.
    make_blank_disk(disk, 70000);
    ASSERT_EQ(run("parted -s '" + disk + "' mklabel atari mkpart primary fat16 2048s 67583s >/dev/null 2>&1"), 0);
    ASSERT_EQ(make_fat16(disk, 2048, 65536, "-A -s 2", 1024), 0);
    // fsck's findings on the fresh volume are kept, so the later check asks for no new findings
    // rather than none at all.
    const std::string baseline = fsck_findings(disk, 2048, 65536, dir);
    Bytes data(5000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
    write_file(dir.file("game.prg"), data);
    write_file(dir.file("readme.txt"), Bytes{'h', 'i'});
    FakeDrives drives;

    // The folder is asked for in lowercase and then used as GAMES by put and by mtools.
    CliRun run = run_cli_in_process(drives, {"atari", "mkdir", disk, "1:/games"});
    ASSERT_EQ(run.status, 0) << run.err;
    run = run_cli_in_process(drives, {"atari", "put", disk, "1:/GAMES", dir.file("game.prg"), dir.file("readme.txt")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("2 files added.\nUsed: "), std::string::npos) << run.out;
    // The same name again is refused, and says so.
    run = run_cli_in_process(drives, {"atari", "put", disk, "1:/GAMES", dir.file("game.prg")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Name already in Dir.: Name exists!"), std::string::npos) << run.err;
    run = run_cli_in_process(drives, {"atari", "mkdir", disk, "1:/GAMES"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Name already in Dir.: Name exists!"), std::string::npos) << run.err;
    // Twelve characters with no dot does not fit 8.3 and is refused.
    run = run_cli_in_process(drives, {"atari", "mkdir", disk, "1:/verylongname"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Must have dot before ext.: Invalid filename!"), std::string::npos) << run.err;

    // Matching the baseline shows the writes and the refusals left fsck nothing new to report.
    EXPECT_EQ(fsck_findings(disk, 2048, 65536, dir), baseline);
    // The new folder's ".." carries the same date and time as its "."
    // (never the 1980-00-00 of a zero date).
    const ToolOutput listed = mtools("mdir -a", disk, 2048, "::/GAMES");
    ASSERT_EQ(listed.status, 0) << listed.text;
    EXPECT_EQ(listed.text.find("1980-00-00"), std::string::npos) << listed.text;
    // Takes the text from "<DIR>" to the end of the line that starts with the given name, which is
    // the date and time columns of that entry.
    const auto stamp_of = [&](const std::string& name) {
        const std::size_t line = listed.text.find("\n" + name + " ");
        if (line == std::string::npos) return std::string("(no " + name + " line)");
        const std::size_t dir_mark = listed.text.find("<DIR>", line);
        return listed.text.substr(dir_mark, listed.text.find('\n', dir_mark) - dir_mark);
    };
    EXPECT_EQ(stamp_of(".."), stamp_of(".")) << listed.text;
    EXPECT_BYTES_EQ(data, mtools_read(disk, 2048, "GAMES/GAME.PRG", dir));
    EXPECT_BYTES_EQ((Bytes{'h', 'i'}), mtools_read(disk, 2048, "GAMES/README.TXT", dir));
    const CliRun ls = run_cli_in_process(drives, {"atari", "ls", disk, "1:/GAMES"});
    EXPECT_NE(ls.out.find("GAME    .PRG  5000"), std::string::npos) << ls.out;

    // The partition into an image: the span, then the bytes, swapped on request.
    run = run_cli_in_process(drives, {"atari", "image", disk, "1", dir.file("part.img"), "--swap"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("Sectors from start: 2048\nSector count: 65536\n"), std::string::npos) << run.out;
    const Bytes all = read_file(disk);
    Bytes expected(all.begin() + 2048 * 512, all.begin() + (2048 + 65536) * 512);
    for (std::size_t i = 0; i + 1 < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
    EXPECT_TRUE(expected == read_file(dir.file("part.img")));
}

TEST(CliAtariPut, AddsWholeFolderTreesWithMinusR) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, mkfs.fat or mtools missing";
    TempDir dir;
    const std::string disk = dir.file("dos.img");
    make_blank_disk(disk, 70000);
    // A volume over the whole image, with no table, reached as row 1.
    ASSERT_EQ(make_fat16(disk, 0, 70000, "-F 16 -s 2"), 0);
    const std::string baseline = fsck_findings(disk, 0, 70000, dir);
    // Files of several clusters (runs of clusters in one transfer), empty
    // and one-byte files, folders three deep and an empty one.
    const std::string tree = dir.file("tree");
    run("mkdir -p '" + tree + "/sub/deeper' '" + tree + "/empty' '" + tree + "/other'");
    Bytes big(70000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 13 + i / 251);
    write_file(tree + "/sub/big.bin", big);
    write_file(tree + "/sub/deeper/one.txt", Bytes{'1'});
    write_file(tree + "/sub/deeper/zero.dat", Bytes{});
    write_file(tree + "/top.txt", Bytes{'t', 'o', 'p'});
    write_file(tree + "/other/more.bin", Bytes(3000, 0x5A));
    FakeDrives drives;

    CliRun run = run_cli_in_process(drives, {"atari", "put", disk, "1:/", tree, "-r"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Five files (big.bin, one.txt, zero.dat, top.txt, more.bin) and five folders (tree, sub,
    // deeper, empty, other).
    EXPECT_NE(run.out.find("5 files added, 5 folders made.\nUsed: "), std::string::npos) << run.out;
    EXPECT_EQ(fsck_findings(disk, 0, 70000, dir), baseline);
    EXPECT_BYTES_EQ(big, mtools_read(disk, 0, "TREE/SUB/BIG.BIN", dir));
    EXPECT_BYTES_EQ((Bytes{'1'}), mtools_read(disk, 0, "TREE/SUB/DEEPER/ONE.TXT", dir));
    EXPECT_BYTES_EQ(Bytes{}, mtools_read(disk, 0, "TREE/SUB/DEEPER/ZERO.DAT", dir));
    EXPECT_BYTES_EQ(Bytes(3000, 0x5A), mtools_read(disk, 0, "TREE/OTHER/MORE.BIN", dir));
    const CliRun ls = run_cli_in_process(drives, {"atari", "ls", disk, "1:/TREE", "-r"});
    // The empty folder is made and listed even though it holds no files.
    EXPECT_NE(ls.out.find("EMPTY/"), std::string::npos) << ls.out;

    // Again into the folders that now exist: every file is refused as a
    // name in use, nothing else changes.
    const Bytes before = read_file(disk);
    // The existing folders are reused, so none are made. Every file is refused, the status is 1,
    // and the image bytes match the copy taken before.
    run = run_cli_in_process(drives, {"atari", "put", disk, "1:/", tree, "-r"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("0 files added, 0 folders made."), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("Name already in Dir.: Name exists!"), std::string::npos) << run.err;
    EXPECT_TRUE(before == read_file(disk));
}

// A stop asked for before the folder is written makes nothing; the image
// stays as it was.
TEST(CliAtariMkdir, AskedStopMakesNoFolderAndEndsWith130) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, mkfs.fat or mtools missing";
    TempDir dir;
    const std::string disk = dir.file("dos.img");
    make_blank_disk(disk, 8192);
    ASSERT_EQ(make_fat16(disk, 0, 8192, "-s 1"), 0);
    const Bytes before = read_file(disk);
    FakeDrives drives;
    // The stop makes the command end with 130 and the message on stderr, with the image left byte
    // for byte as before.
    const CliRun run = run_cli_in_process(drives, {"atari", "mkdir", disk, "1:/NEW"}, "", 1);
    EXPECT_EQ(run.status, 130);
    EXPECT_EQ(run.err, "Stopped; no folder was made.\n");
    EXPECT_TRUE(before == read_file(disk));
}

TEST(CliAtariSeek, AskedStopEndsWith130) {
    TempDir dir;
    write_file(dir.file("big.img"), Bytes(5000 * 512, 0));
    FakeDrives drives;
    // A 5000-sector zeroed image is searched; asking to stop ends the command with 130.
    const CliRun run = run_cli_in_process(drives, {"atari", "seek", dir.file("big.img")}, "", 2);
    EXPECT_EQ(run.status, 130);
}

}  // namespace
}  // namespace retrodisk::testing
