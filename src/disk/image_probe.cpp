// "Open Image file": what an image file holds when opened with a chosen
// format, and the path tail shown beside it.
#include <algorithm>
#include <limits>
#include <vector>

#include "disk/disk_texts.h"
#include "disk/geometry.h"
#include "disk/hdf.h"
#include "disk/imaging.h"

namespace retrodisk {
namespace {

// The first `count` bytes of `file` (fewer when it is shorter).
Result<std::vector<std::uint8_t>> first_bytes(BlockDevice& file, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    const auto got = file.read_at(0, bytes);
    if (!got) return disk_texts::file_open_failed(got.error().detail);
    bytes.resize(*got);
    return bytes;
}

}  // namespace

Result<ImageProbe> probe_image(BlockDevice& file, ImageFormat chosen) {
    const auto length = file.size();
    if (!length) return disk_texts::file_open_failed(length.error().detail);
    auto first = first_bytes(file, IMAGE_PROBE_BYTES);
    if (!first) return first.error();

    ImageProbe probe;
    if (chosen == RAW) {
        probe.sector_count = *length / PHYSICAL_SECTOR;
        probe.geometry = raw_image_geometry(*length);
    } else {
        const HdfInfo info = read_hdf_info(*first, *length);
        probe.data_offset = info.data_offset;
        probe.geometry = Geometry{info.cylinders, info.heads, info.sectors_per_track};
        probe.sector_count = info.sector_count;
        // A foreign header may put the data beyond the first 640 bytes; the
        // recognition wants the whole first sector.
        const std::size_t wanted = std::size_t{info.data_offset} + PHYSICAL_SECTOR;
        if (wanted > IMAGE_PROBE_BYTES) {
            first = first_bytes(file, wanted);
            if (!first) return first.error();
        }
    }
    probe.recognition = recognise_image(*first, chosen, probe.data_offset);
    return probe;
}

std::string path_tail(const std::string& path) {
    constexpr std::size_t TAIL_CHARACTERS = 25;
    // Count characters, not bytes, so a UTF-8 sequence is never cut in two.
    std::size_t start = path.size();
    std::size_t characters = 0;
    while (start > 0 && characters < TAIL_CHARACTERS) {
        --start;
        while (start > 0 && (static_cast<unsigned char>(path[start]) & 0xC0) == 0x80) --start;
        ++characters;
    }
    return path.substr(start);
}

}  // namespace retrodisk
