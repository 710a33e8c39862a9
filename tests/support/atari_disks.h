// Atari and DOS disks for tests: crafted in memory, byte by byte, for the
// fault classes; or made by the tools people use (parted, sfdisk, mkfs.fat,
// mtools) in image files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "atari/directory.h"
#include "disk/block_device.h"

namespace retrodisk::testing {

void put_atari_entry(std::vector<std::uint8_t>& disk, std::uint64_t sector, int k, const char* id,
                     std::uint32_t start, std::uint32_t size, std::uint8_t flag = 1);
void put_dos_entry(std::vector<std::uint8_t>& disk, std::uint64_t sector, int k, std::uint8_t type,
                   std::uint32_t start, std::uint32_t size);

struct FatLayout {
    std::uint32_t bytes_per_sector = 512;
    std::uint32_t sectors_per_cluster = 2;
    std::uint32_t reserved_sectors = 1;
    std::uint32_t fat_sectors = 8;
    std::uint32_t root_entries = 256;
    std::uint32_t total_sectors = 2048;  // logical sectors
};

// A FAT16 volume crafted in `disk` at 512-byte sector `part_start`: a boot
// sector, two FATs starting 0xF8 0xFF 0xFF 0xFF, an empty root directory.
// Entries and chains are added by hand for the fault classes.
class CraftedVolume {
public:
    CraftedVolume(std::vector<std::uint8_t>& disk, std::uint64_t part_start, const FatLayout& layout);

    std::uint64_t byte_of_sector(std::uint32_t logical) const;
    std::uint64_t byte_of_cluster(std::uint32_t c) const;
    std::uint32_t cluster_bytes() const { return layout_.bytes_per_sector * layout_.sectors_per_cluster; }
    // Sets FAT entry c in both copies.
    void set_fat(std::uint32_t c, std::uint16_t value);
    // Links clusters first..first+n-1 into one chain ending with 0xFFFF.
    void chain(std::uint32_t first, std::uint32_t n);
    // Writes an entry at index i of the root (cluster 0) or of the folder at
    // cluster `dir` (its first cluster).
    void put_entry(std::uint32_t dir, std::size_t index, const std::string& name11, std::uint8_t attributes,
                   std::uint16_t cluster, std::uint32_t size, std::uint16_t time = 0, std::uint16_t date = 0);
    // A folder's "." and ".." entries at cluster `dir`.
    void make_folder(std::uint32_t dir, std::uint32_t parent);
    // Fills cluster c with `byte`.
    void fill_cluster(std::uint32_t c, std::uint8_t byte);

private:
    std::vector<std::uint8_t>& disk_;
    std::uint64_t offset_;
    FatLayout layout_;
    std::uint32_t root_start_;
    std::uint32_t data_start_;
};

// The 11 bytes of a name: "AUTO", "GAMES   OLD".
ShortName name11(const std::string& text);

// Runs a shell command and fails the test when it fails.
void must_run(const std::string& command);

}  // namespace retrodisk::testing
