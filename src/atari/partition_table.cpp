/*
 * Builds the GemDos browser's partition list and measures how far a disk's tables reach, starting
 * from sector 0 and the chain sectors it names. Two walks do the reading: walk_dos_mbr for DOS
 * master boot records and walk_atari_root for Atari root sectors. Each walk hands every partition
 * to a visitor that answers whether to go on. list_partitions turns those visits into rows through
 * Rows, which caps the shared vector at MAX_LISTED_PARTITIONS, while partitions_reach turns them
 * into a running end sector.
 */
#include "atari/partition_table.h"

#include <algorithm>
#include <set>

#include "atari/atari_texts.h"
#include "atari/atari_icd.h"
#include "disk/sector_access.h"

namespace retrodisk {
namespace {

namespace t = atari_texts;

constexpr std::uint8_t DOS16 = 0x04;
constexpr std::uint8_t EXTENDED_CHS = 0x05;
constexpr std::uint8_t BIGDOS = 0x06;
constexpr std::uint8_t BIGDOS_LBA = 0x0E;
constexpr std::uint8_t EXTENDED_LBA = 0x0F;

constexpr std::size_t BOOT_BYTES_PER_SECTOR = 0x0B;
constexpr std::size_t BOOT_BYTES_PER_SECTOR_HIGH = 0x0C;
constexpr std::size_t BOOT_TOTAL16 = 0x13;
constexpr std::size_t BOOT_TOTAL32 = 0x20;

bool is_bigdos(std::uint8_t type) { return type == BIGDOS || type == BIGDOS_LBA; }
bool is_extended(std::uint8_t type) { return type == EXTENDED_CHS || type == EXTENDED_LBA; }

struct DosEntry {
    std::uint8_t type;
    std::uint32_t start;
    std::uint32_t size;
};

// Entry k sits at 0x1BE + 16k, so entry 2 starts at byte 0x1DE; its type, start and size are read
// little-endian.
DosEntry dos_entry(Bytes sector, std::size_t k) {
    const std::size_t e = DOS_ENTRY_OFFSET + DOS_ENTRY_SIZE * k;
    return {u8(sector, e + DOS_ENTRY_TYPE), le32(sector, e + DOS_ENTRY_START), le32(sector, e + DOS_ENTRY_SIZE_FIELD)};
}

// Reads the chain sectors, each at most once: a sector seen before, or one
// that cannot be read, reads as nothing.
class ChainReader {
public:
    ChainReader(BlockDevice& device, bool swapped) : raw_(device, swapped) {}
    bool read(std::uint64_t sector, Sector0& into) {
        // The sector is marked seen before it is read, so a sector that failed also reads as
        // nothing next time; a link pointing back to an earlier record ends the chain here.
        if (!seen_.insert(sector).second) return false;
        if (!raw_.sectors().read(sector, 1, into)) return false;
        return true;
    }

private:
    RawSectors raw_;
    std::set<std::uint64_t> seen_;
};

class Rows {
public:
    explicit Rows(std::vector<ListedPartition>& rows) : rows_(rows) {}
    // All Rows built over one vector share this limit, so FAT16, Atari and DOS rows together never
    // pass MAX_LISTED_PARTITIONS; rows offered once it is full are dropped.
    bool full() const { return rows_.size() >= MAX_LISTED_PARTITIONS; }
    void add(std::uint64_t start, std::uint32_t size, const char* prefix) {
        // The line shows size / 2 KB: 65536 sectors read as 32768 KB.
        if (!full()) rows_.push_back({start, size, partition_line(prefix, size / 2)});
    }
    void add_line(std::uint64_t start, std::uint32_t size, std::string line) {
        if (!full()) rows_.push_back({start, size, std::move(line)});
    }

private:
    std::vector<ListedPartition>& rows_;
};

// One partition entry of a master boot record or of an extended boot
// record of its chain, with its start counted from sector 0.
struct DosPartition {
    std::uint8_t type = 0;
    std::uint64_t start = 0;
    std::uint32_t size = 0;
    bool logical = false;  // entry 0 of an extended boot record
};

// The one walk of a master boot record: its four entries in order, each
// extended one followed by its chain of extended boot records (whose link
// entries are not visited). `visit` answers whether the walk goes on.
void walk_dos_mbr(ChainReader& reader, const Sector0& mbr, const std::function<bool(const DosPartition&)>& visit) {
    for (std::size_t k = 0; k < PARTITION_ENTRIES; ++k) {
        const DosEntry e = dos_entry(mbr, k);
        // Every entry is visited, type 0 included; the visitors pick out the types they want.
        if (!visit({e.type, e.start, e.size, false})) return;
        if (!is_extended(e.type)) continue;
        Sector0 record{};
        std::uint64_t current = e.start;
        // A chain ends when a record was seen before or cannot be read, or when its entry 1 is not
        // of an extended type.
        while (reader.read(current, record)) {
            const DosEntry logical = dos_entry(record, 0);
            // The logical start is counted from the record that holds it: a record at 2048 whose
            // entry 0 says 63 gives start 2111.
            if (!visit({logical.type, current + logical.start, logical.size, true})) return;
            const DosEntry link = dos_entry(record, 1);
            if (!is_extended(link.type)) break;
            // The next record is counted from the start of the extended partition, not from the
            // current record.
            current = static_cast<std::uint64_t>(e.start) + link.start;
        }
    }
}

void dos_scan(BlockDevice& device, const Sector0& mbr, Rows& rows) {
    ChainReader reader(device, false);
    walk_dos_mbr(reader, mbr, [&](const DosPartition& p) {
        if (p.type == DOS16) rows.add(p.start, p.size, p.logical ? t::EXT_DOS16 : t::DOS16_PRIMARY);
        else if (is_bigdos(p.type)) rows.add(p.start, p.size, p.logical ? t::EXT_BIGDOS : t::BIGDOS_PRIMARY);
        // Returning false once the list is full stops the walk, so no further chain sectors are
        // read.
        return !rows.full();
    });
}

// The 512-byte sectors of a FAT volume whose boot sector is at sector 0.
std::uint64_t fat_volume_sectors(const Sector0& boot) {
    const std::uint16_t total16 = le16(boot, BOOT_TOTAL16);
    const std::uint32_t total = total16 != 0 ? total16 : le32(boot, BOOT_TOTAL32);
    const std::uint64_t bytes_per_sector = le16(boot, BOOT_BYTES_PER_SECTOR);
    // Total sectors times bytes per sector, in 512-byte sectors: 65535 sectors of 1024 bytes give
    // 131070.
    return static_cast<std::uint64_t>(total) * bytes_per_sector / PHYSICAL_SECTOR;
}

void fat16_at_zero(const Sector0& boot, Rows& rows) {
    const std::uint16_t total16 = le16(boot, BOOT_TOTAL16);
    const std::uint32_t total = total16 != 0 ? total16 : le32(boot, BOOT_TOTAL32);
    // Byte 0x0C halved gives the bytes per sector in units of 512. The KB figure is (total / 2) *
    // units, so 65535 sectors of 512 bytes show 32767 KB, while the row's size is 65535.
    const std::uint64_t units = u8(boot, BOOT_BYTES_PER_SECTOR_HIGH) / 2;
    const std::uint64_t kb = (total / 2) * units;
    // The row counts 512-byte sectors, as every other row does.
    const std::uint64_t sectors = fat_volume_sectors(boot);
    const std::uint32_t size = sectors > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(sectors);
    // A nonzero 16-bit total takes the DOS16 prefix; a volume needing the 32-bit total takes the
    // BigDOS one.
    rows.add_line(0, size, partition_line(total16 != 0 ? t::DOS16_PART : t::BIGDOS_PART, kb));
}

}  // namespace

AtariEntry atari_entry(Bytes sector, std::size_t k) {
    const std::size_t e = ATARI_ENTRY_OFFSET + ATARI_ENTRY_SIZE * k;
    AtariEntry entry;
    entry.flag = u8(sector, e + ATARI_ENTRY_FLAG);
    check_range(sector.size(), e + ATARI_ENTRY_ID, 3);
    entry.id.assign(reinterpret_cast<const char*>(sector.data() + e + ATARI_ENTRY_ID), 3);
    entry.start = be32(sector, e + ATARI_ENTRY_START);
    entry.size = be32(sector, e + ATARI_ENTRY_SIZE_FIELD);
    return entry;
}


std::string partition_line(const char* prefix, std::uint64_t kb) {
    return std::string(prefix) + std::to_string(kb) + t::KB;
}

void walk_atari_root(const Sector0& root, const ChainSectorReader& read_chain_sector,
                     const std::function<bool(const AtariPartition&)>& visit) {
    for (std::size_t k = 0; k < PARTITION_ENTRIES; ++k) {
        const AtariEntry e = atari_entry(root, k);
        if (is_atari_partition_id(e.id)) {
            if (!visit({e.start, e.size, false})) return;
        } else if (is_atari_chain_id(e.id)) {
            // Links in the chain count from the first extended root sector, while each partition
            // counts from the sector holding it.
            const std::uint64_t base = e.start;
            std::uint64_t current = base;
            Sector0 extended{};
            while (read_chain_sector(current, extended)) {
                const AtariEntry part = atari_entry(extended, 0);
                // An extended root sector whose entry 0 is no partition ends its chain before its
                // link is looked at.
                if (!is_atari_partition_id(part.id)) break;
                if (!visit({current + part.start, part.size, true})) return;
                const AtariEntry link = atari_entry(extended, 1);
                if (!is_atari_chain_id(link.id)) break;
                current = base + link.start;
            }
        }
    }
    // A root sector with more than four partitions holds the rest in its
    // further entries.
    for (const IcdPartition& p : icd_partitions(root))
        if (!visit({p.start, p.size, false})) return;
}

void atari_scan(BlockDevice& device, const Sector0& sector0, bool gemdos_swapped,
                std::vector<ListedPartition>& out) {
    Rows rows(out);
    if (rows.full()) return;
    ChainReader reader(device, gemdos_swapped);
    walk_atari_root(
        sector0, [&](std::uint64_t sector, Sector0& into) { return reader.read(sector, into); },
        [&](const AtariPartition& p) {
            rows.add(p.start, p.size, p.extended ? t::EXTENDED : t::PRIMARY);
            return !rows.full();
        });
}

Sector0 working_sector0(const Sector0& as_read, ContentKind kind, bool gemdos_swapped) {
    Sector0 working = as_read;
    // A DOS master boot record is kept as read even on a swapped disk; every other kind is swapped
    // back.
    if (gemdos_swapped && kind != CONTENT_DOS_MBR) swap_words(working);
    return working;
}

PartitionListing list_partitions(BlockDevice& device, const Sector0& as_read, ContentKind kind, bool gemdos_swapped) {
    PartitionListing listing;
    listing.sector0 = working_sector0(as_read, kind, gemdos_swapped);
    // A DOS disk lists only its DOS partitions and returns before any Atari scan.
    if (kind == CONTENT_DOS_MBR) {
        Rows rows(listing.rows);
        dos_scan(device, listing.sector0, rows);
        return listing;
    }
    if (kind == CONTENT_FAT16) {
        Rows rows(listing.rows);
        // The FAT16 row is made from the sector as read, not the working copy, and comes first;
        // the Atari scan then appends to the same rows.
        fat16_at_zero(as_read, rows);
    }
    atari_scan(device, listing.sector0, gemdos_swapped, listing.rows);
    return listing;
}

std::optional<PartitionsReach> partitions_reach(BlockDevice& device, const Sector0& as_read, ContentKind kind,
                                                bool gemdos_swapped) {
    if (kind != CONTENT_DOS_MBR && kind != CONTENT_GEMDOS && kind != CONTENT_FAT16) return std::nullopt;
    const Sector0 sector0 = working_sector0(as_read, kind, gemdos_swapped);
    PartitionsReach reach;
    // end starts at 1, so a disk with no partitions still reaches past sector 0.
    reach.end = 1;  // sector 0 itself
    // end is the furthest start + size met: a partition at 2 of 1000 sectors makes it 1002 unless
    // something reaches further.
    auto reaches = [&reach](std::uint64_t start, std::uint64_t size) { reach.end = std::max(reach.end, start + size); };
    if (kind == CONTENT_DOS_MBR) {
        ChainReader reader(device, false);
        walk_dos_mbr(reader, sector0, [&](const DosPartition& p) {
            if (p.type == 0) return true;
            // A container holds nothing past its last logical partition:
            // its first record alone counts.
            if (is_extended(p.type)) {
                reaches(p.start, 1);
                return true;
            }
            ++reach.partitions;
            reaches(p.start, p.size);
            return true;
        });
        return reach;
    }
    if (kind == CONTENT_FAT16) {
        ++reach.partitions;
        reaches(0, fat_volume_sectors(as_read));
    }
    // This reader has its own seen set, so chain sectors are read afresh for the measure.
    ChainReader reader(device, gemdos_swapped);
    walk_atari_root(
        sector0,
        [&](std::uint64_t sector, Sector0& into) {
            // Every chain sector asked for counts towards the end, even one that then fails to
            // read or was seen before.
            reaches(sector, 1);
            return reader.read(sector, into);
        },
        [&](const AtariPartition& p) {
            ++reach.partitions;
            reaches(p.start, p.size);
            return true;
        });
    return reach;
}

}  // namespace retrodisk
