// Small FAT16 volumes for the seeds of the volume targets, built in code:
// 512-byte sectors, 1 sector per cluster, 1 reserved sector, two FATs of
// 1 sector, 16 root entries (1 sector), 64 sectors in all; the root at
// byte 1,536, cluster 2 at byte 2,048.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace retrodisk::fuzz {

constexpr std::size_t SEED_VOLUME_SECTORS = 64;

// The volume with these FAT links (cluster, next) in both FATs, the root
// folder's entries and the bytes of cluster 2.
Seed fat_seed_volume(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& links, const Seed& root,
                     const Seed& cluster2);

// A 32-byte directory entry: an 11-byte name as stored.
Seed fat_seed_entry(const char* name11, std::uint8_t attributes, std::uint16_t cluster, std::uint32_t size);

// The same bytes as a disk that stores swapped words holds them.
Seed word_swapped(Seed bytes);

}  // namespace retrodisk::fuzz
