/*
 * Works out CHS geometries and sector counts from a drive size, from CHS fields or from an image
 * length, holding cylinders within 32 bits and sector counts within 64.
 */
#include "disk/geometry.h"

#include <algorithm>
#include <limits>

namespace retrodisk {
namespace {

std::int32_t cylinders_of(std::uint64_t count) {
    // Cylinder counts above 2^31 - 1 stay at 2^31 - 1 instead of wrapping negative.
    return static_cast<std::int32_t>(std::min<std::uint64_t>(count, std::numeric_limits<std::int32_t>::max()));
}

std::uint64_t non_negative(std::int32_t field) { return field > 0 ? static_cast<std::uint64_t>(field) : 0; }

}  // namespace

Geometry default_geometry(std::uint64_t sector_count) {
    // x = count - 1000 in 32 bits: counts below 1000 wrap to a huge x.
    std::int32_t heads = 32;
    if (sector_count <= 0xFFFFFFFFull) {
        const std::uint32_t x = static_cast<std::uint32_t>(sector_count) - 1000u;
        // Example: 50000 sectors give x = 49000, so 4 heads and 50000 / 128 = 390 cylinders, and
        // 1000 sectors give x = 0, so 2 heads and 15 cylinders.
        if (x < 33280u) heads = 2;
        else if (x < 66048u) heads = 4;
        else if (x < 262656u) heads = 8;
        else if (x < 524800u) heads = 16;
    }
    return Geometry{cylinders_of(sector_count / (static_cast<std::uint64_t>(heads) * 32u)), heads, 32};
}

std::uint64_t chs_sector_count(std::int32_t sectors_per_track, std::int32_t heads, std::int32_t cylinders) {
    // Each factor is below 2^31: the product of three cannot reach 2^93,
    // so it is kept to 2^64 - 1 in two checked steps.
    const std::uint64_t per_cylinder = non_negative(sectors_per_track) * non_negative(heads);
    const std::uint64_t c = non_negative(cylinders);
    // Saturates at 2^64 - 1 instead of wrapping when the product would overflow.
    if (c != 0 && per_cylinder > std::numeric_limits<std::uint64_t>::max() / c)
        return std::numeric_limits<std::uint64_t>::max();
    return per_cylinder * c;
}

LbaResult lba_translation(std::int32_t sectors_per_track, std::int32_t heads, std::int32_t cylinders) {
    LbaResult r;
    r.sector_count = chs_sector_count(sectors_per_track, heads, cylinders);
    r.geometry = Geometry{cylinders_of(r.sector_count / 256u), 8, 32};
    return r;
}

Geometry raw_image_geometry(std::uint64_t file_length) {
    // 8 heads of 32 sectors make 256 sectors per cylinder, so a 64 MiB file is 131072 sectors and
    // 512 cylinders.
    return Geometry{cylinders_of(file_length / 512 / 256u), 8, 32};
}

}  // namespace retrodisk
