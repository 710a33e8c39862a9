// The drive-size estimate from an Atari root sector and its chains.
#include "atari/drive_size.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <fstream>

#include "platform/file_device.h"
#include "support/fixtures.h"

namespace retrodisk {
namespace {

using testing::TempDir;

// --- Atari partition chains made by parted -----------------------------------

struct PartedPartition {
    // Sector numbers as parted prints them; end is inclusive, hence the +1 in
    // expected_from_parted.
    std::uint32_t start, end;
};

// The partitions parted reads back, in sectors, extended containers left out.
std::vector<PartedPartition> parted_partitions(const std::string& image, const TempDir& dir) {
    // parted's -m output in sector units is written to a file and then read back line by line.
    const std::string listing = dir.file("parted.txt");
    EXPECT_EQ(0, testing::run("parted -m -s '" + image + "' unit s print > '" + listing + "' 2>/dev/null"));
    std::vector<PartedPartition> parts;
    std::ifstream in(listing);
    for (std::string line; std::getline(in, line);) {
        unsigned number = 0, start = 0, end = 0;
        // Lines whose first field is not a positive number (parted's header lines) are skipped.
        if (std::sscanf(line.c_str(), "%u:%us:%us:", &number, &start, &end) == 3 && number > 0)
            parts.push_back({start, end});
    }
    return parts;
}

// Takes the partition with the greatest start, not the one listed last, and returns the sector
// just past its end; an empty list gives 1.
std::uint32_t expected_from_parted(const std::vector<PartedPartition>& parts) {
    PartedPartition last{0, 0};
    for (const auto& p : parts)
        if (p.start > last.start) last = p;
    return last.end + 1;
}

struct PartedLayout {
    const char* name;
    std::vector<std::string> mkparts;  // arguments of "parted mkpart"
    // Each offset is where the three-letter id of a root entry should begin: 454 + 12k + 1 gives
    // 455, 467 and 479, and the further entries at 0x156 give 0x157 and 0x163.
    std::vector<std::pair<std::size_t, const char*>> root_ids;  // what parted writes into sector 0
    // How many partitions parted must list back, used to check the image before its size is
    // estimated.
    std::size_t partitions;
};

// Each layout is written by parted onto a 128 MiB image, so the estimate is checked against
// partitions parted itself reads back.
TEST(AtariChainSize, FindsTheEndOfTheLastPartitionThatPartedMade) {
    if (!testing::have_tool("parted")) GTEST_SKIP() << "parted not installed";
    const PartedLayout layouts[] = {
        {"root entries only", {"primary fat16 1MiB 10MiB", "primary fat16 10MiB 60MiB"},
         {{455, "GEM"}, {467, "BGM"}}, 2},
        {"extended chain",
         {"primary fat16 1MiB 10MiB", "primary fat16 10MiB 50MiB", "extended 50MiB 127MiB",
          "logical fat16 51MiB 60MiB", "logical fat16 66MiB 75MiB", "logical fat16 81MiB 90MiB",
          "logical fat16 96MiB 105MiB", "logical fat16 111MiB 126MiB"},
         {{455, "GEM"}, {467, "BGM"}, {479, "XGM"}}, 7},
        {"six primaries, the last two in the further entries at 0x156",
         {"primary fat16 1MiB 10MiB", "primary fat16 10MiB 20MiB", "primary fat16 20MiB 30MiB",
          "primary fat16 30MiB 40MiB", "primary fat16 40MiB 50MiB", "primary fat16 50MiB 60MiB"},
         {{455, "GEM"}, {0x157, "GEM"}, {0x163, "GEM"}}, 6},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        TempDir dir;
        const std::string image = dir.file("atari.img");
        std::string parted = "parted -s '" + image + "' mklabel atari";
        for (const auto& part : layout.mkparts) parted += " mkpart " + part;
        // truncate creates the image first, since parted needs an existing file to write its label
        // on.
        ASSERT_EQ(0, testing::run("truncate -s 128M '" + image + "' && " + parted + " >/dev/null 2>&1"));

        auto device = open_device(image, OpenMode::Read);
        ASSERT_TRUE(device.ok()) << device.error().describe();
        std::array<std::uint8_t, 512> root{};
        ASSERT_TRUE(read_exact(**device, 0, root).ok());
        for (const auto& [offset, id] : layout.root_ids)
            ASSERT_TRUE(has_text(root, offset, id)) << id << " at " << offset;
        const auto parts = parted_partitions(image, dir);
        ASSERT_EQ(layout.partitions, parts.size());

        // The estimate has to equal the sector just past the end of the partition that starts
        // last.
        EXPECT_EQ(expected_from_parted(parts), atari_chain_size(**device));
    }
}

// --- Crafted chains ----------------------------------------------------------

constexpr std::size_t SECTOR = 512;

// Writes 12-byte entry k at offset 454 + 12k of the given sector: a flag byte, the three-character
// id, then start and size as big-endian 32-bit values.
void put_entry(MemoryDevice& disk, std::uint32_t sector, int k, const char* id, std::uint32_t start,
               std::uint32_t size, std::uint8_t flag = 1) {
    const MutableBytes s(disk.data().data() + sector * SECTOR, SECTOR);
    const std::size_t at = 454 + 12 * static_cast<std::size_t>(k);
    put_u8(s, at, flag);
    for (int i = 0; i < 3; ++i) put_u8(s, at + 1 + static_cast<std::size_t>(i), static_cast<std::uint8_t>(id[i]));
    put_be32(s, at + 4, start);
    put_be32(s, at + 8, size);
}

// Entry k of the eight further entries of the root sector, at 0x156.
void put_further_entry(MemoryDevice& disk, int k, const char* id, std::uint32_t start, std::uint32_t size) {
    // Same 12-byte layout, but starting at 0x156, always in sector 0 and always with flag 1.
    const MutableBytes s(disk.data().data(), SECTOR);
    const std::size_t at = 0x156 + 12 * static_cast<std::size_t>(k);
    put_u8(s, at, 1);
    for (int i = 0; i < 3; ++i) put_u8(s, at + 1 + static_cast<std::size_t>(i), static_cast<std::uint8_t>(id[i]));
    put_be32(s, at + 4, start);
    put_be32(s, at + 8, size);
}

struct CraftedCase {
    const char* name;
    std::function<void(MemoryDevice&)> build;
    std::uint32_t expected;
};

// Each case builds sector 0 and any chain sectors on a fresh 256-sector device, then compares the
// estimate with a hand-computed end sector.
TEST(AtariChainSize, CraftedRootSectorsAndChains) {
    const CraftedCase cases[] = {
        {"empty sector", [](MemoryDevice&) {}, 0},
        {"unreadable sector 0", [](MemoryDevice& d) {
             put_entry(d, 0, 0, "GEM", 10, 20);
             d.fail_reads_between(0, SECTOR);
         }, 0},
        {"greatest start wins, not the last entry", [](MemoryDevice& d) {
             // 50 + 5 = 55 beats 10 + 1,000 because the estimate follows the greatest start, not
             // the largest end.
             put_entry(d, 0, 0, "GEM", 50, 5);
             put_entry(d, 0, 1, "BGM", 10, 1000);
         }, 55},
        {"flag byte not looked at", [](MemoryDevice& d) { put_entry(d, 0, 2, "GEM", 7, 3, 0); }, 10},
        {"other ids are no partitions", [](MemoryDevice& d) {
             put_entry(d, 0, 0, "GEM", 5, 5);
             put_entry(d, 0, 3, "RAW", 90, 10);
         }, 10},
        {"chain entries count from their own sector", [](MemoryDevice& d) {
             // The root's XGM points to sector 100. Its GEM at 2 is counted from sector 100,
             // giving 102 to 110. The XGM at 20 leads to sector 120, where the BGM at 2 gives 122
             // + 30 = 152.
             put_entry(d, 0, 0, "XGM", 100, 0);
             put_entry(d, 100, 0, "GEM", 2, 8);
             put_entry(d, 100, 1, "XGM", 20, 0);
             put_entry(d, 120, 0, "BGM", 2, 30);
         }, 152},
        {"a chain sector without a partition ends the chain", [](MemoryDevice& d) {
             // Sector 100 holds only RAW, so the walk stops there and the GEM in sector 120 is
             // never reached; only the root's GEM at 3 + 4 = 7 counts.
             put_entry(d, 0, 0, "XGM", 100, 0);
             put_entry(d, 100, 0, "RAW", 2, 8);
             put_entry(d, 100, 1, "XGM", 20, 0);
             put_entry(d, 120, 0, "GEM", 2, 30);
             put_entry(d, 0, 1, "GEM", 3, 4);
         }, 7},
        {"a chain pointing past the end stops", [](MemoryDevice& d) {
             // Sector 1,000,000 lies far beyond the 256-sector device, so only 5 + 10 = 15 counts.
             put_entry(d, 0, 0, "GEM", 5, 10);
             put_entry(d, 0, 1, "XGM", 1000000, 0);
         }, 15},
        {"a chain looping onto itself stops after 25 partitions", [](MemoryDevice& d) {
             // The XGM at 0 leads back to sector 100 itself; the GEM at 101 with 7 sectors gives
             // 108.
             put_entry(d, 0, 0, "XGM", 100, 0);
             put_entry(d, 100, 0, "GEM", 1, 7);
             put_entry(d, 100, 1, "XGM", 0, 0);
         }, 108},
        {"further entries count where the first names a partition", [](MemoryDevice& d) {
             // Further entry 0 names a partition, so the further entries count: RAW is passed
             // over, and BGM at 100 + 20 = 120 wins over GEM 60 + 10 and the root's 5 + 5.
             put_entry(d, 0, 0, "GEM", 5, 5);
             put_further_entry(d, 0, "GEM", 60, 10);
             put_further_entry(d, 1, "RAW", 200, 10);
             put_further_entry(d, 7, "BGM", 100, 20);
         }, 120},
        {"further entries without a first one are boot code", [](MemoryDevice& d) {
             // Further entry 0 is empty, so entry 1's bytes are not read as a partition.
             put_entry(d, 0, 0, "GEM", 5, 5);
             put_further_entry(d, 1, "GEM", 100, 20);
         }, 10},
        {"only the first 25 partitions count", [](MemoryDevice& d) {
             // The root's GEM is partition 1, and chain sector 100 + k adds one at 110 + k with k
             // + 1 sectors. The 25th is therefore k = 23: 133 + 24 = 157.
             put_entry(d, 0, 0, "GEM", 1, 1);
             put_entry(d, 0, 1, "XGM", 100, 0);
             for (std::uint32_t k = 0; k < 30; ++k) {
                 put_entry(d, 100 + k, 0, "GEM", 10, k + 1);
                 put_entry(d, 100 + k, 1, "XGM", k + 1, 0);
             }
         }, (10 + 100 + 23) + 24},
    };
    for (const auto& c : cases) {
        // A fresh device per case, so no entry written by one case is seen by the next.
        MemoryDevice disk(256 * SECTOR);
        c.build(disk);
        EXPECT_EQ(c.expected, atari_chain_size(disk)) << c.name;
    }
}

}  // namespace
}  // namespace retrodisk
