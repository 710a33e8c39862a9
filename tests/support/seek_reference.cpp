/*
 * Scans raw 512-byte sectors one at a time for boot sectors whose FAT sector starts with 0xF8.
 * Each hit becomes a row, and the scan then skips the partition's span. Sectors past the end of
 * `disk` read as zeros. A colon count follows the same progress steps that are taken as the scan
 * moves forward.
 */
#include "support/seek_reference.h"

#include <algorithm>
#include <array>

#include "core/bytes.h"

namespace retrodisk::testing {

namespace {
constexpr std::size_t S = 512;
}  // namespace

SeekReference reference_search(const std::vector<std::uint8_t>& disk, std::uint64_t count) {
    static const std::array<std::uint8_t, S> zeros{};
    const std::uint64_t held = disk.size() / S;
    auto sector = [&](std::uint64_t s) { return s < held ? Bytes(disk.data() + s * S, S) : Bytes(zeros); };
    SeekReference r;
    std::uint64_t d = 1;
    // p = i*50/count runs from 0 to 49; each step of p above d adds one colon. d starts at 1, so
    // the first colon is not counted. With count 100, i = 10 gives p = 5 and adds 4 colons.
    auto colons_at = [&](std::uint64_t i) {
        for (const std::uint64_t p = i * 50 / count; p > d; ++d) ++r.colons;
    };
    for (std::uint64_t i = 0; i < count;) {
        // Zero sectors have 0 at byte 0x15, not 0xF8, so no more rows can turn up. Jumping to
        // count-1 adds the remaining colons, up to 48 in all for count 100.
        if (i >= held) {  // zeros to the end: only the colons move
            colons_at(count - 1);
            break;
        }
        const Bytes b = sector(i);
        colons_at(i);
        if (u8(b, 0x15) == 0xF8 && u8(b, 0x10) == 2 && u8(b, 0x0B) == 0 && u8(b, 0x0C) <= 0x80 &&
            (u8(b, 0x0C) / 2) * u8(b, 0x0D) <= 64) {
            const std::uint32_t f = u8(b, 0x0C) / 2;
            const std::uint32_t total = le16(b, 0x13) ? le16(b, 0x13) : le32(b, 0x20);
            // f is byte 0x0C halved, and the FAT sits reserved (0x0E) times f sectors after the
            // boot sector; 0x0C = 2 and 0x0E = 1 put it at i + 1.
            const std::uint64_t fat = i + std::uint64_t{le16(b, 0x0E)} * f;
            if (fat < count && u8(sector(fat), 0) == 0xF8) {
                const std::uint64_t span = std::uint64_t{f} * total;
                FoundPartition row{static_cast<std::uint32_t>(i),
                                   static_cast<std::uint32_t>(std::min<std::uint64_t>(span, UINT32_MAX)), false};
                // A row counts as part of a chain when the sector before it has "GEM" or "BGM" at
                // 0x1C7.
                if (i > 0 && (has_text(sector(i - 1), 0x1C7, "GEM") || has_text(sector(i - 1), 0x1C7, "BGM")))
                    row.in_chain = true;
                r.rows.push_back(row);
                // The max of 1 makes sure a span of zero still moves the scan forward.
                i += std::max<std::uint64_t>(span, 1);
                continue;
            }
        }
        ++i;
    }
    return r;
}

}  // namespace retrodisk::testing
