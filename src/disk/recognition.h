// Recognition: what sector 0 of a Device holds.
//
// Two variants: one for a physical drive (on a raw 512-byte sector 0), one
// for an image file (on its first bytes, with the image format chosen and
// the data offset). Each later success overwrites the text of an earlier
// one; the tests and their order are part of the behaviour.
#pragma once

#include <optional>
#include <string>

#include "core/bytes.h"
#include "disk/device_state.h"

namespace retrodisk {

struct Geometry {
    std::int32_t cylinders = 0;
    std::int32_t heads = 0;
    std::int32_t sectors_per_track = 0;
    bool operator==(const Geometry&) const = default;
};

struct Recognition {
    std::string text;  // shown in the "Info" box; empty for nothing
    ContentKind content_kind = CONTENT_UNKNOWN;
    bool gemdos_swapped = false;
    // PLUSIDEDOS geometry (drive variant only).
    std::optional<Geometry> geometry;
    // The format radio button that the recognition selects, if any.
    std::optional<ImageFormat> select_format;
};

// Drive variant on a 512-byte sector (shorter input reads as zero).
Recognition recognise_drive(Bytes sector0);

// Image variant on the first bytes of an image file (at least
// data_offset + 512 for the data tests to see the whole first sector;
// missing bytes read as zero), with the chosen format and data offset.
Recognition recognise_image(Bytes first_bytes, ImageFormat format, std::uint32_t data_offset);

}  // namespace retrodisk
