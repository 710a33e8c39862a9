/*
 * Gathers start and size from the eight further partition entries, in entry order. It does so only
 * when the first entry's identifier shows that these bytes are entries at all.
 */
#include "atari/atari_icd.h"

#include "disk/recognition.h"

namespace retrodisk {
namespace {

constexpr std::size_t ENTRY_SIZE = 12;
constexpr std::size_t ENTRY_ID = 1;
constexpr std::size_t ENTRY_START = 4;
constexpr std::size_t ENTRY_SIZE_FIELD = 8;

bool names_partition(Bytes sector, std::size_t entry) {
    return is_atari_partition_id(atari_id_at(sector, entry + ENTRY_ID));
}

}  // namespace

std::vector<IcdPartition> icd_partitions(Bytes root_sector) {
    std::vector<IcdPartition> out;
    // A sector shorter than 0x156 + 8 * 12 = 438 bytes yields none.
    if (root_sector.size() < ICD_ENTRY_OFFSET + ICD_ENTRIES * ENTRY_SIZE) return out;
    if (!names_partition(root_sector, ICD_ENTRY_OFFSET)) return out;
    for (std::size_t k = 0; k < ICD_ENTRIES; ++k) {
        const std::size_t e = ICD_ENTRY_OFFSET + ENTRY_SIZE * k;
        // An entry with another identifier is skipped; the scan still goes on to the later ones.
        if (names_partition(root_sector, e))
            out.push_back({be32(root_sector, e + ENTRY_START), be32(root_sector, e + ENTRY_SIZE_FIELD)});
    }
    return out;
}

}  // namespace retrodisk
