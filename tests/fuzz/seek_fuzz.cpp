// "Seek P": the search of a whole disk for FAT16 boot sectors, over a disk
// of a few MiB with fuzzed sectors scattered across the chunk borders, and
// over sparse disks that claim far more sectors than they hold (up to 2^40),
// where the stop poll ends the search after 8 chunks as a right click would.
//
// Input: a control byte (bit 0: sparse), 2 bytes for the sectors held
// (1 to 8,192), 5 bytes for the sectors claimed past them (sparse only),
// then pieces: 2 bytes of sector number (modulo the sectors held), 2 bytes
// of byte offset in the disk from there (modulo 1,024), 2 bytes of length,
// and that many bytes.
//
// Invariants: at most 24 rows; each row starts inside the searched sectors,
// after the row before and behind its span; the rows, lines and colons are
// those of the search that reads one sector at a time (the rows found
// before a stop are the first of them).
// Needs: atari/partition_search.h
#include <algorithm>
#include <cstring>

#include "atari/partition_search.h"
#include "fuzz/fuzz_support.h"
#include "support/seek_reference.h"

using namespace retrodisk;
using namespace retrodisk::fuzz;

namespace {

constexpr std::size_t S = 512;
constexpr std::uint32_t MOST_HELD = 8192;  // 4 MiB
constexpr int MOST_POLLS = 8;              // a sparse search reads at most 8 MiB

// A boot sector that passes the candidate test, as a piece at sector `at`,
// with its FAT mark as a second piece.
Seed boot_pieces(std::uint16_t at, std::uint8_t f, std::uint16_t reserved, std::uint32_t total) {
    Seed b(0x24, 0);
    b[0x0C] = static_cast<std::uint8_t>(f * 2);
    b[0x0D] = f >= 32 ? 1 : 2;
    b[0x0E] = static_cast<std::uint8_t>(reserved);
    b[0x0F] = static_cast<std::uint8_t>(reserved >> 8);
    b[0x10] = 2;
    b[0x15] = 0xF8;
    if (total <= 0xFFFF) {
        b[0x13] = static_cast<std::uint8_t>(total);
        b[0x14] = static_cast<std::uint8_t>(total >> 8);
    } else {
        for (int i = 0; i < 4; ++i) b[0x20 + i] = static_cast<std::uint8_t>(total >> (8 * i));
    }
    const auto fat = static_cast<std::uint16_t>(at + reserved * f);
    return joined({le_bytes(at, 2), le_bytes(0, 2), le_bytes(b.size(), 2), b,  //
                   le_bytes(fat, 2), le_bytes(0, 2), le_bytes(1, 2), Seed{0xF8}});
}

Seed extended_root_piece(std::uint16_t at, const char* id) {
    const Seed text(id, id + 3);
    return joined({le_bytes(at, 2), le_bytes(0x1C7, 2), le_bytes(3, 2), text});
}

SeedList seeds() {
    const Seed disk4m = le_bytes(MOST_HELD - 1, 2);  // held: 1 + this
    return {
        // Partitions at and around the 1 MiB chunk borders, in chains, one too big for the disk.
        joined({Seed{0}, disk4m, boot_pieces(3, 1, 4, 100), extended_root_piece(2047, "GEM"),
                boot_pieces(2048, 1, 2, 1000), boot_pieces(4094, 1, 5, 30), extended_root_piece(4195, "BGM"),
                boot_pieces(4196, 16, 1, 20), boot_pieces(4600, 1, 1, 0), boot_pieces(4700, 1, 1, 70000)}),
        // 25 small partitions: the table fills up.
        [] {
            Seed s = joined({Seed{0}, le_bytes(200, 2)});
            for (std::uint16_t k = 0; k < 25; ++k) s = joined({s, boot_pieces(static_cast<std::uint16_t>(k * 4), 1, 1, 4)});
            return s;
        }(),
        // Sparse: a 2 TiB drive with one partition near the start, and one claiming 2^32 sectors.
        joined({Seed{1}, le_bytes(64, 2), le_bytes(std::uint64_t{1} << 32, 5), boot_pieces(1, 1, 1, 40)}),
        joined({Seed{1}, le_bytes(64, 2), le_bytes(std::uint64_t{1} << 36, 5), boot_pieces(0, 64, 1, 0x04000000)}),
    };
}

class Poll final : public SeekObserver {
public:
    explicit Poll(int stop_after) : stop_after_(stop_after) {}
    void step() override { ++colons; }
    bool stop_requested() override { return stop_after_ > 0 && ++polls > stop_after_; }
    void found(const FoundPartition&, const std::string& line) override { lines.push_back(line); }
    int colons = 0;
    int polls = 0;
    std::vector<std::string> lines;

private:
    int stop_after_;
};

}  // namespace

RETRODISK_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const bool sparse = (in.u8() & 1) != 0;
    const std::uint64_t held = 1 + in.u16() % MOST_HELD;
    const std::uint64_t extra = sparse ? in.u64(5) : 0;
    std::vector<std::uint8_t> disk(held * S, 0);
    while (in.left() > 0) {
        const std::uint64_t at = (in.u16() % held) * S + in.u16() % 1024;
        const std::size_t length = in.u16();
        for (std::size_t k = 0; k < length && in.left() > 0; ++k) {
            const std::uint8_t byte = in.u8();
            if (at + k < disk.size()) disk[at + k] = byte;
        }
    }
    const std::uint64_t count = held + extra;
    SparseDevice device(std::move(disk), count * S);
    SectorView raw(device, 512);
    // A sparse search past the data would run for hours: it is stopped as a right click stops it.
    Poll poll(sparse ? MOST_POLLS : 0);
    const SeekResult r = seek_partitions(raw, count, poll);

    FUZZ_CHECK(!r.failure);
    FUZZ_CHECK(r.rows.size() <= FOUND_PARTITIONS_MAX);
    FUZZ_CHECK(r.rows.size() == r.lines.size());
    FUZZ_CHECK(poll.lines == r.lines);
    FUZZ_CHECK(r.searched <= count);
    std::uint64_t next = 0;
    for (std::size_t k = 0; k < r.rows.size(); ++k) {
        const FoundPartition& row = r.rows[k];
        FUZZ_CHECK(row.part_start >= next && row.part_start < count);
        FUZZ_CHECK(r.lines[k] == found_partition_line(row));
        next = std::uint64_t{row.part_start} + std::max<std::uint32_t>(row.part_size, 1);
    }

    const testing::SeekReference ref = testing::reference_search(device.data(), count);
    const bool whole = !r.stopped && !r.table_full;
    FUZZ_CHECK(whole ? r.rows.size() == ref.rows.size() : r.rows.size() <= ref.rows.size());
    if (r.table_full) FUZZ_CHECK(r.rows.size() == FOUND_PARTITIONS_MAX && ref.rows.size() >= FOUND_PARTITIONS_MAX);
    for (std::size_t k = 0; k < r.rows.size(); ++k) {
        FUZZ_CHECK(r.rows[k].part_start == ref.rows[k].part_start);
        FUZZ_CHECK(r.rows[k].part_size == ref.rows[k].part_size);
        FUZZ_CHECK(r.rows[k].in_chain == ref.rows[k].in_chain);
    }
    if (whole) FUZZ_CHECK(poll.colons == ref.colons);
    return 0;
}
