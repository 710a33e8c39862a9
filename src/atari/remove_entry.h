// Removing a file or an empty folder from the current directory of an open
// volume (what unlink and rmdir do on a mounted volume).
//
// The order is that of adding, backwards: the entry is marked deleted and
// its sector written first, then the chain is freed in both FAT copies. A
// stop between the two leaves clusters that no entry owns (which fsck.fat
// frees), never an entry on free clusters. A chain that is broken or loops
// is freed as far as it holds together.
#pragma once

#include <cstddef>
#include <cstdint>

#include "atari/directory.h"
#include "atari/fat_volume.h"
#include "core/result.h"

namespace retrodisk {

// Removes the entry at position q of `directory`. A folder is removed only
// when it lists nothing (folder_not_empty otherwise); nothing is changed
// when the entry's sector cannot be written. Ends with the free space counted.
Result<void> remove_entry(FatVolume& volume, Directory& directory, std::size_t q);

// Marks the chain from `first` free in the FAT in memory, as far as it holds
// together (the caller writes the FATs); the number of clusters it freed.
std::uint32_t free_chain(FatVolume& volume, std::uint32_t first);

}  // namespace retrodisk
