// retrodisk atari seek, write-pt, restore-pt, image on disks made by
// parted and mkfs.fat, checked by mtools.
#include <gtest/gtest.h>

#include "support/cli_fake_drives.h"
#include "support/gemdos_disks.h"

namespace retrodisk::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes sector0_of(const std::string& path) {
    Bytes all = read_file(path);
    return Bytes(all.begin(), all.begin() + 512);
}

// An Atari disk of two FAT16 partitions, a file in each, sector 0 wiped.
struct WipedAtariDisk {
    TempDir dir;
    std::string path = dir.file("atari.img");
    Bytes original_sector0;

    WipedAtariDisk() {
        make_blank_disk(path, 131072);
        run("parted -s '" + path + "' mklabel atari mkpart primary fat16 2048s 40959s mkpart primary fat16 "
            "40960s 90111s >/dev/null 2>&1");
        make_fat16(path, 2048, 38912, "-A");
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
    EXPECT_BYTES_EQ(wiped, read_file(disk.dir.file("old.pt")));

    const Bytes table = sector0_of(disk.path);
    const Bytes expected_entries{1, 'G', 'E', 'M', 0, 0, 0x08, 0, 0, 0, 0x98, 0,
                                 1, 'G', 'E', 'M', 0, 0, 0xA0, 0, 0, 0, 0xC0, 0};
    EXPECT_BYTES_EQ(expected_entries, Bytes(table.begin() + 0x1C6, table.begin() + 0x1C6 + 24));
    // The files are where the new table says.
    EXPECT_BYTES_EQ((Bytes{'o', 'n', 'e'}), mtools_read(disk.path, 2048, "ONE.TXT", disk.dir));
    EXPECT_BYTES_EQ((Bytes{'o', 'n', 'e'}), mtools_read(disk.path, 40960, "TWO.TXT", disk.dir));

    // The original table, saved before the wipe, comes back byte for byte.
    write_file(disk.dir.file("orig.pt"), disk.original_sector0);
    const CliRun restored = run_cli_in_process(drives, {"atari", "restore-pt", disk.path, disk.dir.file("orig.pt")});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_BYTES_EQ(disk.original_sector0, sector0_of(disk.path));
}

TEST(CliAtariWritePt, NothingFoundWritesOnlyTheBackup) {
    TempDir dir;
    write_file(dir.file("blank.img"), Bytes(200 * 512, 0x33));
    FakeDrives drives;
    const CliRun run = run_cli_in_process(drives, {"atari", "write-pt", dir.file("blank.img"), dir.file("b.pt")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Write PT: No partition found"), std::string::npos) << run.err;
    EXPECT_EQ(read_file(dir.file("b.pt")), Bytes(512, 0x33));
    EXPECT_EQ(read_file(dir.file("blank.img")), Bytes(200 * 512, 0x33));
}

TEST(CliAtariRestorePt, RefusesAShortFileAndAMissingOne) {
    TempDir dir;
    write_file(dir.file("d.img"), Bytes(20 * 512, 0x44));
    write_file(dir.file("short.pt"), Bytes(100, 1));
    FakeDrives drives;
    const CliRun short_run = run_cli_in_process(drives, {"atari", "restore-pt", dir.file("d.img"), dir.file("short.pt")});
    EXPECT_EQ(short_run.status, 1);
    const CliRun missing = run_cli_in_process(drives, {"atari", "restore-pt", dir.file("d.img"), dir.file("none.pt")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("Error: File open failed."), std::string::npos) << missing.err;
    EXPECT_EQ(read_file(dir.file("d.img")), Bytes(20 * 512, 0x44));
}

TEST(CliAtariSeek, AskedStopEndsWith130) {
    TempDir dir;
    write_file(dir.file("big.img"), Bytes(5000 * 512, 0));
    FakeDrives drives;
    const CliRun run = run_cli_in_process(drives, {"atari", "seek", dir.file("big.img")}, "", 2);
    EXPECT_EQ(run.status, 130);
}

}  // namespace
}  // namespace retrodisk::testing
