/*
 * Deletes a directory entry and releases its cluster chain: free_chain walks and clears the FAT in
 * memory, and remove_entry writes the entry's sector before it writes the FATs.
 */
#include "atari/remove_entry.h"

#include <vector>

#include "atari/pc_names.h"
#include "atari/write_texts.h"

namespace retrodisk {

Result<void> remove_entry(FatVolume& volume, Directory& directory, std::size_t q) {
    const DirEntry e = directory.entry(q);
    if (e.is_directory()) {
        Directory folder;
        if (auto loaded = folder.load_subdirectory(volume, e.first_cluster); !loaded) return loaded.error();
        if (!folder.listed_positions().empty()) return atari_texts::folder_not_empty(pc_name(e.name, volume.code_page()));
    }
    MutableBytes bytes = directory.entry_bytes(q);
    // The old first byte is kept so that the entry in memory can be put back when its sector
    // cannot be written.
    const std::uint8_t first = bytes[ENTRY_NAME];
    bytes[ENTRY_NAME] = ENTRY_DELETED;
    if (auto written = directory.write_back(volume, q); !written) {
        bytes[ENTRY_NAME] = first;
        return written.error();
    }
    free_chain(volume, e.first_cluster);
    auto fats = volume.write_fats();
    volume.count_free_space();
    return fats;
}

std::uint32_t free_chain(FatVolume& volume, std::uint32_t first) {
    const VolumeGeometry& g = volume.geometry();
    // One flag per cluster number up to the last, so a chain that loops back stops at the first
    // cluster met twice.
    std::vector<bool> seen(static_cast<std::size_t>(g.last_cluster()) + 1, false);
    std::uint32_t freed = 0;
    for (std::uint32_t c = first; g.is_cluster(c) && !seen[c];) {
        seen[c] = true;
        const auto next = volume.next_cluster(c);
        // Only clusters that were not already free are counted.
        freed += volume.fat_entry(c) != FAT_FREE;
        volume.set_fat_entry(c, FAT_FREE);
        if (!next) break;
        c = *next;
    }
    return freed;
}

}  // namespace retrodisk
