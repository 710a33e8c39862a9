/*
 * Searches a disk's raw sectors for FAT boot sectors whose first FAT starts with 0xF8, and reports
 * each hit as a FoundPartition with a display line. seek_partitions reads SEEK_CHUNK_SECTORS at a
 * time and probes each sector. After a hit it jumps over the partition's whole span, so sectors
 * inside it are not probed. Colons and the SeekObserver carry progress, stop requests and hits to
 * the caller.
 */
#include "atari/partition_search.h"

#include <algorithm>
#include <array>

#include "atari/write_texts.h"
#include "disk/recognition.h"

namespace retrodisk {
namespace {

constexpr std::size_t SECTOR = 512;

// The 310 colons: one more each time i * 50 / count passes the colons shown.
class Colons {
public:
    Colons(Observer& observer, std::uint64_t count) : observer_(observer), count_(count) {}
    void at(std::uint64_t i) {
        const std::uint64_t p = i * 50 / count_;  // i < count <= 2^32 * 512: no overflow
        while (p > shown_) {
            observer_.step();
            ++shown_;
        }
    }

private:
    Observer& observer_;
    std::uint64_t count_;
    // One colon counts as already shown. With count 1000, for example, i = 40 gives p = 2 and so
    // one more step.
    std::uint64_t shown_ = 1;
};

// Reads raw sector s; nothing when the Device's data ends before it.
Result<std::optional<std::array<std::uint8_t, SECTOR>>> read_one(SectorView& raw, std::uint64_t s) {
    std::array<std::uint8_t, SECTOR> sector{};
    auto got = raw.read_up_to(s, 1, sector);
    if (!got) return atari_texts::device_read_failed("sector " + std::to_string(s) + ": " + got.error().describe());
    // A short read means the data ends before sector s. That is no error: the caller treats it as
    // no FAT there.
    if (*got != 1) return std::optional<std::array<std::uint8_t, SECTOR>>{};
    return std::optional{sector};
}

struct Probe {
    bool found = false;
    FoundPartition row;
    std::uint64_t span = 0;  // raw sectors the partition covers
};

// The test of sector i (its bytes in `b`): candidate, then its first FAT.
Result<Probe> probe(SectorView& raw, std::uint64_t i, Bytes b) {
    Probe probe;
    if (!is_boot_candidate(b)) return probe;
    // With byte 0x0B zero, bytes per sector is byte 0x0C times 256. Halving byte 0x0C gives
    // 512-byte raw sectors per logical sector: 4 (1024 bytes) gives f = 2.
    const std::uint32_t f = u8(b, 0x0C) / 2;
    const std::uint16_t total16 = le16(b, 0x13);
    const std::uint32_t total = total16 ? total16 : le32(b, 0x20);
    // The reserved-sector count (0x0E) in raw sectors locates the first FAT. For example, 1
    // reserved sector with f = 2 puts it at i + 2.
    const std::uint64_t fat = i + std::uint64_t{le16(b, 0x0E)} * f;
    auto fat_sector = read_one(raw, fat);
    if (!fat_sector) return fat_sector.error();
    if (!*fat_sector || (**fat_sector)[0] != 0xF8) return probe;

    probe.found = true;
    // The span is in raw sectors. part_size is clamped to 32 bits, but the search skips the full
    // span.
    probe.span = std::uint64_t{f} * total;
    probe.row.part_start = static_cast<std::uint32_t>(i);
    probe.row.part_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(probe.span, UINT32_MAX));
    if (i > 0) {
        auto before = read_one(raw, i - 1);
        if (!before) return before.error();
        if (*before && is_atari_partition_id(atari_id_at(**before, 0x1C7)))
            probe.row.in_chain = true;
    }
    return probe;
}

}  // namespace

bool is_boot_candidate(Bytes b) {
    if (b.size() < SECTOR) return false;
    const unsigned f = u8(b, 0x0C) / 2u;
    // The boot sector must give media byte 0xF8 at 0x15 and two FATs. Its sector size must be a
    // multiple of 256 up to 32768 bytes, and a cluster may span at most 64 raw sectors.
    return u8(b, 0x15) == 0xF8 && u8(b, 0x10) == 2 && u8(b, 0x0B) == 0 && u8(b, 0x0C) <= 0x80 &&
           f * u8(b, 0x0D) <= 64;
}

std::string found_partition_line(const FoundPartition& row) {
    // 2048 raw sectors of 512 bytes make one MB: 409600 sectors show as 200 MB.
    std::string line = std::to_string(row.part_start) + "  " + std::to_string(row.part_size / 2048) + " MB";
    if (row.in_chain) line += " Ext";
    return line;
}

SeekResult seek_partitions(SectorView& raw, std::uint64_t sector_count, SeekObserver& observer) {
    SeekResult result;
    Colons colons(observer, sector_count);
    std::vector<std::uint8_t> chunk(std::size_t{SEEK_CHUNK_SECTORS} * SECTOR);

    std::uint64_t i = 0;
    while (i < sector_count) {
        if (observer.stop_requested()) {
            result.stopped = true;
            break;
        }
        const std::uint64_t first = i;
        const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(SEEK_CHUNK_SECTORS, sector_count - i));
        // read_up_to gives how many sectors arrived. Fewer than wanted means the data ends inside
        // this chunk.
        auto got = raw.read_up_to(first, wanted, MutableBytes(chunk.data(), wanted * SECTOR));
        if (!got) {
            result.failure = atari_texts::device_read_failed("sectors " + std::to_string(first) + " to " +
                                                             std::to_string(first + wanted - 1) + ": " +
                                                             got.error().describe());
            break;
        }
        const std::uint64_t have = *got;  // fewer: the Device's data ends here
        while (i < first + have) {
            colons.at(i);
            const Bytes b(chunk.data() + (i - first) * SECTOR, SECTOR);
            auto p = probe(raw, i, b);
            if (!p) {
                result.failure = p.error();
                // `searched` stops at the sector whose probe failed.
                result.searched = i;
                return result;
            }
            if (!p->found) {
                ++i;
                continue;
            }
            const std::string line = found_partition_line(p->row);
            result.rows.push_back(p->row);
            result.lines.push_back(line);
            observer.found(p->row, line);
            // A span of 0 (a boot sector counting no sectors) must not hold the search.
            i += std::max<std::uint64_t>(p->span, 1);
            // The table counts as full only when disk remains past the last hit; reaching the
            // maximum at the very end does not.
            if (result.rows.size() == FOUND_PARTITIONS_MAX && i < sector_count) {
                result.table_full = true;
                result.searched = std::min(i, sector_count);
                return result;
            }
        }
        observer.advanced(std::min(i, sector_count), sector_count, std::min(i, sector_count) * SECTOR);
        if (have < wanted) break;
    }
    // A span jump can carry i past the end, so the count searched is clamped.
    result.searched = std::min(i, sector_count);
    return result;
}

}  // namespace retrodisk
