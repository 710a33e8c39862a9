// "Write PT", "PT from file" and the copy of a partition into an image file.
#include "atari/partition_table_write.h"

#include <gtest/gtest.h>

#include "atari/partition_image.h"
#include "platform/file_device.h"
#include "support/gemdos_disks.h"

namespace retrodisk {
namespace {

using namespace testing;

// The raw sector size; it also sizes the backup file and the table file the tests expect.
constexpr std::size_t S = 512;

Sector0 patterned_root() {
    Sector0 s{};
    // Each byte is i*7+3 (mod 256), so a byte that fill_root_entries changes by mistake does not
    // look the same as the untouched pattern.
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return s;
}

// Builds one 12-byte root entry as the tests expect it: a flag byte, a 3-byte id, then the start
// and size as big-endian 32-bit values at offsets 4 and 8.
std::vector<std::uint8_t> entry_bytes(std::uint8_t flag, const char* id, std::uint32_t start, std::uint32_t size) {
    std::vector<std::uint8_t> e(12);
    e[0] = flag;
    for (int j = 0; j < 3; ++j) e[1 + j] = static_cast<std::uint8_t>(id[j]);
    put_be32(e, 4, start);
    put_be32(e, 8, size);
    return e;
}

std::vector<std::uint8_t> entry_of(const Sector0& s, int k) {
    // Entry k starts at 0x1C6 + 12*k; the four entries end at 0x1F5, which is why the checks below
    // compare the bytes from 0x1F6 onward.
    return {s.begin() + 0x1C6 + 12 * k, s.begin() + 0x1C6 + 12 * k + 12};
}

TEST(FillRootEntries, TwoRowsFillEntries0And1AndLeaveTheRest) {
    Sector0 s = patterned_root();
    const Sector0 before = s;
    const std::vector<FoundPartition> rows{{2048, 38912, false}, {40960, 49152, false}};
    // Each row becomes a GEM entry with flag 1, the count of filled entries is returned, and
    // entries 2 and 3 keep their old bytes.
    EXPECT_EQ(fill_root_entries(s, rows), 2);
    EXPECT_BYTES_EQ(entry_bytes(1, "GEM", 2048, 38912), entry_of(s, 0));
    EXPECT_BYTES_EQ(entry_bytes(1, "GEM", 40960, 49152), entry_of(s, 1));
    EXPECT_BYTES_EQ(entry_of(before, 2), entry_of(s, 2));
    EXPECT_BYTES_EQ(entry_of(before, 3), entry_of(s, 3));
    // Outside the entries nothing moves.
    EXPECT_TRUE(std::equal(s.begin(), s.begin() + 0x1C6, before.begin()));
    EXPECT_TRUE(std::equal(s.begin() + 0x1F6, s.end(), before.begin() + 0x1F6));
}

TEST(FillRootEntries, ARowInAChainWritesOneXgmEntryAndEndsTheFilling) {
    Sector0 s = patterned_root();
    const std::vector<FoundPartition> rows{{5000, 100, true}, {9000, 100, false}};
    EXPECT_EQ(fill_root_entries(s, rows), 1);
    // A row in a chain is written as XGM, starting one sector before the row's start (5000 becomes
    // 4999); after it the filling ends, so the row at 9000 is not written and entry 1 keeps its
    // pattern.
    EXPECT_BYTES_EQ(entry_bytes(1, "XGM", 4999, 100), entry_of(s, 0));
    EXPECT_BYTES_EQ(entry_of(patterned_root(), 1), entry_of(s, 1));
}

TEST(FillRootEntries, APartitionAtSector0EndsTheRowsAndFillsNothing) {
    Sector0 s = patterned_root();
    // A row starting at sector 0 ends the rows at once, so the later row is not written and the
    // sector stays byte for byte the same.
    const std::vector<FoundPartition> rows{{0, 100, false}, {9000, 100, false}};
    EXPECT_EQ(fill_root_entries(s, rows), 0);
    EXPECT_EQ(s, patterned_root());
}

TEST(WritePartitionTable, BacksUpTheStoredSectorThenWritesTheNewOne) {
    MemoryDevice device(std::vector<std::uint8_t>(64 * S, 0x5A));
    Sector0 memory = patterned_root();
    MemoryDevice backup;
    const std::vector<FoundPartition> rows{{10, 20, false}};
    auto out = write_partition_table(device, memory, rows, backup);
    ASSERT_TRUE(out) << out.error().describe();
    EXPECT_EQ(out->filled, 1);
    // The backup holds the sector 0 read from the device (all 0x5A), not the caller's patterned
    // copy, which gets the new entry and then goes to sector 0 whole.
    EXPECT_BYTES_EQ(std::vector<std::uint8_t>(S, 0x5A), backup.data());
    EXPECT_BYTES_EQ(entry_bytes(1, "GEM", 10, 20), entry_of(memory, 0));
    EXPECT_TRUE(std::equal(memory.begin(), memory.end(), device.data().begin()));
}

TEST(WritePartitionTable, NoRowWritesOnlyTheBackup) {
    MemoryDevice device(std::vector<std::uint8_t>(8 * S, 0x11));
    Sector0 memory = patterned_root();
    MemoryDevice backup;
    // With no rows the backup is still taken as one full sector, and the device is not written.
    auto out = write_partition_table(device, memory, {}, backup);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->filled, 0);
    EXPECT_EQ(backup.data().size(), S);
    EXPECT_BYTES_EQ(std::vector<std::uint8_t>(8 * S, 0x11), device.data());
}

TEST(WritePartitionTable, ABackupThatCannotBeWrittenChangesNothing) {
    MemoryDevice device(std::vector<std::uint8_t>(8 * S, 0x11));
    Sector0 memory = patterned_root();
    // A fixed-size 100-byte backup cannot hold a 512-byte sector, so the save fails before sector
    // 0 is written; the caller's copy also stays unchanged.
    MemoryDevice backup(std::size_t{100});
    backup.set_fixed_size(true);
    const std::vector<FoundPartition> rows{{10, 20, false}};
    auto out = write_partition_table(device, memory, rows, backup);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text, "Save file failed.");
    EXPECT_BYTES_EQ(std::vector<std::uint8_t>(8 * S, 0x11), device.data());
    EXPECT_EQ(memory, patterned_root());
}

TEST(WritePartitionTable, ADeviceThatRefusesTheWriteIsReported) {
    // A device of 100 fixed bytes cannot give a whole sector 0, so the operation fails on that
    // read, before any backup.
    MemoryDevice device(std::vector<std::uint8_t>(100, 0x11));  // shorter than a sector
    device.set_fixed_size(true);
    Sector0 memory = patterned_root();
    MemoryDevice backup;
    auto out = write_partition_table(device, memory, std::vector<FoundPartition>{{10, 20, false}}, backup);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error().text, "Read failed.");  // even the backup could not be taken
}

TEST(RecogniseTableSector, TheSignatureIsTestedBeforeTheMediaByte) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
        ContentKind kind;
        bool swapped;
    };
    const std::vector<Case> cases{
        {"empty", {}, CONTENT_UNKNOWN, false},
        {"GEM", {{0x1C7, 'G'}, {0x1C8, 'E'}, {0x1C9, 'M'}}, CONTENT_GEMDOS, false},
        {"XGM swapped", {{0x1C6, 'X'}, {0x1C9, 'G'}, {0x1C8, 'M'}}, CONTENT_GEMDOS, true},
        {"MBR over GEM", {{0x1C7, 'B'}, {0x1C8, 'G'}, {0x1C9, 'M'}, {0x1FE, 0x55}, {0x1FF, 0xAA}}, CONTENT_DOS_MBR,
         false},
        {"media byte", {{0x15, 0xF8}}, CONTENT_FAT16, false},
        {"media byte and GEM", {{0x15, 0xF8}, {0x1C7, 'G'}, {0x1C8, 'E'}, {0x1C9, 'M'}}, CONTENT_FAT16, false},
    };
    for (const Case& c : cases) {
        Sector0 s{};
        for (auto [at, v] : c.bytes) s[at] = v;
        const TableKind k = recognise_table_sector(s);
        EXPECT_EQ(k.content_kind, c.kind) << c.what;
        EXPECT_EQ(k.gemdos_swapped, c.swapped) << c.what;
    }
}

TEST(ReadTableFile, OnlyOneSectorIsATableFile) {
    // Lengths 300, 5000 and 1024 are all refused, and the error names the file and its length;
    // only a file of exactly one sector is accepted.
    for (std::size_t length : {std::size_t{300}, std::size_t{5000}, 2 * S}) {
        MemoryDevice file(std::vector<std::uint8_t>(length, 1));
        auto refused = read_table_file(file, "prog.prg");
        ASSERT_FALSE(refused) << length;
        EXPECT_EQ(refused.error().caption, "PT from file");
        EXPECT_EQ(refused.error().detail, "prog.prg: " + std::to_string(length) + " bytes");
    }
    std::vector<std::uint8_t> bytes(S);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
    MemoryDevice sector_file(bytes);
    auto got = read_table_file(sector_file, "pt.img");
    ASSERT_TRUE(got);
    // The accepted sector comes back byte for byte.
    EXPECT_TRUE(std::equal(got->begin(), got->end(), bytes.begin()));
}

TEST(PartitionImage, CopiesTheSpanSwappedWhenAsked) {
    std::vector<std::uint8_t> disk(1000 * S);
    for (std::size_t i = 0; i < disk.size(); ++i) disk[i] = static_cast<std::uint8_t>(i * 13 + i / 512);
    for (bool swap : {false, true}) {
        MemoryDevice device(disk), target;
        // Start 100 and size 700 take the device bytes from 100*S up to 800*S; with swap the
        // expected bytes are word-swapped the same way.
        const auto out = copy_partition_to_image(device, 100, 700, swap, target, quiet_observer());
        EXPECT_FALSE(out.failure);
        EXPECT_EQ(out.copied, 700u);
        std::vector<std::uint8_t> expected(disk.begin() + 100 * S, disk.begin() + 800 * S);
        if (swap) swap_words(expected);
        EXPECT_BYTES_EQ(expected, target.data());
    }
}

// A sector that cannot be read goes into the file as zeros, as "Read from
// sel'd" writes it; the copy goes on to the partition's end and says so.
TEST(PartitionImage, AnUnreadableSectorGoesIntoTheFileAsZerosAndIsReported) {
    MemoryDevice device(std::vector<std::uint8_t>(1000 * S, 7)), target;
    // Raw sector 450 is partition sector 450-100 = 350, so the zeros land at 350*S in the file
    // while the copy still counts all 700 sectors.
    device.fail_reads_between(450 * S, 451 * S);
    const auto out = copy_partition_to_image(device, 100, 700, false, target, quiet_observer());
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->text, "Read failed.");
    EXPECT_EQ(out.failure->detail, "1 sector could not be read and went into the file as zeros.");
    EXPECT_EQ(out.copied, 700u);
    EXPECT_EQ(out.unreadable, 1u);
    std::vector<std::uint8_t> expected(700 * S, 7);
    std::fill_n(expected.begin() + 350 * S, S, std::uint8_t{0});
    EXPECT_BYTES_EQ(expected, target.data());
}

TEST(PartitionImage, ADeviceThatEndsInsideThePartitionIsReported) {
    MemoryDevice device(std::vector<std::uint8_t>(600 * S, 7)), target;
    // The partition would run to sector 799 but the device has 600 sectors, so 600-100 = 500
    // sectors are copied and written, and sector 600 is named in the failure.
    const auto out = copy_partition_to_image(device, 100, 700, false, target, quiet_observer());
    ASSERT_TRUE(out.failure);
    EXPECT_EQ(out.failure->detail, "sector 600: the device ends before the partition does.");
    EXPECT_EQ(out.copied, 500u);
    EXPECT_EQ(target.data().size(), 500 * S);
}

TEST(PartitionImage, ASizeOf0WritesAnEmptyFile) {
    MemoryDevice device(std::vector<std::uint8_t>(10 * S, 7)), target;
    // A size of 0 copies nothing, is not a failure, and leaves an empty file.
    const auto out = copy_partition_to_image(device, 3, 0, false, target, quiet_observer());
    EXPECT_FALSE(out.failure);
    EXPECT_TRUE(target.data().empty());
}

}  // namespace
}  // namespace retrodisk
