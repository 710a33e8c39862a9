/*
 * Tries each candidate cylinder size and accepts the first for which the CAT headers of A, B and C
 * carry their letters. The match is then split into heads and sectors per track.
 */
#include "vardel/vardel_guess.h"

#include <vector>

namespace retrodisk {

GuessedGeometry geometry_for(std::uint32_t n) {
    GuessedGeometry g;
    g.sectors_per_cylinder = n;
    // 17 is tried first: n = 544 divides by both numbers and gives 17 sectors x 32 heads, while 64
    // gives 32 x 2.
    if (n % 17 == 0) {
        g.sectors_per_track = 17;
        g.heads = static_cast<std::int32_t>(n / 17);
    } else if (n % 32 == 0) {
        g.sectors_per_track = 32;
        g.heads = static_cast<std::int32_t>(n / 32);
    }
    return g;
}

std::optional<GuessedGeometry> guess_geometry(SectorView& sectors, const VardelTable& table) {
    auto total = sectors.count();
    // An unknown sector count becomes 0, so every candidate fails the bound test and no geometry
    // is found.
    const std::uint64_t count = total ? *total : 0;
    std::vector<std::uint8_t> sector(sectors.sector_size());
    auto header_letter_is = [&](std::size_t k, std::uint32_t n, std::uint8_t letter) {
        const std::uint64_t s = static_cast<std::uint64_t>(table.entries[k].first_cylinder) * n;
        if (s >= count) return false;
        if (!sectors.read(s, 1, sector)) return false;
        return sector[HEADER_LETTER] == letter;
    };
    for (std::uint32_t n = GUESS_FIRST; n <= GUESS_LAST; ++n) {
        if (header_letter_is(0, n, 'A') && header_letter_is(1, n, 'B') && header_letter_is(2, n, 'C'))
            return geometry_for(n);
    }
    return std::nullopt;
}

}  // namespace retrodisk
