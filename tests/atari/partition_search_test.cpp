// "Seek P": the candidate test, the chunked search against a search that
// reads one sector at a time, and real disks made by parted and mkfs.fat.
#include "atari/partition_search.h"

#include <gtest/gtest.h>

#include "platform/file_device.h"
#include "support/gemdos_disks.h"
#include "support/seek_reference.h"

namespace retrodisk {
namespace {

using namespace testing;

// The raw sector size in bytes; the helpers below turn sector numbers into byte offsets with it,
// and every SectorView in these tests reads in units of the same 512 bytes.
constexpr std::size_t S = 512;

// A boot sector that passes the candidate test: `f` 512-byte units per
// logical sector, `reserved` logical sectors, `total` logical sectors.
void put_boot(std::vector<std::uint8_t>& disk, std::uint64_t at, std::uint8_t f, std::uint16_t reserved,
              std::uint32_t total, std::uint8_t per_cluster = 2, bool fat_mark = true) {
    // b covers just the raw sector at `at`, so every offset written below lies inside that one
    // boot sector.
    const MutableBytes b(disk.data() + at * S, S);
    put_u8(b, 0x0B, 0);
    // Bytes per logical sector are little-endian at 0x0B: low byte 0, high byte f*2, so f=1 gives
    // 0x0200 = 512 and f=16 gives 0x2000 = 8192.
    put_u8(b, 0x0C, static_cast<std::uint8_t>(f * 2));
    // The remaining fields (cluster size, two FATs at 0x10, media byte 0xF8 at 0x15) are what
    // EachConditionCounts spoils one at a time.
    put_u8(b, 0x0D, per_cluster);
    put_le16(b, 0x0E, reserved);
    put_u8(b, 0x10, 2);
    put_u8(b, 0x15, 0xF8);
    // A total up to 0xFFFF goes in the 16-bit field at 0x13; a larger one, such as 70000, goes in
    // the 32-bit field at 0x20 and leaves 0x13 as it was, which is zero in the fresh vectors used
    // here.
    if (total <= 0xFFFF) put_le16(b, 0x13, static_cast<std::uint16_t>(total));
    else put_le32(b, 0x20, total);
    // The FAT mark is the first byte of the first FAT, `reserved` logical sectors after the boot
    // sector, which is reserved*f raw sectors: at=3, f=1, reserved=4 puts it in raw sector 7. With
    // fat_mark false that byte stays zero.
    if (fat_mark) disk[(at + std::uint64_t{reserved} * f) * S] = 0xF8;
}

// An extended root sector whose entry 0 describes the partition behind it.
void put_extended_root(std::vector<std::uint8_t>& disk, std::uint64_t at, const char* id = "GEM") {
    const MutableBytes b(disk.data() + at * S, S);
    for (int j = 0; j < 3; ++j) put_u8(b, 0x1C7 + j, static_cast<std::uint8_t>(id[j]));
    // Entry 0 gets the id at 0x1C7..0x1C9 and a big-endian start of 1, counted from this sector,
    // so the tests place this sector one raw sector before the boot sector it describes; the flag
    // byte at 0x1C6 is left alone.
    put_be32(b, 0x1CA, 1);
}

// Counts the progress steps and the polls, keeps every line reported through found(), and asks for
// a stop on the poll whose number equals stop_at.
class Recorder final : public SeekObserver {
public:
    void step() override { ++colons; }
    // polls is raised before the compare, so the first poll is 1; with stop_at left at 0 no test
    // that leaves it alone is asked to stop.
    bool stop_requested() override { return ++polls == stop_at; }
    void found(const FoundPartition&, const std::string& line) override { lines.push_back(line); }
    int colons = 0, polls = 0, stop_at = 0;
    std::vector<std::string> lines;
};

TEST(SeekCandidate, EachConditionCounts) {
    // One good boot sector (f=1, one reserved sector, 100 sectors) is the base; each case copies
    // it and changes a single byte.
    std::vector<std::uint8_t> disk(4 * S);
    put_boot(disk, 0, 1, 1, 100);
    const Bytes good(disk.data(), S);
    EXPECT_TRUE(is_boot_candidate(good));
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        bool candidate;
    };
    for (const Case c : {Case{"media byte", 0x15, 0xF0, false}, Case{"one FAT", 0x10, 1, false},
                         Case{"bytes per sector low byte", 0x0B, 1, false}, Case{"65536-byte sectors", 0x0C, 0x82, false},
                         Case{"32768-byte sectors, 1 per cluster", 0x0C, 0x80, true},
                         Case{"cluster of 64 units", 0x0D, 64, true}, Case{"cluster of 66 units", 0x0D, 66, false}}) {
        std::vector<std::uint8_t> copy(disk.begin(), disk.begin() + S);
        // This case is only a candidate with one logical sector per cluster, so the copy's 0x0D is
        // set to 1 before 0x0C is changed.
        if (std::string(c.what) == "32768-byte sectors, 1 per cluster") copy[0x0D] = 1;
        copy[c.offset] = c.value;
        EXPECT_EQ(is_boot_candidate(copy), c.candidate) << c.what;
    }
}

TEST(SeekPartitions, PartitionAtSector1IsListedAndItsSectorsSkipped) {
    std::vector<std::uint8_t> disk(400 * S);
    // Total 200 with f=1 covers raw sectors 1..200, so the boot sector at 50 lies inside it; the
    // line "1  0 MB" comes from 200*512 = 102400 bytes, under one MB.
    put_boot(disk, 1, 1, 1, 200);
    put_boot(disk, 50, 1, 1, 20);  // inside the first partition: never examined
    MemoryDevice device(disk);
    SectorView raw(device, 512);
    Recorder rec;
    const SeekResult r = seek_partitions(raw, 400, rec);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].part_start, 1u);
    EXPECT_EQ(r.rows[0].part_size, 200u);
    EXPECT_EQ(r.lines, std::vector<std::string>{"1  0 MB"});
    EXPECT_EQ(rec.lines, r.lines);
    EXPECT_EQ(rec.colons, 48);  // from the first ":" up to 49 in all
    EXPECT_FALSE(r.failure);
}

TEST(SeekPartitions, ChunkedSearchFindsWhatTheSectorBySectorSearchFinds) {
    // Boot sectors at and around chunk borders, one whose FAT is in the next
    // chunk, one whose FAT mark is missing, extended root sectors in the
    // chunk before, 8,192-byte logical sectors, a zero-sized one, a 32-bit total.
    const std::uint64_t count = 3 * SEEK_CHUNK_SECTORS + 777;
    std::vector<std::uint8_t> disk(count * S);
    put_boot(disk, 3, 1, 4, 100);
    put_extended_root(disk, SEEK_CHUNK_SECTORS - 1);
    put_boot(disk, SEEK_CHUNK_SECTORS, 1, 2, 1000);
    put_boot(disk, SEEK_CHUNK_SECTORS * 2 - 2, 1, 5, 30);  // FAT in the next chunk
    put_boot(disk, SEEK_CHUNK_SECTORS * 2 + 40, 1, 1, 30, 2, false);  // no FAT mark: passed over
    put_extended_root(disk, SEEK_CHUNK_SECTORS * 2 + 99, "BGM");
    put_boot(disk, SEEK_CHUNK_SECTORS * 2 + 100, 16, 1, 20);  // 8,192-byte sectors: 320 raw sectors
    put_extended_root(disk, SEEK_CHUNK_SECTORS * 2 + 499, "XGM");  // not "GEM"/"BGM": no " Ext"
    put_boot(disk, SEEK_CHUNK_SECTORS * 2 + 500, 1, 1, 0);  // 16-bit total 0, 32-bit total 0
    put_boot(disk, SEEK_CHUNK_SECTORS * 2 + 600, 1, 1, 70000);  // runs past the end
    MemoryDevice device(disk);
    SectorView raw(device, 512);
    Recorder rec;
    const SeekResult r = seek_partitions(raw, count, rec);
    const testing::SeekReference ref = testing::reference_search(disk, count);

    ASSERT_EQ(r.rows.size(), ref.rows.size());
    for (std::size_t k = 0; k < ref.rows.size(); ++k) {
        EXPECT_EQ(r.rows[k].part_start, ref.rows[k].part_start) << k;
        EXPECT_EQ(r.rows[k].part_size, ref.rows[k].part_size) << k;
        EXPECT_EQ(r.rows[k].in_chain, ref.rows[k].in_chain) << k;
    }
    EXPECT_EQ(rec.colons, ref.colons);
    // Seven boot sectors are placed and the one without a FAT mark is passed over, leaving six
    // rows. Rows 1 and 3 follow the GEM and BGM extended roots; row 4 (the zero-sized one) follows
    // the XGM root, so it is not in a chain.
    EXPECT_EQ(r.rows.size(), 6u);
    EXPECT_TRUE(r.rows[1].in_chain);
    EXPECT_TRUE(r.rows[3].in_chain);
    EXPECT_FALSE(r.rows[4].in_chain);
    // The line shows the raw start, 320 raw sectors = 163840 bytes rounds down to 0 MB, and " Ext"
    // comes from the BGM root one sector before it.
    EXPECT_EQ(r.lines[3], std::to_string(SEEK_CHUNK_SECTORS * 2 + 100) + "  0 MB Ext");
    // Polled once per chunk: four chunks, the last one partly skipped.
    EXPECT_LE(rec.polls, 4);
}

TEST(SeekPartitions, StopsAtThePollKeepingTheRowsFound) {
    std::vector<std::uint8_t> disk(3 * SEEK_CHUNK_SECTORS * S);
    put_boot(disk, 10, 1, 1, 100);
    put_boot(disk, SEEK_CHUNK_SECTORS + 10, 1, 1, 100);
    MemoryDevice device(disk);
    SectorView raw(device, 512);
    Recorder rec;
    // The first poll (polls=1) lets the first chunk be searched and the second poll stops, so the
    // row at 10 is kept and the one at SEEK_CHUNK_SECTORS+10 is never reached.
    rec.stop_at = 2;
    const SeekResult r = seek_partitions(raw, 3 * SEEK_CHUNK_SECTORS, rec);
    EXPECT_TRUE(r.stopped);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].part_start, 10u);
}

TEST(SeekPartitions, StopsAfterThe24thRowAndSaysSo) {
    std::vector<std::uint8_t> disk(30 * 10 * S);
    // Thirty 10-sector partitions start at 1, 11, ..., 291; the search stops after the 24th, whose
    // start is 1 + 10*23 = 231.
    for (int k = 0; k < 30; ++k) put_boot(disk, 1 + 10 * k, 1, 1, 10);
    MemoryDevice device(disk);
    SectorView raw(device, 512);
    Recorder rec;
    const SeekResult r = seek_partitions(raw, 300, rec);
    EXPECT_EQ(r.rows.size(), FOUND_PARTITIONS_MAX);
    EXPECT_TRUE(r.table_full);
    EXPECT_EQ(r.rows.back().part_start, 231u);
}

TEST(SeekPartitions, ReportsAReadErrorAndKeepsEarlierRows) {
    std::vector<std::uint8_t> disk(3 * SEEK_CHUNK_SECTORS * S);
    put_boot(disk, 10, 1, 1, 100);
    MemoryDevice device(disk);
    // Only raw sector SEEK_CHUNK_SECTORS+5 fails to read, inside the second chunk, so the row
    // found in the first chunk survives the reported failure.
    device.fail_reads_between(std::uint64_t{SEEK_CHUNK_SECTORS + 5} * S, std::uint64_t{SEEK_CHUNK_SECTORS + 6} * S);
    SectorView raw(device, 512);
    Recorder rec;
    const SeekResult r = seek_partitions(raw, 3 * SEEK_CHUNK_SECTORS, rec);
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->text, "Read failed.");
    EXPECT_EQ(r.rows.size(), 1u);
}

TEST(SeekPartitions, TheDeviceEndingBeforeTheCountEndsTheSearchQuietly) {
    std::vector<std::uint8_t> disk(100 * S);
    put_boot(disk, 90, 1, 1, 100);  // runs past the end of the data
    MemoryDevice device(disk);
    SectorView raw(device, 512);
    Recorder rec;
    // The count asks for 5000 sectors but the device holds 100; reaching its end is not a failure,
    // and the boot sector at 90 is still listed even though its 100 sectors run past the end.
    const SeekResult r = seek_partitions(raw, 5000, rec);
    EXPECT_FALSE(r.failure);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0].part_start, 90u);
}

TEST(SeekPartitions, FindsThePartitionsOfAPartedAtariDiskWithoutItsRootSector) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, mkfs.fat or mtools missing";
    TempDir dir;
    const std::string disk = dir.file("atari.img");
    make_blank_disk(disk, 131072);
    ASSERT_EQ(run("parted -s '" + disk + "' mklabel atari mkpart primary fat16 2048s 40959s mkpart primary fat16 "
                  "40960s 90111s >/dev/null 2>&1"),
              0);
    ASSERT_EQ(make_fat16(disk, 2048, 38912, "-A"), 0);
    ASSERT_EQ(make_fat16(disk, 40960, 49152, "-A -s 2", 4096), 0);
    // Zeroing sector 0 removes the root sector parted wrote, so only the boot sectors are left for
    // the search to find.
    run("dd if=/dev/zero of='" + disk + "' bs=512 count=1 conv=notrunc status=none");

    auto opened = open_device(disk, OpenMode::Read);
    ASSERT_TRUE(opened);
    SectorView raw(**opened, 512);
    SeekObserver quiet;
    const SeekResult r = seek_partitions(raw, 131072, quiet);
    ASSERT_EQ(r.rows.size(), 2u);
    EXPECT_EQ(r.rows[0].part_start, 2048u);
    EXPECT_EQ(r.rows[0].part_size, 38912u);
    EXPECT_EQ(r.rows[1].part_start, 40960u);
    EXPECT_EQ(r.rows[1].part_size, 49152u);
    // Sizes come back in 512-byte units; 38912*512 = 19922944 bytes is 19 MB and 49152*512 =
    // 25165824 bytes is 24 MB.
    EXPECT_EQ(r.lines, (std::vector<std::string>{"2048  19 MB", "40960  24 MB"}));
}

}  // namespace
}  // namespace retrodisk
