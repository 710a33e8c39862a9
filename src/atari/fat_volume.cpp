/*
 * Checks a partition's boot sector into a geometry, then keeps the first FAT in memory and serves
 * sector and cluster transfers and chain lookups from it. open builds one composed device over the
 * partition, reads the boot sector through it, checks it with volume_geometry and loads the first
 * FAT; later transfers go through the same SectorView. FAT changes touch only fat_image_ and widen
 * its dirty range, and only write_fats puts them on the disk, on both copies. free_from_ is a
 * lower bound for free clusters that set_fat_entry keeps and the free-cluster searches start from.
 * Until count_free_space runs, the free and used figures are zero.
 */
#include "atari/fat_volume.h"

#include <array>

#include "atari/atari_texts.h"

namespace retrodisk {
namespace {

namespace t = atari_texts;

constexpr std::uint32_t MIN_SECTOR = 512;
// Each directory entry is 32 bytes, so 512 bytes hold 16 of them.
constexpr std::uint32_t DIR_ENTRY_BYTES = 32;

// 12 or 16: the bits of a FAT entry (see the header).
std::uint32_t fat_bits_of(Bytes boot, std::uint32_t cluster_count, std::uint64_t fat_bytes) {
    // From 4,085 clusters on, the answer is 16 whatever the boot sector's type text says; the text
    // decides only for smaller volumes.
    if (cluster_count >= FAT12_CLUSTER_LIMIT) return 16;
    const std::uint8_t signature = u8(boot, BOOT_EXTENDED_SIGNATURE);
    if (signature == 0x28 || signature == 0x29) {
        if (has_text(boot, BOOT_FS_TYPE, "FAT12   ")) return 12;
        if (has_text(boot, BOOT_FS_TYPE, "FAT16   ")) return 16;
    }
    // The FAT has room for 16 bits per entry when half its bytes cover every cluster plus entries
    // 0 and 1. For example, 2,000 clusters with a 3,072-byte FAT: 1,536 < 2,002 gives 12; with
    // 4,096 bytes, 2,048 >= 2,002 gives 16.
    return fat_bytes / 2 < std::uint64_t{cluster_count} + 2 ? 12 : 16;
}

// The partition's bytes from its boot sector, swapped back where the disk
// stores swapped words.
LogicalLayout partition_layout(std::uint64_t part_start, bool swapped) {
    LogicalLayout layout;
    // Partition starts count 512-byte physical sectors, whatever the volume's own logical sector
    // size.
    layout.data_offset = part_start * PHYSICAL_SECTOR;
    layout.swapped = swapped;
    return layout;
}

}  // namespace

Result<VolumeGeometry> volume_geometry(Bytes boot, std::uint64_t partition_offset, std::uint64_t partition_sectors) {
    VolumeGeometry g;
    g.partition_offset = partition_offset;
    g.bytes_per_sector = le16(boot, BOOT_BYTES_PER_SECTOR);
    g.sectors_per_cluster = u8(boot, BOOT_SECTORS_PER_CLUSTER);
    g.reserved_sectors = le16(boot, BOOT_RESERVED_SECTORS);
    g.fat_sectors = le16(boot, BOOT_FAT_SECTORS);
    g.root_entries = le16(boot, BOOT_ROOT_ENTRIES);
    const std::uint16_t total16 = le16(boot, BOOT_TOTAL_SECTORS16);
    g.total_sectors = total16 != 0 ? total16 : le32(boot, BOOT_TOTAL_SECTORS32);

    if (g.bytes_per_sector < MIN_SECTOR || g.bytes_per_sector % MIN_SECTOR != 0)
        return t::bad_boot_sector("bytes per sector " + std::to_string(g.bytes_per_sector) +
                                  " is not a multiple of 512.");
    if (g.sectors_per_cluster == 0) return t::bad_boot_sector("no sectors per cluster.");
    // The boot sector is the first reserved sector: with none, the first FAT
    // would lie over it, and writing the FAT would destroy it.
    if (g.reserved_sectors == 0) return t::bad_boot_sector("no reserved sectors: the FAT would lie over the boot sector.");
    const std::uint64_t fat_bytes = static_cast<std::uint64_t>(g.fat_sectors) * g.bytes_per_sector;
    if (fat_bytes == 0 || fat_bytes > MAX_FAT_BYTES)
        return t::bad_boot_sector("a FAT of " + std::to_string(fat_bytes) + " bytes.");

    // 16 entries per 512 bytes, then per logical sector; the division rounds down. For example,
    // 256 entries with 1,024-byte sectors gives 256 / 16 / 2 = 8 sectors. Fewer than 16 entries
    // per 512 bytes give 0 sectors, which the next check refuses.
    g.root_dir_sectors = (g.root_entries / 16) / (g.bytes_per_sector / MIN_SECTOR);
    const std::uint64_t root_bytes = static_cast<std::uint64_t>(g.root_dir_sectors) * g.bytes_per_sector;
    if (root_bytes < DIR_ENTRY_BYTES) return t::bad_boot_sector("no root directory.");

    // Two FATs are taken as given: the FAT count in the boot sector is not read.
    g.root_dir_start = g.reserved_sectors + 2 * g.fat_sectors;
    g.data_start = g.root_dir_start + g.root_dir_sectors;
    if (g.total_sectors <= g.data_start) return t::bad_boot_sector("no room for data after the root directory.");
    const std::uint64_t volume_bytes = static_cast<std::uint64_t>(g.total_sectors) * g.bytes_per_sector;
    // A partition size of 0 means the size is not known, and this check is skipped.
    if (partition_sectors != 0 && volume_bytes > partition_sectors * PHYSICAL_SECTOR)
        return t::bad_boot_sector("the volume is larger than its partition.");

    g.cluster_count = (g.total_sectors - g.data_start) / g.sectors_per_cluster;
    g.fat_bits = fat_bits_of(boot, g.cluster_count, fat_bytes);
    // Clusters the FAT has no entries for do not exist; nor do numbers from
    // 0xFFF0 (0xFF7) on, which mark bad clusters and the ends of chains.
    const std::uint64_t fat_entries = fat_bytes * 8 / g.fat_bits;
    if (fat_entries < 3) return t::bad_boot_sector("a FAT without clusters.");
    if (g.cluster_count > fat_entries - 2) g.cluster_count = static_cast<std::uint32_t>(fat_entries - 2);
    // This cap keeps last_cluster() at or below last_link() - 1, so no cluster number is read as
    // an end or bad mark.
    if (g.cluster_count > g.last_link() - 2u) g.cluster_count = g.last_link() - 2u;
    if (g.cluster_count == 0) return t::bad_boot_sector("no clusters.");
    return g;
}

FatVolume::FatVolume(std::unique_ptr<ComposedDevice> partition, const VolumeGeometry& geometry)
    : geometry_(geometry), partition_(std::move(partition)), sectors_(*partition_, geometry.bytes_per_sector) {}

Result<std::unique_ptr<FatVolume>> FatVolume::open(BlockDevice& device, std::uint64_t part_start,
                                                   std::uint32_t part_size, bool gemdos_swapped,
                                                   CodePage code_page) {
    auto partition = std::make_unique<ComposedDevice>(device, partition_layout(part_start, gemdos_swapped));
    std::vector<std::uint8_t> boot(PHYSICAL_SECTOR);
    if (!read_exact(*partition, 0, boot))
        return t::volume_read_failed("boot sector at sector " + std::to_string(part_start) + ".");
    auto geometry = volume_geometry(boot, part_start * PHYSICAL_SECTOR, part_size);
    if (!geometry) return geometry.error();
    std::unique_ptr<FatVolume> volume(new FatVolume(std::move(partition), *geometry));
    volume->code_page_ = code_page;
    const VolumeGeometry& g = volume->geometry_;
    volume->fat_image_.assign(static_cast<std::size_t>(g.fat_sectors) * g.bytes_per_sector, 0);
    // Only the first FAT copy is read here; write_fats reads the second when it first writes and
    // compares the two.
    if (auto read = volume->read_sectors(g.reserved_sectors, g.fat_sectors, volume->fat_image_); !read)
        return t::volume_read_failed("the FAT.");
    return volume;
}

Result<void> FatVolume::read_sectors(std::uint32_t s, std::uint32_t n, MutableBytes into) {
    return sectors_.read(s, n, into);
}

Result<void> FatVolume::write_sectors(std::uint32_t s, std::uint32_t n, Bytes from) {
    return sectors_.write(s, n, from);
}

namespace {
// The clusters c .. c+n-1 all lie on the volume.
bool on_volume(const VolumeGeometry& g, std::uint32_t c, std::uint32_t n) {
    // Compared as n - 1 against the room left after c, so c + n - 1 is never formed and cannot
    // wrap. With c at the last cluster, n = 1 passes and n = 2 fails.
    return n > 0 && g.is_cluster(c) && n - 1 <= g.last_cluster() - c;
}
std::string not_on_volume(std::uint32_t c, std::uint32_t n) {
    return n == 1 ? "cluster " + std::to_string(c) + " is not on the volume."
                  : "clusters " + std::to_string(c) + " to " + std::to_string(std::uint64_t{c} + n - 1) +
                        " are not on the volume.";
}
}  // namespace

Result<void> FatVolume::read_clusters(std::uint32_t c, std::uint32_t n, MutableBytes into) {
    if (!on_volume(geometry_, c, n)) return t::volume_read_failed(not_on_volume(c, n));
    const std::size_t bytes = std::size_t{n} * geometry_.cluster_bytes();
    // A larger buffer is allowed; only its first n clusters' worth of bytes is filled.
    if (into.size() < bytes) return t::volume_read_failed("too small a buffer for " + std::to_string(n) + " clusters.");
    return read_sectors(geometry_.cluster_sector(c), n * geometry_.sectors_per_cluster, into.first(bytes));
}

Result<void> FatVolume::write_clusters(std::uint32_t c, std::uint32_t n, Bytes from) {
    if (!on_volume(geometry_, c, n)) return t::volume_write_failed(not_on_volume(c, n));
    const std::size_t bytes = std::size_t{n} * geometry_.cluster_bytes();
    if (from.size() < bytes) return t::volume_write_failed("too few bytes for " + std::to_string(n) + " clusters.");
    return write_sectors(geometry_.cluster_sector(c), n * geometry_.sectors_per_cluster, from.first(bytes));
}

std::optional<Result<void>> FatVolume::copy_into_clusters(BlockDevice& source, std::uint64_t source_offset,
                                                          std::uint32_t c, std::uint32_t n, std::uint64_t bytes) {
    const std::uint64_t room = std::uint64_t{n} * geometry_.cluster_bytes();
    // nullopt tells the caller to copy through the program instead; so does a copy_between that
    // cannot work inside the system.
    if (!on_volume(geometry_, c, n) || bytes > room) return std::nullopt;
    BlockDevice& data = data_device();
    const std::uint64_t at = cluster_offset(c);
    const auto copied = copy_between(source, source_offset, data, at, static_cast<std::size_t>(bytes));
    if (!copied) return std::nullopt;
    if (!*copied) return t::volume_write_failed(copied->error().describe());
    // Fewer bytes copied than asked is a failure, not a short file.
    if (**copied != bytes) return t::volume_write_failed("the file ended early.");
    static constexpr std::array<std::uint8_t, 1u << 16> zeros{};
    // Fills the rest of the last cluster with zeros, up to 64 KiB per write. For example, 3
    // clusters of 2,048 bytes hold 6,144; after 5,000 bytes of data, 1,144 zeros follow.
    for (std::uint64_t done = bytes; done < room;) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(room - done, zeros.size()));
        if (auto put = write_all(data, at + done, Bytes(zeros).first(piece)); !put) return put;
        done += piece;
    }
    return Result<void>{};
}

namespace {
// Where entry c begins in the FAT: its two bytes from there hold it.
std::size_t entry_offset(const VolumeGeometry& g, std::uint32_t c) {
    // A 12-bit entry starts at c + c / 2: entry 5 at byte 7, entry 4 at byte 6. A 16-bit entry
    // starts at 2c.
    return g.fat_bits == 12 ? std::size_t{c} + c / 2 : 2 * std::size_t{c};
}
}  // namespace

std::uint16_t FatVolume::fat_entry(std::uint32_t c) const {
    const std::size_t at = entry_offset(geometry_, c);
    // Entries beyond the image read as the end mark, so a walk along a chain stops there.
    if (at + 2 > fat_image_.size()) return geometry_.end_mark();
    const std::uint16_t both = le16(fat_image_, at);
    if (geometry_.fat_bits != 12) return both;
    // Example: entry 3 starts at byte 4 and takes the high 12 bits of bytes 4 and 5; entry 2
    // starts at byte 3 and takes the low 12 bits of bytes 3 and 4.
    return c % 2 == 0 ? both & FAT12_END : both >> 4;
}

void FatVolume::set_fat_entry(std::uint32_t c, std::uint16_t value) {
    const std::size_t at = entry_offset(geometry_, c);
    if (at + 2 > fat_image_.size()) return;
    std::uint16_t stored = value;
    if (geometry_.fat_bits == 12) {
        const std::uint16_t both = le16(fat_image_, at);
        const std::uint16_t v = value & FAT12_END;
        // The 4 bits that belong to the neighbouring entry in the shared bytes are kept as they
        // were.
        stored = c % 2 == 0 ? static_cast<std::uint16_t>((both & 0xF000) | v)
                            : static_cast<std::uint16_t>((both & 0x000F) | (v << 4));
        value = v;
    }
    put_le16(fat_image_, at, stored);
    mark_dirty(at, at + 2);
    // Freeing a cluster below the search start moves the start down to it, never below cluster 2,
    // so no free cluster below free_from_ is left behind.
    if (value == FAT_FREE && c < free_from_) free_from_ = std::max(c, FIRST_CLUSTER);
}

std::optional<std::uint32_t> FatVolume::next_cluster(std::uint32_t c) const {
    const std::uint16_t next = fat_entry(c);
    // Only values above the last link end the chain, which covers the end marks and, on 12 bits,
    // the bad mark 0xFF7. A 0 or 1 comes back as a number like any other.
    if (next > geometry_.last_link()) return std::nullopt;
    return next;
}

std::optional<std::uint32_t> FatVolume::first_free_cluster() {
    const auto found = next_free_cluster(free_from_ - 1);
    // With no free cluster left, the start moves past the last cluster and later searches find
    // none until a cluster is freed.
    free_from_ = found ? *found : geometry_.last_cluster() + 1;
    return found;
}

std::optional<std::uint32_t> FatVolume::next_free_cluster(std::uint32_t c) const {
    // Starts no lower than free_from_, relying on no free cluster lying below it.
    for (std::uint32_t k = std::max(c + 1, free_from_); k <= geometry_.last_cluster(); ++k)
        if (fat_entry(k) == FAT_FREE) return k;
    return std::nullopt;
}

Result<void> FatVolume::write_fats() {
    const VolumeGeometry& g = geometry_;
    if (!copies_compared_) {
        // Outside what changed, fat_image_ is the first copy as read: where
        // the second differs from it there, both get all of it.
        std::vector<std::uint8_t> second(fat_image_.size());
        if (!read_sectors(g.reserved_sectors + g.fat_sectors, g.fat_sectors, second))
            return t::volume_read_failed("the second FAT.");
        copies_compared_ = true;
        // Only the bytes outside [dirty_from_, dirty_to_) are compared. With nothing dirty,
        // dirty_from_ is SIZE_MAX and dirty_to_ is 0, so the whole image is compared.
        const bool same = std::equal(fat_image_.begin(), fat_image_.begin() + static_cast<std::ptrdiff_t>(std::min(dirty_from_, fat_image_.size())), second.begin()) &&
                          (dirty_to_ >= fat_image_.size() ||
                           std::equal(fat_image_.begin() + static_cast<std::ptrdiff_t>(dirty_to_), fat_image_.end(),
                                      second.begin() + static_cast<std::ptrdiff_t>(dirty_to_)));
        if (!same) mark_dirty(0, fat_image_.size());
    }
    if (dirty_from_ >= dirty_to_) return {};
    const std::uint32_t first = static_cast<std::uint32_t>(dirty_from_ / g.bytes_per_sector);
    // The dirty byte range grows to whole sectors: dirty bytes 700 to 702 with 512-byte sectors
    // give sectors 1 to 2, one sector.
    const std::uint32_t end = static_cast<std::uint32_t>((dirty_to_ + g.bytes_per_sector - 1) / g.bytes_per_sector);
    const Bytes changed = Bytes(fat_image_).subspan(std::size_t{first} * g.bytes_per_sector,
                                                    std::size_t{end - first} * g.bytes_per_sector);
    if (!write_sectors(g.reserved_sectors + first, end - first, changed)) return t::volume_write_failed("the first FAT.");
    if (!write_sectors(g.reserved_sectors + g.fat_sectors + first, end - first, changed))
        return t::volume_write_failed("the second FAT.");
    // The range is cleared only once both copies are written; after a failure it stays, and the
    // next call writes it again.
    dirty_from_ = SIZE_MAX;
    dirty_to_ = 0;
    return {};
}

void FatVolume::count_free_space() {
    // Clusters past the end of the FAT image read as taken (fat_entry).
    std::uint32_t free = 0;
    if (geometry_.fat_bits == 12) {
        for (std::uint32_t c = FIRST_CLUSTER; c <= geometry_.last_cluster(); ++c) free += fat_entry(c) == FAT_FREE;
    } else {
        // 16-bit entries straight from the image: counted after each file
        // added, so kept to one pass over the bytes.
        const std::size_t end = std::min(fat_image_.size() / 2, std::size_t{geometry_.last_cluster()} + 1);
        const std::uint8_t* fat = fat_image_.data();
        // An entry is free only when both of its bytes are 0.
        for (std::size_t c = FIRST_CLUSTER; c < end; ++c) free += (fat[2 * c] | fat[2 * c + 1]) == 0;
    }
    free_clusters_ = free;
    // Clusters past the end of the image are never counted as free here, so they count as used.
    used_clusters_ = geometry_.cluster_count - free;
}

std::string FatVolume::free_space_line() const { return t::free_space_line(used_kb(), free_kb()); }

}  // namespace retrodisk
