#include "disk/geometry.h"

#include <algorithm>

namespace retrodisk {

Geometry default_geometry(std::uint32_t sector_count) {
    const std::uint32_t x = sector_count - 1000u;
    std::int32_t heads = 32;
    if (x < 33280u) heads = 2;
    else if (x < 66048u) heads = 4;
    else if (x < 262656u) heads = 8;
    else if (x < 524800u) heads = 16;
    const auto cylinders = static_cast<std::int32_t>(sector_count / (static_cast<std::uint32_t>(heads) * 32u));
    return Geometry{cylinders, heads, 32};
}

std::uint32_t chs_sector_count(std::int32_t sectors_per_track, std::int32_t heads, std::int32_t cylinders) {
    return static_cast<std::uint32_t>(sectors_per_track) * static_cast<std::uint32_t>(heads) *
           static_cast<std::uint32_t>(cylinders);
}

LbaResult lba_translation(std::int32_t sectors_per_track, std::int32_t heads, std::int32_t cylinders) {
    LbaResult r;
    r.sector_count = chs_sector_count(sectors_per_track, heads, cylinders);
    r.geometry = Geometry{static_cast<std::int32_t>(r.sector_count / 256u), 8, 32};
    return r;
}

Geometry raw_image_geometry(std::uint64_t file_length) {
    // Files of 2^32 sectors and more count as many as 32 bits hold.
    const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(file_length / 512, 0xFFFFFFFFu));
    return Geometry{static_cast<std::int32_t>(count / 256u), 8, 32};
}

}  // namespace retrodisk
