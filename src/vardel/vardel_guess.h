// "Guess geo.": the sectors per cylinder with which a Vardel disk was laid
// out, found from the disk itself. For each candidate n from 32 to 4095,
// the CAT headers of Vardels A, B and C must sit at their first cylinder
// times n and carry their letters. A candidate whose sector lies beyond the
// end of the Device (or cannot be read) does not match.
#pragma once

#include <optional>

#include "disk/sector_access.h"
#include "vardel/vardel_format.h"

namespace retrodisk {

constexpr std::uint32_t GUESS_FIRST = 32;
constexpr std::uint32_t GUESS_LAST = 4095;

struct GuessedGeometry {
    std::uint32_t sectors_per_cylinder = 0;
    // Set when n is a multiple of 17 (17 sectors per track) or else of 32.
    std::optional<std::int32_t> heads;
    std::optional<std::int32_t> sectors_per_track;
};

std::optional<GuessedGeometry> guess_geometry(SectorView& sectors, const VardelTable& table);

// The geometry rule for a found n: 17 wins over 32; anything else is named only.
GuessedGeometry geometry_for(std::uint32_t sectors_per_cylinder);

}  // namespace retrodisk
