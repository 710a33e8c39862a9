/*
 * Builds the fixed HDF header once and patches it per geometry. It also reads the geometry, data
 * offset and sector count back from a file's first bytes, and picks RAW, HDF or HDF 256 from the
 * signature and flags byte. The field offsets come from the HDF_OFFSET_ constants. Heads and
 * sectors are stored as single bytes, while cylinders and the data offset are little-endian 16-bit
 * words.
 */
#include "disk/hdf.h"

#include <algorithm>
#include <cstring>

namespace retrodisk {
namespace {

HdfHeader build_template() {
    HdfHeader h{};
    std::memcpy(h.data(), "RS-IDE", 6);
    h[6] = 0x1A;
    h[7] = 0x10;
    put_le16(h, HDF_OFFSET_DATA_OFFSET, HDF_HEADER_SIZE);
    put_le16(h, 22, 0x848A);
    put_le16(h, HDF_OFFSET_CYLINDERS, 980);
    put_le16(h, HDF_OFFSET_HEADS, 8);
    put_le16(h, 32, 0x0200);
    put_le16(h, HDF_OFFSET_SECTORS, 32);
    const std::uint8_t count[] = {0x03, 0x00, 0x00, 0xD4};
    std::memcpy(h.data() + 36, count, sizeof count);
    std::memcpy(h.data() + 42, "    zobu  made      ", 20);
    std::memset(h.data() + 62, ' ', 6 + 8 + 40);
    put_le16(h, 116, 0x0001);
    put_le16(h, 120, 0x0300);
    put_le16(h, 124, 0x0200);
    return h;
}

}  // namespace

const HdfHeader& hdf_header_template() {
    // A function-local static is built on first call, once, with thread-safe initialisation. Every
    // header is a copy of it.
    static const HdfHeader header = build_template();
    return header;
}

HdfHeader make_hdf_header(bool half_sectors, std::int32_t cylinders, std::int32_t heads,
                          std::int32_t sectors_per_track) {
    HdfHeader h = hdf_header_template();
    // Only the flags byte changes, so a header without half sectors gets flags 0 again.
    h[HDF_OFFSET_FLAGS] = half_sectors ? HDF_FLAG_HALF_SECTORS : 0;
    // std::clamp saturates rather than wraps: 70000 cylinders gives 65535, and -5 gives 0.
    put_le16(h, HDF_OFFSET_CYLINDERS, static_cast<std::uint16_t>(std::clamp(cylinders, 0, 0xFFFF)));
    // Only the low byte is written. The template's high byte of the heads and sectors words is 0,
    // so they stay 0.
    h[HDF_OFFSET_HEADS] = static_cast<std::uint8_t>(std::clamp(heads, 0, 0xFF));
    h[HDF_OFFSET_SECTORS] = static_cast<std::uint8_t>(std::clamp(sectors_per_track, 0, 0xFF));
    return h;
}

HdfInfo read_hdf_info(Bytes first_bytes, std::uint64_t file_length) {
    std::array<std::uint8_t, HDF_HEADER_SIZE> h{};
    // Input shorter than 128 bytes leaves the rest of h zero, so missing fields read as 0.
    std::copy_n(first_bytes.begin(), std::min(first_bytes.size(), h.size()), h.begin());
    HdfInfo info;
    info.signature = has_text(h, 0, "RS-IDE");
    info.flags = h[HDF_OFFSET_FLAGS];
    info.cylinders = le16(h, HDF_OFFSET_CYLINDERS);
    info.heads = h[HDF_OFFSET_HEADS];
    info.sectors_per_track = h[HDF_OFFSET_SECTORS];
    const std::uint32_t stated = le16(h, HDF_OFFSET_DATA_OFFSET);
    // Without the signature, or with a stated offset below 128, data_offset stays at its default
    // of 128.
    if (info.signature && stated >= HDF_HEADER_SIZE) info.data_offset = stated;
    // Only flags exactly 1 means 256-byte units, so flags 3 counts 512-byte sectors.
    const std::uint64_t unit = info.flags == HDF_FLAG_HALF_SECTORS ? 256 : 512;
    const std::uint64_t data = file_length > info.data_offset ? file_length - info.data_offset : 0;
    // A length of 1,048,704 with offset 128 leaves 1,048,576 data bytes: 2048 sectors, or 4096 in
    // 256-byte units. A file no longer than the offset gives 0.
    info.sector_count = data / unit;
    return info;
}

ImageFormat guess_image_format(Bytes first_bytes) {
    // A probe of 8 bytes or fewer has no flags byte and counts as RAW.
    if (!has_text(first_bytes, 0, "RS-IDE") || first_bytes.size() <= HDF_OFFSET_FLAGS) return RAW;
    const std::uint8_t flags = first_bytes[HDF_OFFSET_FLAGS];
    if (flags == 0) return HDF;
    if (flags == HDF_FLAG_HALF_SECTORS) return HDF256;
    return RAW;
}

}  // namespace retrodisk
