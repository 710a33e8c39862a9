// The HDF header reader: geometry, flags, data offset and sector count from
// a file's first bytes and its length, and the format "auto" guesses.
//
// Input: 6 bytes of claimed file length (the file is at least as long as
// the bytes that follow), then the file's first bytes.
#include <algorithm>

#include "disk/hdf.h"
#include "fuzz/fuzz_support.h"

using namespace retrodisk;
using namespace retrodisk::fuzz;

namespace {

SeedList seeds() {
    SeedList out;
    const auto header = [](bool half, int c, int h, int s) {
        const HdfHeader hh = make_hdf_header(half, c, h, s);
        return Seed(hh.begin(), hh.end());
    };
    Seed foreign = header(false, 1024, 16, 63);
    foreign[7] = 0x11;
    foreign[HDF_OFFSET_DATA_OFFSET] = 0x00;
    foreign[HDF_OFFSET_DATA_OFFSET + 1] = 0x02;  // data at 512
    const std::uint64_t four_g_sectors = (std::uint64_t{1} << 32) * 512 + 128;
    out.push_back(joined({le_bytes(0, 6), header(false, 980, 8, 32)}));
    out.push_back(joined({le_bytes(256128, 6), header(true, 1000, 16, 16)}));
    out.push_back(joined({le_bytes(1 << 20, 6), foreign}));
    out.push_back(joined({le_bytes(four_g_sectors, 6), header(false, 65535, 255, 255)}));
    out.push_back(joined({le_bytes(four_g_sectors * 2, 6), header(true, 0, 0, 0)}));
    out.push_back(joined({le_bytes(100, 6), Seed{'R', 'S', '-', 'I', 'D', 'E', 0x1A, 0x10, 0x01}}));
    return out;
}

}  // namespace

RETRODISK_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint64_t claimed = in.u64(6);
    const auto first = in.rest();
    const std::uint64_t length = std::max<std::uint64_t>(claimed, first.size());

    const HdfInfo info = read_hdf_info(first, length);
    FUZZ_CHECK(info.data_offset >= HDF_HEADER_SIZE && info.data_offset <= 0xFFFF);
    FUZZ_CHECK(info.signature || info.data_offset == HDF_HEADER_SIZE);
    // The count is the whole sectors after the data offset, never wrapped.
    const std::uint64_t unit = info.flags == HDF_FLAG_HALF_SECTORS ? 256 : 512;
    const std::uint64_t stored = length > info.data_offset ? (length - info.data_offset) / unit : 0;
    FUZZ_CHECK(info.sector_count == stored);
    FUZZ_CHECK(info.cylinders >= 0 && info.cylinders <= 0xFFFF);
    FUZZ_CHECK(info.heads >= 0 && info.heads <= 0xFF && info.sectors_per_track >= 0 && info.sectors_per_track <= 0xFF);

    // A header written from what was read reads back the same.
    const bool half = info.flags == HDF_FLAG_HALF_SECTORS;
    const HdfHeader again = make_hdf_header(half, info.cylinders, info.heads, info.sectors_per_track);
    const HdfInfo back = read_hdf_info(again, length);
    FUZZ_CHECK(back.cylinders == info.cylinders && back.heads == info.heads &&
               back.sectors_per_track == info.sectors_per_track && back.signature);
    FUZZ_CHECK(guess_image_format(again) == (half ? HDF256 : HDF));

    const ImageFormat guessed = guess_image_format(first);
    FUZZ_CHECK(guessed == RAW || guessed == HDF || guessed == HDF256);
    FUZZ_CHECK(guessed == RAW || info.signature);
    FUZZ_CHECK(guessed != HDF256 || half);
    return 0;
}
