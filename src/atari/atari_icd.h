// The further partition entries of an Atari root sector that holds more
// than four partitions: eight entries of the same 12-byte form as the four
// root entries at 0x1C6, laid before them (big-endian fields):
//
//   0x156 + 12*k  entry k (k = 0..7)
//   entry + 0     1  flag (not examined)
//   entry + 1     3  identifier: "GEM"/"BGM" a partition
//   entry + 4     4  start, in sectors from sector 0
//   entry + 8     4  size, in sectors
//
// The bytes are boot code on a root sector without them, so they count
// only where the first one names a partition; each one is then taken as a
// root entry is, by its identifier. The drive-size estimate and the
// partition listing both read them here.
#pragma once

#include <cstdint>
#include <vector>

#include "core/bytes.h"

namespace retrodisk {

inline constexpr std::size_t ICD_ENTRY_OFFSET = 0x156;
inline constexpr std::size_t ICD_ENTRIES = 8;

struct IcdPartition {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
};

// The partitions of the further entries of `root_sector` (512 bytes), in
// entry order; none when it holds no such entries.
std::vector<IcdPartition> icd_partitions(Bytes root_sector);

}  // namespace retrodisk
