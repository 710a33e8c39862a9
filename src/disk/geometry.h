// Geometry arithmetic behind the CHS fields, "Size CHS" and "LBA".
#pragma once

#include <cstdint>

#include "disk/recognition.h"

namespace retrodisk {

// The default geometry of a drive of `sector_count` sectors: 32 sectors per
// track; heads by x = count - 1000 (unsigned 32-bit, so counts below 1000
// wrap to a huge x): < 33,280 two, < 66,048 four, < 262,656 eight,
// < 524,800 sixteen, else 32; cylinders = count / (heads * 32).
// Counts of 2^32 and more take 32 heads; cylinders beyond 2^31 - 1 are kept
// at that.
Geometry default_geometry(std::uint64_t sector_count);

// "Size CHS": sectors per track x heads x cylinders, in 64 bits (negative
// fields count as 0).
std::uint64_t chs_sector_count(std::int32_t sectors_per_track, std::int32_t heads, std::int32_t cylinders);

struct LbaResult {
    std::uint64_t sector_count = 0;  // the product of the fields, kept as it is
    Geometry geometry;               // 32 sectors, 8 heads, count / 256 cylinders
};

// "LBA": the geometry translated to 32 sectors x 8 heads.
LbaResult lba_translation(std::int32_t sectors_per_track, std::int32_t heads, std::int32_t cylinders);

// The RAW image rule of "Open Image file": 8 heads, 32 sectors, length / 512
// sectors, sectors / 256 cylinders.
Geometry raw_image_geometry(std::uint64_t file_length);

}  // namespace retrodisk
