// The GemDos / FAT16 volume of one partition: its boot sector values, the
// first FAT in memory (`fat_image`), cluster chains, free clusters and the
// free-space line.
//
// Boot sector (the first 512 bytes of the partition), little-endian:
//   0x0B  2  bytes per sector: the logical sector size, a multiple of 512
//   0x0D  1  sectors per cluster
//   0x0E  2  reserved sectors: the first FAT begins at this logical sector
//   0x10  1  number of FATs (two are assumed)
//   0x11  2  root directory entries
//   0x13  2  total sectors, 16-bit (0: see 0x20)
//   0x15  1  media byte, 0xF8 on hard disks
//   0x16  2  sectors per FAT
//   0x20  4  total sectors, 32-bit
// Every sector number inside the volume counts logical sectors of the boot
// sector's size from the boot sector. Cluster c (c >= 2) begins at logical
// sector (c - 2) * sectors_per_cluster + data_start.
//
//   0x26  1  extended boot signature (0x28 or 0x29: 0x36 holds a type text)
//   0x36  8  file system type text, "FAT12   " or "FAT16   " (not always there)
//
// FAT entries are 16-bit little-endian: 0 free; 0xFFF1..0xFFFF end a chain
// (0xFFF0 continues it); anything else is the next cluster. Entries 0 and 1
// are never clusters.
//
// A volume of fewer than 4,085 clusters may have a FAT of 12-bit entries
// instead: entry c takes the 16 bits at byte c + c / 2, its low 12 bits for
// an even c, its high 12 for an odd one (two entries share three bytes, and
// an entry may straddle two sectors). 0 is free, 0xFF7 a bad cluster,
// 0xFF8..0xFFF end a chain; 0xFFF is written as the end. Which of the two a
// volume has (volume_geometry): the type text where the boot sector has one;
// else 12 bits when the FAT is too small to give every cluster 16 bits.
// Atari hard disks give every partition 16-bit entries whatever its
// cluster count, so a FAT with room for 16 bits per cluster is taken as one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atari/code_pages.h"
#include "core/bytes.h"
#include "core/result.h"
#include "disk/block_device.h"
#include "disk/device_wrappers.h"
#include "disk/sector_access.h"

namespace retrodisk {

inline constexpr std::size_t BOOT_BYTES_PER_SECTOR = 0x0B;
inline constexpr std::size_t BOOT_SECTORS_PER_CLUSTER = 0x0D;
inline constexpr std::size_t BOOT_RESERVED_SECTORS = 0x0E;
inline constexpr std::size_t BOOT_FAT_COUNT = 0x10;
inline constexpr std::size_t BOOT_ROOT_ENTRIES = 0x11;
inline constexpr std::size_t BOOT_TOTAL_SECTORS16 = 0x13;
inline constexpr std::size_t BOOT_MEDIA = 0x15;
inline constexpr std::size_t BOOT_FAT_SECTORS = 0x16;
inline constexpr std::size_t BOOT_TOTAL_SECTORS32 = 0x20;
inline constexpr std::size_t BOOT_EXTENDED_SIGNATURE = 0x26;
inline constexpr std::size_t BOOT_FS_TYPE = 0x36;

inline constexpr std::uint32_t MAX_FAT_BYTES = 131072;      // 65,536 entries
inline constexpr std::uint16_t FAT_FREE = 0;
inline constexpr std::uint16_t FAT_LAST_LINK = 0xFFF0;      // above: end of chain
inline constexpr std::uint16_t FAT_END = 0xFFFF;            // written as the end
inline constexpr std::uint16_t FAT12_LAST_LINK = 0xFF6;     // above: bad (0xFF7) or end of chain
inline constexpr std::uint16_t FAT12_END = 0xFFF;
// Volumes of fewer clusters than this may have 12-bit FAT entries.
inline constexpr std::uint32_t FAT12_CLUSTER_LIMIT = 4085;
inline constexpr std::uint32_t FIRST_CLUSTER = 2;
// File data moves in transfers of up to this many bytes: the clusters of a
// chain that follow each other on the disk.
inline constexpr std::uint32_t RUN_BYTES = 1u << 20;

// The values of a boot sector and those derived from them.
struct VolumeGeometry {
    std::uint64_t partition_offset = 0;  // byte offset of the boot sector on the Device
    std::uint32_t bytes_per_sector = 0;
    std::uint32_t sectors_per_cluster = 0;
    std::uint32_t reserved_sectors = 0;
    std::uint32_t fat_sectors = 0;
    std::uint32_t root_entries = 0;
    std::uint32_t root_dir_sectors = 0;
    std::uint32_t root_dir_start = 0;
    std::uint32_t data_start = 0;
    std::uint32_t total_sectors = 0;
    std::uint32_t cluster_count = 0;
    std::uint32_t fat_bits = 16;  // 12 or 16

    std::uint16_t last_link() const { return fat_bits == 12 ? FAT12_LAST_LINK : FAT_LAST_LINK; }
    std::uint16_t end_mark() const { return fat_bits == 12 ? FAT12_END : FAT_END; }
    std::uint32_t cluster_bytes() const { return sectors_per_cluster * bytes_per_sector; }
    std::uint32_t cluster_sector(std::uint32_t c) const { return (c - 2) * sectors_per_cluster + data_start; }
    std::uint32_t last_cluster() const { return cluster_count + 1; }
    bool is_cluster(std::uint32_t c) const { return c >= FIRST_CLUSTER && c <= last_cluster(); }
    // KB of x clusters: (x * sectors_per_cluster / 2) * (bytes_per_sector / 512).
    std::uint64_t kb(std::uint32_t clusters) const {
        return (static_cast<std::uint64_t>(clusters) * sectors_per_cluster / 2) * (bytes_per_sector / 512);
    }
};

// The values of a boot sector, checked: a sector size below 512 or not a
// multiple of it, no sectors per cluster, a FAT above 131,072 bytes, or
// values that do not fit the partition (`partition_sectors` 512-byte
// sectors, 0 for not known) are refused.
Result<VolumeGeometry> volume_geometry(Bytes boot, std::uint64_t partition_offset, std::uint64_t partition_sectors);

class FatVolume {
public:
    // Opens the partition at 512-byte sector `part_start` of `device` (the
    // disk's raw sectors from byte 0): boot sector, then the first FAT. Every
    // transfer goes through one composed device from the partition's first
    // byte, word-swapped with `gemdos_swapped` (every word of the disk is
    // stored byte-swapped, and is swapped back on the way in and out).
    // `code_page`: the character set of the volume's names (code_page_of
    // the disk kind).
    static Result<std::unique_ptr<FatVolume>> open(BlockDevice& device, std::uint64_t part_start,
                                                   std::uint32_t part_size, bool gemdos_swapped,
                                                   CodePage code_page = CodePage::AtariSt);

    const VolumeGeometry& geometry() const { return geometry_; }
    CodePage code_page() const { return code_page_; }

    // Logical sectors of the volume.
    Result<void> read_sectors(std::uint32_t s, std::uint32_t n, MutableBytes into);
    Result<void> write_sectors(std::uint32_t s, std::uint32_t n, Bytes from);
    // A whole cluster (cluster_bytes()); a number that is not a cluster of
    // this volume is refused.
    Result<void> read_cluster(std::uint32_t c, MutableBytes into) { return read_clusters(c, 1, into); }
    Result<void> write_cluster(std::uint32_t c, Bytes from) { return write_clusters(c, 1, from); }
    // The volume's bytes from its boot sector, as the formats see them
    // (swapped back where the disk stores swapped words), and where
    // cluster c begins in them.
    BlockDevice& data_device() { return sectors_.device(); }
    std::uint64_t cluster_offset(std::uint32_t c) const {
        return std::uint64_t{geometry_.cluster_sector(c)} * geometry_.bytes_per_sector;
    }
    // The n clusters that follow on the disk from c, in one transfer.
    Result<void> read_clusters(std::uint32_t c, std::uint32_t n, MutableBytes into);
    Result<void> write_clusters(std::uint32_t c, std::uint32_t n, Bytes from);
    // `bytes` of `source` from `source_offset` into the n clusters from c
    // inside the system (see copy_between), zeros after them to the end of
    // the last cluster. Nothing where the two cannot copy that way; a
    // failure may leave the clusters written in part.
    std::optional<Result<void>> copy_into_clusters(BlockDevice& source, std::uint64_t source_offset, std::uint32_t c,
                                                   std::uint32_t n, std::uint64_t bytes);

    // The first FAT in memory.
    const std::vector<std::uint8_t>& fat_image() const { return fat_image_; }
    // Entry c as stored (12 or 16 bits); past the FAT's end, the end mark.
    std::uint16_t fat_entry(std::uint32_t c) const;
    // Sets entry c; a 12-bit FAT keeps the low 12 bits of `value`.
    void set_fat_entry(std::uint32_t c, std::uint16_t value);
    void end_chain(std::uint32_t c) { set_fat_entry(c, geometry_.end_mark()); }
    // The next cluster of c's chain; none when the chain ends at c.
    std::optional<std::uint32_t> next_cluster(std::uint32_t c) const;
    // Free clusters from 2 on, and after c (no wrap).
    std::optional<std::uint32_t> first_free_cluster();
    std::optional<std::uint32_t> next_free_cluster(std::uint32_t c) const;
    // fat_image to both FAT copies: the sectors of it that changed since
    // they were last written (all of it where the copies on the disk did
    // not agree).
    Result<void> write_fats();

    // Counts the free clusters into free_clusters / used_clusters.
    void count_free_space();
    std::uint32_t free_clusters() const { return free_clusters_; }
    std::uint32_t used_clusters() const { return used_clusters_; }
    void take_free_clusters(std::uint32_t n) { free_clusters_ = n > free_clusters_ ? 0 : free_clusters_ - n; }
    void give_free_clusters(std::uint32_t n) { free_clusters_ = std::min(free_clusters_ + n, geometry_.cluster_count); }
    // "Used: U KB  Free: F KB", from the last count.
    std::string free_space_line() const;
    std::uint64_t used_kb() const { return geometry_.kb(used_clusters_); }
    std::uint64_t free_kb() const { return geometry_.kb(free_clusters_); }

private:
    FatVolume(std::unique_ptr<ComposedDevice> partition, const VolumeGeometry& geometry);

    VolumeGeometry geometry_;
    CodePage code_page_ = CodePage::AtariSt;
    std::unique_ptr<ComposedDevice> partition_;
    SectorView sectors_;
    std::vector<std::uint8_t> fat_image_;
    // Bytes of fat_image_ not yet on the disk: [dirty_from_, dirty_to_).
    std::size_t dirty_from_ = SIZE_MAX;
    std::size_t dirty_to_ = 0;
    bool copies_compared_ = false;
    void mark_dirty(std::size_t from, std::size_t to) {
        dirty_from_ = std::min(dirty_from_, from);
        dirty_to_ = std::max(dirty_to_, to);
    }
    // No cluster below this one is free: where a search for a free one starts.
    std::uint32_t free_from_ = FIRST_CLUSTER;
    std::uint32_t free_clusters_ = 0;
    std::uint32_t used_clusters_ = 0;
};

}  // namespace retrodisk
