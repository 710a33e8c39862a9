// Partition tables of Atari and DOS hard disks, and the listing that the
// GemDos browser shows in its partition list.
//
// All sector numbers count raw 512-byte sectors of the Device from byte 0.
//
// Atari root sector (sector 0) and extended root sectors, big-endian:
//   0x1C6 + 12*k  partition entry k (k = 0..3)
//   entry + 0     1  flag (1 when written by "Write PT"; never examined)
//   entry + 1     3  identifier: "GEM"/"BGM" a partition, "XGM" an extended chain
//   entry + 4     4  start, in sectors
//   entry + 8     4  size, in sectors
// A root sector with more than four partitions may hold eight further
// entries of the same form at 0x156 (atari/atari_icd.h); they are listed
// after the four, as "Primary: " lines.
// In an extended root sector, entry 0 is one partition counted from that
// sector; entry 1, when "XGM", links to the next one, counted from the first
// extended root sector of the chain. A "GemDos SW" disk stores every word
// byte-swapped: those sectors are swapped back before any field is read.
//
// DOS master boot record and extended boot records, little-endian:
//   0x1BE + 16*k  partition entry k (k = 0..3)
//   entry + 4     1  type: 0x04 DOS16, 0x06/0x0E BigDOS, 0x05/0x0F extended
//   entry + 8     4  start, in sectors
//   entry + 12    4  size, in sectors
//   0x1FE         2  0x55 0xAA
// In an extended boot record, entry 0 is one logical partition counted from
// that record; entry 1, when of an extended type, links to the next record,
// counted from the start of the extended partition.
//
// FAT16 boot sector at sector 0: see fat_volume.h (bytes per sector at
// 0x0B, total sectors at 0x13 or 0x20).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "disk/block_device.h"
#include "disk/device_state.h"
#include "disk/recognition.h"

namespace retrodisk {

inline constexpr std::size_t ATARI_ENTRY_OFFSET = 0x1C6;
inline constexpr std::size_t ATARI_ENTRY_SIZE = 12;
inline constexpr std::size_t ATARI_ENTRY_FLAG = 0;
inline constexpr std::size_t ATARI_ENTRY_ID = 1;
inline constexpr std::size_t ATARI_ENTRY_START = 4;
inline constexpr std::size_t ATARI_ENTRY_SIZE_FIELD = 8;

inline constexpr std::size_t DOS_ENTRY_OFFSET = 0x1BE;
inline constexpr std::size_t DOS_ENTRY_SIZE = 16;
inline constexpr std::size_t DOS_ENTRY_TYPE = 4;
inline constexpr std::size_t DOS_ENTRY_START = 8;
inline constexpr std::size_t DOS_ENTRY_SIZE_FIELD = 12;

inline constexpr std::size_t PARTITION_ENTRIES = 4;
// The partition list holds at most this many rows.
inline constexpr std::size_t MAX_LISTED_PARTITIONS = 24;

// A disk's sector 0, whatever it holds: an Atari root sector, a DOS master
// boot record or a FAT boot sector.
using Sector0 = std::array<std::uint8_t, PHYSICAL_SECTOR>;

// One row of the partition list.
struct ListedPartition {
    std::uint64_t part_start = 0;  // first sector (the boot sector)
    std::uint32_t part_size = 0;   // size in 512-byte sectors
    std::string line;              // the line of the list
};

// Atari entry k of a root or extended root sector.
struct AtariEntry {
    std::uint8_t flag = 0;
    std::string id;  // three characters
    std::uint32_t start = 0;
    std::uint32_t size = 0;
};
AtariEntry atari_entry(Bytes sector, std::size_t k);

// "Primary: 32768 KB" and the like: prefix, sectors / 2, " KB".
std::string partition_line(const char* prefix, std::uint64_t kb);

// The browser's working copy of sector 0: `as_read` swapped back when the
// disk is a "GemDos SW" one (`gemdos_swapped`) that is not listed as a DOS
// master boot record; otherwise `as_read` itself.
Sector0 working_sector0(const Sector0& as_read, ContentKind kind, bool gemdos_swapped);

// The listing when the browser starts, and the working copy of sector 0
// it was made on.
struct PartitionListing {
    Sector0 sector0{};
    std::vector<ListedPartition> rows;
};

// Lists the partitions of the Device whose sector 0 is `as_read` (as read);
// `as_read` is left as it is. Chains are read from `device`; a sector that
// cannot be read ends its chain. A chain that comes back to a sector it has
// read ends there, and no sector is read twice.
PartitionListing list_partitions(BlockDevice& device, const Sector0& as_read, ContentKind kind,
                                 bool gemdos_swapped);

// One partition of an Atari root sector, met by the walk below.
struct AtariPartition {
    std::uint64_t start = 0;  // first sector, counted from sector 0
    std::uint32_t size = 0;   // in sectors
    bool extended = false;    // described by an extended root sector
};
// Reads extended root sector `sector` into `into`; false ends its chain.
using ChainSectorReader = std::function<bool(std::uint64_t sector, Sector0& into)>;

// The one walk of an Atari root sector `root` (as its fields read, swapped
// back where needed): its four entries in order, a "GEM"/"BGM" entry one
// partition, an "XGM" entry its chain of extended root sectors read through
// `read_chain_sector`; then the further entries of a root sector with more
// than four partitions. `visit` gets each partition and answers whether the
// walk goes on.
void walk_atari_root(const Sector0& root, const ChainSectorReader& read_chain_sector,
                     const std::function<bool(const AtariPartition&)>& visit);

// The Atari scan alone, on `sector0` as it is (not swapped); chain sectors
// are swapped back when `gemdos_swapped`. Appends to `rows`.
void atari_scan(BlockDevice& device, const Sector0& sector0, bool gemdos_swapped,
                std::vector<ListedPartition>& rows);

// How far the partition tables of a disk reach: the partitions they
// describe and the sector after the furthest thing they name.
struct PartitionsReach {
    std::size_t partitions = 0;  // partitions, not counting extended containers
    std::uint64_t end = 0;       // the sector after the last one or after a chain sector
};
// For the Device whose sector 0 is `as_read` (chains read from `device`,
// as list_partitions reads them, but with no limit on the rows): an Atari
// root sector with its extended chains and further entries; a DOS master
// boot record with its extended chains, every entry of a type other than 0
// (not only the ones the list shows; of an extended container only its
// first record, as an Atari chain counts its root sectors); a lone FAT
// volume at sector 0 (its total sectors). Nothing for a disk of another kind.
std::optional<PartitionsReach> partitions_reach(BlockDevice& device, const Sector0& as_read, ContentKind kind,
                                                bool gemdos_swapped);

}  // namespace retrodisk
