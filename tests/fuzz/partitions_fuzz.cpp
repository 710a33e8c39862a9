// Partition listing: the Atari root sector with its "XGM" chains (plain and
// byte-swapped), the DOS master boot record with its extended boot records,
// and the lone FAT16 boot sector, over a disk that may claim far more
// sectors than it holds.
//
// Input: a control byte (bits 0-1: what the recognition found, bit 2: the
// disk stores swapped words), 5 bytes of claimed disk size, then the disk.
// Needs: atari/partition_table.h
#include "atari/partition_table.h"
#include "fuzz/fuzz_support.h"

using namespace retrodisk;
using namespace retrodisk::fuzz;

namespace {

void put_be32(Seed& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void put_le32(Seed& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

Seed atari_entry(Seed sector, std::size_t k, const char* id, std::uint32_t start, std::uint32_t size) {
    const std::size_t at = ATARI_ENTRY_OFFSET + k * ATARI_ENTRY_SIZE;
    sector[at] = 1;
    for (int i = 0; i < 3; ++i) sector[at + 1 + i] = static_cast<std::uint8_t>(id[i]);
    put_be32(sector, at + 4, start);
    put_be32(sector, at + 8, size);
    return sector;
}

Seed dos_entry(Seed sector, std::size_t k, std::uint8_t type, std::uint32_t start, std::uint32_t size) {
    const std::size_t at = DOS_ENTRY_OFFSET + k * DOS_ENTRY_SIZE;
    sector[at + DOS_ENTRY_TYPE] = type;
    put_le32(sector, at + DOS_ENTRY_START, start);
    put_le32(sector, at + DOS_ENTRY_SIZE_FIELD, size);
    sector[510] = 0x55;
    sector[511] = 0xAA;
    return sector;
}

Seed swapped(Seed s) {
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
    return s;
}

SeedList seeds() {
    const Seed blank(512, 0);
    // Atari: two partitions and an extended chain of two, the second linking back to the first (a loop).
    Seed root = atari_entry(atari_entry(atari_entry(blank, 0, "GEM", 2, 100), 1, "BGM", 102, 200), 2, "XGM", 4, 50);
    Seed ext1 = atari_entry(atari_entry(blank, 0, "GEM", 1, 20), 1, "XGM", 1, 30);
    Seed ext2 = atari_entry(atari_entry(blank, 0, "BGM", 1, 20), 1, "XGM", 0, 30);
    Seed atari = joined({root, blank, blank, blank, ext1, ext2});
    // DOS: a primary, an extended partition with two logical ones.
    Seed mbr = dos_entry(dos_entry(blank, 0, 0x06, 1, 10), 1, 0x05, 3, 40);
    Seed ebr1 = dos_entry(dos_entry(blank, 0, 0x06, 1, 10), 1, 0x05, 1, 20);
    Seed ebr2 = dos_entry(dos_entry(blank, 0, 0x0E, 1, 10), 1, 0x0F, 0, 20);
    Seed dos = joined({mbr, blank, blank, ebr1, ebr2});
    Seed fat = blank;
    fat[0x0B] = 0x00;
    fat[0x0C] = 0x02;
    fat[0x13] = 0x00;
    fat[0x14] = 0x10;
    fat[0x15] = 0xF8;
    return {
        joined({Seed{2}, le_bytes(0, 5), atari}),          // GemDos
        joined({Seed{6}, le_bytes(0, 5), swapped(atari)}), // GemDos SW
        joined({Seed{1}, le_bytes(0, 5), dos}),            // DOS mbr
        joined({Seed{3}, le_bytes(0, 5), fat}),            // FAT16
        joined({Seed{1}, le_bytes(std::uint64_t{1} << 41, 5), dos_entry(blank, 0, 0x05, 0xFFFFFFF0u, 0xFFFFFFFFu)}),
    };
}

}  // namespace

RETRODISK_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t control = in.u8();
    const std::uint64_t claimed = in.u64(5);
    SparseDevice disk(in.rest(), claimed);
    static const ContentKind kinds[] = {CONTENT_UNKNOWN, CONTENT_DOS_MBR, CONTENT_GEMDOS, CONTENT_FAT16};
    const ContentKind kind = kinds[control & 3];
    const bool swapped_words = (control & 4) != 0;

    Sector0 sector0{};
    (void)disk.read_at(0, sector0);
    const auto rows = list_partitions(disk, sector0, kind, swapped_words).rows;
    FUZZ_CHECK(rows.size() <= MAX_LISTED_PARTITIONS);
    for (const ListedPartition& row : rows) FUZZ_CHECK(!row.line.empty());
    return 0;
}
