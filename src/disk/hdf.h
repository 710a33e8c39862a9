// The HDF hard-disk image: a header that starts "RS-IDE", then the sectors.
// "HDF" stores 512 bytes per sector, "HDF 256" (flags bit 0) 256.
//
// Header, as this program writes it (128 bytes, little-endian):
//   0    6   "RS-IDE"                    signature
//   6    1   0x1A                        end-of-text mark
//   7    1   0x10                        revision 1.0
//   8    1   flags                       1 = 256 bytes stored per sector
//   9    2   128                         offset of the sector data
//   11   11  0                           reserved
//   22   106 identity block: words 0..52 of ATA IDENTIFY DEVICE
//        22  0x848A general configuration
//        24  cylinders (16 bits)
//        28  heads (low byte)
//        32  0x0200 bytes per sector
//        34  sectors per track (low byte)
//        36  03 00 00 D4 sector count of the template's own 980/8/32
//        42  "    zobu  made      " serial number, 62.. spaces (firmware,
//            model), 116 0x0001, 120 0x0300, 124 0x0200
// Files made by other tools may carry revision 1.1 with a longer header:
// the data offset field at 9 then says where the sectors start.
#pragma once

#include <array>
#include <cstdint>

#include "core/bytes.h"
#include "disk/device_state.h"

namespace retrodisk {

constexpr std::size_t HDF_HEADER_SIZE = 128;
constexpr std::size_t HDF_OFFSET_FLAGS = 8;
constexpr std::size_t HDF_OFFSET_DATA_OFFSET = 9;
constexpr std::size_t HDF_OFFSET_CYLINDERS = 24;
constexpr std::size_t HDF_OFFSET_HEADS = 28;
constexpr std::size_t HDF_OFFSET_SECTORS = 34;
constexpr std::uint8_t HDF_FLAG_HALF_SECTORS = 1;
// How many first bytes of an image "Open Image file" reads: the header and
// the first 512 bytes of data.
constexpr std::size_t IMAGE_PROBE_BYTES = 640;

using HdfHeader = std::array<std::uint8_t, HDF_HEADER_SIZE>;

// The fixed header image, 980 cylinders, 8 heads, 32 sectors, flags 0.
const HdfHeader& hdf_header_template();

// The header for a geometry: the template with flags, the cylinder word and
// the low bytes of heads and of sectors per track patched. A value that does
// not fit its field is stored as the field's largest (65535 cylinders, 255
// heads or sectors), never as its low bits; negative values as 0.
HdfHeader make_hdf_header(bool half_sectors, std::int32_t cylinders, std::int32_t heads,
                          std::int32_t sectors_per_track);

struct HdfInfo {
    std::int32_t cylinders = 0;
    std::int32_t heads = 0;
    std::int32_t sectors_per_track = 0;
    std::uint8_t flags = 0;
    std::uint32_t data_offset = HDF_HEADER_SIZE;
    std::uint64_t sector_count = 0;
    bool signature = false;  // starts with "RS-IDE"
};

// Reads the geometry of a file opened as HDF or HDF 256 from its first bytes
// (at least the 35 that carry the geometry; fewer read as zero) and its
// length. The data offset is 128, or a foreign header's own offset field
// when the file starts "RS-IDE" and that field is 128 or more. The sector
// count uses 256-byte sectors when flags is 1, else 512, counted from the
// data offset (0 for a file shorter than its header).
HdfInfo read_hdf_info(Bytes first_bytes, std::uint64_t file_length);

// The format "auto" picks for an image file: HDF for the signature with
// flags 0, HDF 256 with flags 1, else RAW.
ImageFormat guess_image_format(Bytes first_bytes);

}  // namespace retrodisk
