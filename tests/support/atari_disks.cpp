/*
 * Builds test disk images byte by byte. It writes Atari root-sector and DOS partition entries into
 * any sector, and a small FAT16 volume whose boot sector, two FAT copies, root directory and
 * clusters are placed from a FatLayout. CraftedVolume keeps a reference to the caller's vector, so
 * the vector must outlive it and all later writes land in that image. Its constructor fixes the
 * root and data offsets that every other method uses.
 */
#include "support/atari_disks.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/bytes.h"
#include "support/fixtures.h"

namespace retrodisk::testing {

// Entry k is 12 bytes from 0x1C6 of the sector: a flag, a 3-character id, then big-endian start
// and size. For sector 0, k = 2 lands at 0x1DE. The disk grows to cover the sector and never
// shrinks.
void put_atari_entry(std::vector<std::uint8_t>& disk, std::uint64_t sector, int k, const char* id,
                     std::uint32_t start, std::uint32_t size, std::uint8_t flag) {
    const std::size_t e = static_cast<std::size_t>(sector * 512 + 0x1C6 + 12 * k);
    if (disk.size() < (sector + 1) * 512) disk.resize(static_cast<std::size_t>((sector + 1) * 512));
    disk[e] = flag;
    std::copy_n(id, 3, disk.begin() + static_cast<std::ptrdiff_t>(e + 1));
    put_be32(disk, e + 4, start);
    put_be32(disk, e + 8, size);
}

// Entry k is 16 bytes from 0x1BE. Only type (+4), little-endian start (+8) and size (+12) are
// written; the other bytes keep what was there. Every call also sets the 55 AA signature.
void put_dos_entry(std::vector<std::uint8_t>& disk, std::uint64_t sector, int k, std::uint8_t type,
                   std::uint32_t start, std::uint32_t size) {
    const std::size_t base = static_cast<std::size_t>(sector * 512);
    const std::size_t e = base + 0x1BE + 16 * k;
    if (disk.size() < base + 512) disk.resize(base + 512);
    disk[e + 4] = type;
    put_le32(disk, e + 8, start);
    put_le32(disk, e + 12, size);
    disk[base + 0x1FE] = 0x55;
    disk[base + 0x1FF] = 0xAA;
}

CraftedVolume::CraftedVolume(std::vector<std::uint8_t>& disk, std::uint64_t part_start, const FatLayout& layout)
    : disk_(disk), offset_(part_start * 512), layout_(layout) {
    // Two FATs follow the reserved sectors, then the root directory. With the default layout
    // root_start_ is 1 + 2 * 8 = 17.
    root_start_ = layout.reserved_sectors + 2 * layout.fat_sectors;
    // Each 512 bytes hold 16 entries of 32 bytes, so 256 entries take 16 sectors and data_start_
    // is 33. Larger sectors divide the count further.
    const std::uint32_t root_sectors = (layout.root_entries / 16) / (layout.bytes_per_sector / 512);
    data_start_ = root_start_ + root_sectors;
    const std::uint64_t end = offset_ + static_cast<std::uint64_t>(layout.total_sectors) * layout.bytes_per_sector;
    // The vector grows to the partition's end so later writes by offset stay in range.
    if (disk_.size() < end) disk_.resize(static_cast<std::size_t>(end));
    // Only the first 512 bytes are cleared, even when logical sectors are larger.
    MutableBytes boot(disk_.data() + offset_, 512);
    std::fill(boot.begin(), boot.end(), 0);
    boot[0] = 0xEB;
    boot[1] = 0x3C;
    boot[2] = 0x90;
    std::copy_n("RETRODSK", 8, boot.begin() + 3);
    put_le16(boot, 0x0B, static_cast<std::uint16_t>(layout.bytes_per_sector));
    boot[0x0D] = static_cast<std::uint8_t>(layout.sectors_per_cluster);
    put_le16(boot, 0x0E, static_cast<std::uint16_t>(layout.reserved_sectors));
    boot[0x10] = 2;
    put_le16(boot, 0x11, static_cast<std::uint16_t>(layout.root_entries));
    // Counts of 0x10000 or more go in the 32-bit field at 0x20 and leave the 16-bit one at 0.
    if (layout.total_sectors < 0x10000) put_le16(boot, 0x13, static_cast<std::uint16_t>(layout.total_sectors));
    else put_le32(boot, 0x20, layout.total_sectors);
    boot[0x15] = 0xF8;
    put_le16(boot, 0x16, static_cast<std::uint16_t>(layout.fat_sectors));
    // Entries 0 and 1 of both copies hold the media byte and FF fill, so data clusters start at 2.
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
        const std::uint64_t fat = byte_of_sector(layout.reserved_sectors + copy * layout.fat_sectors);
        disk_[fat] = 0xF8;
        disk_[fat + 1] = disk_[fat + 2] = disk_[fat + 3] = 0xFF;
    }
}

std::uint64_t CraftedVolume::byte_of_sector(std::uint32_t logical) const {
    return offset_ + static_cast<std::uint64_t>(logical) * layout_.bytes_per_sector;
}

std::uint64_t CraftedVolume::byte_of_cluster(std::uint32_t c) const {
    // With the default layout, cluster 2 is logical sector 33 and cluster 3 is sector 35.
    return byte_of_sector((c - 2) * layout_.sectors_per_cluster + data_start_);
}

void CraftedVolume::set_fat(std::uint32_t c, std::uint16_t value) {
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
        const std::uint64_t fat = byte_of_sector(layout_.reserved_sectors + copy * layout_.fat_sectors);
        // FAT16 entries are 2 bytes each, so entry c sits 2 * c bytes from each copy's start.
        put_le16(disk_, static_cast<std::size_t>(fat + 2 * c), value);
    }
}

void CraftedVolume::chain(std::uint32_t first, std::uint32_t n) {
    // For example, chain(5, 3) sets 5 -> 6, 6 -> 7 and 7 -> 0xFFFF.
    for (std::uint32_t k = 0; k + 1 < n; ++k) set_fat(first + k, static_cast<std::uint16_t>(first + k + 1));
    set_fat(first + n - 1, 0xFFFF);
}

void CraftedVolume::put_entry(std::uint32_t dir, std::size_t index, const std::string& name, std::uint8_t attributes,
                              std::uint16_t cluster, std::uint32_t size, std::uint16_t time, std::uint16_t date) {
    const std::uint64_t base = dir == 0 ? byte_of_sector(root_start_) : byte_of_cluster(dir);
    const std::size_t e = static_cast<std::size_t>(base + 32 * index);
    // The whole 32-byte entry is zeroed first, so fields not passed stay 0.
    std::fill_n(disk_.begin() + static_cast<std::ptrdiff_t>(e), 32, 0);
    const ShortName n = name11(name);
    std::copy(n.begin(), n.end(), disk_.begin() + static_cast<std::ptrdiff_t>(e));
    disk_[e + 11] = attributes;
    put_le16(disk_, e + 22, time);
    put_le16(disk_, e + 24, date);
    put_le16(disk_, e + 26, cluster);
    put_le32(disk_, e + 28, size);
}

void CraftedVolume::make_folder(std::uint32_t dir, std::uint32_t parent) {
    // Attribute 0x10 marks a folder. For a folder in the root, pass 0 as parent, the same value
    // put_entry takes for the root.
    put_entry(dir, 0, ".", 0x10, static_cast<std::uint16_t>(dir), 0);
    put_entry(dir, 1, "..", 0x10, static_cast<std::uint16_t>(parent), 0);
}

void CraftedVolume::fill_cluster(std::uint32_t c, std::uint8_t byte) {
    std::fill_n(disk_.begin() + static_cast<std::ptrdiff_t>(byte_of_cluster(c)), cluster_bytes(), byte);
}

ShortName name11(const std::string& text) {
    ShortName n;
    n.fill(' ');
    // Dots are not handled: the text is copied as given, cut at 11 characters and padded with
    // spaces.
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 11), n.begin());
    return n;
}

// The command text is printed with the failure. A failed ASSERT here ends only this helper, not
// the calling test.
void must_run(const std::string& command) { ASSERT_EQ(run(command), 0) << command; }

}  // namespace retrodisk::testing
