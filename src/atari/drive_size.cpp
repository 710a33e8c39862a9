#include "atari/drive_size.h"

#include "atari/partition_table.h"

namespace retrodisk {
namespace {

constexpr int MAX_CHAIN_PARTITIONS = 25;

bool read_sector(BlockDevice& device, std::uint64_t n, Sector0& into) {
    into.fill(0);
    auto got = device.read_at(n * PHYSICAL_SECTOR, into);
    return got.ok() && *got == into.size();
}

}  // namespace

std::uint32_t atari_chain_size(BlockDevice& device) {
    Sector0 root{};
    read_sector(device, 0, root);  // a failed read leaves zeros, which find nothing
    std::uint32_t best_start = 0, best_size = 0;
    int found = 0;
    walk_atari_root(
        root, [&](std::uint64_t sector, Sector0& into) { return read_sector(device, sector, into); },
        [&](const AtariPartition& p) {
            // The sum of a chain's sector and an entry's start is taken in 32 bits.
            const auto start = static_cast<std::uint32_t>(p.start);
            if (start > best_start) best_start = start, best_size = p.size;
            return ++found < MAX_CHAIN_PARTITIONS;
        });
    return best_start == 0 ? 0 : best_start + best_size;
}

}  // namespace retrodisk
