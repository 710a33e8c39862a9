#include "disk/drive_list.h"

#include <array>

#include "disk/atari_icd.h"

namespace retrodisk {
namespace {

constexpr std::size_t ROOT_ENTRY_FIRST = 454;  // flag byte of root entry 0
constexpr std::size_t ROOT_ENTRY_SIZE = 12;    // flag, 3-char id, be32 start, be32 size
constexpr int MAX_CHAIN_PARTITIONS = 25;

struct Entry {
    std::string_view id;
    std::uint32_t start;
    std::uint32_t size;
};

Entry root_entry(Bytes sector, int k) {
    const std::size_t at = ROOT_ENTRY_FIRST + ROOT_ENTRY_SIZE * static_cast<std::size_t>(k);
    const char* id = reinterpret_cast<const char*>(sector.data() + at + 1);
    return Entry{std::string_view(id, 3), be32(sector, at + 4), be32(sector, at + 8)};
}

bool is_partition(std::string_view id) { return id == "GEM" || id == "BGM"; }

bool read_sector(BlockDevice& device, std::uint32_t n, std::array<std::uint8_t, 512>& into) {
    into.fill(0);
    auto got = device.read_at(static_cast<std::uint64_t>(n) * 512, into);
    return got.ok() && *got == into.size();
}

}  // namespace

std::string drive_list_line(const DriveInfo& drive) {
    std::string line = std::to_string(drive.number) + ": ";
    if (drive.sectors == 0) return line + " - - - -";
    if (drive.removable) line += "Removable, ";
    line += std::to_string(drive.sectors) + " sectors = " + std::to_string(drive.sectors / 2048) + " MB";
    if (line.size() > DRIVE_LINE_CHARS) line.resize(DRIVE_LINE_CHARS);
    return line;
}

std::uint32_t atari_chain_size(BlockDevice& device) {
    std::array<std::uint8_t, 512> root{};
    read_sector(device, 0, root);  // a failed read leaves zeros, which find nothing
    std::uint32_t best_start = 0, best_size = 0;
    int found = 0;
    auto consider = [&](std::uint32_t start, std::uint32_t size) {
        if (start > best_start) best_start = start, best_size = size;
        ++found;
    };
    for (int k = 0; k < 4 && found < MAX_CHAIN_PARTITIONS; ++k) {
        const Entry e = root_entry(root, k);
        if (is_partition(e.id)) {
            consider(e.start, e.size);
        } else if (e.id == "XGM") {
            const std::uint32_t base = e.start;
            std::uint32_t current = base;
            std::array<std::uint8_t, 512> ext{};
            while (found < MAX_CHAIN_PARTITIONS && read_sector(device, current, ext)) {
                const Entry first = root_entry(ext, 0);
                if (!is_partition(first.id)) break;
                consider(first.start + current, first.size);
                const Entry next = root_entry(ext, 1);
                if (next.id != "XGM") break;
                current = base + next.start;
            }
        }
    }
    for (const IcdPartition& p : icd_partitions(root))
        if (found < MAX_CHAIN_PARTITIONS) consider(p.start, p.size);
    return best_start == 0 ? 0 : best_start + best_size;
}

}  // namespace retrodisk
