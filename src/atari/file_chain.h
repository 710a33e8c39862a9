// The clusters of a file, in order, for reading it at any offset: its
// chain from the entry's first cluster, as many clusters as its size needs.
#pragma once

#include <cstdint>
#include <vector>

#include "atari/directory.h"
#include "atari/fat_volume.h"
#include "core/result.h"

namespace retrodisk {

// The chain of `entry`, checked as extraction checks it: a chain shorter
// than the size, one that loops, or one that runs into a free, reserved or
// out-of-range cluster is refused (broken_chain with the file's name). A
// file of 0 bytes has no clusters.
Result<std::vector<std::uint32_t>> file_chain(const FatVolume& volume, const DirEntry& entry);

// `into.size()` bytes of the file from byte `offset` (the caller keeps them
// within the file's size), along `chain`; clusters that follow each other
// on the disk are read in one transfer.
Result<void> read_file_bytes(FatVolume& volume, const std::vector<std::uint32_t>& chain, std::uint64_t offset,
                             MutableBytes into);

}  // namespace retrodisk
