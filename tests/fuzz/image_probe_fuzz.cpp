// "Open Image file": geometry, sector count and recognition of an image file
// opened as RAW, HDF or HDF 256, over a device that may claim far more bytes
// than it holds (a sparse file, a fake drive of 2^32 sectors and more).
//
// Input: the chosen format (a byte, modulo 3), 6 bytes of claimed length,
// then the file's bytes.
#include "disk/geometry.h"
#include "disk/hdf.h"
#include "disk/imaging.h"
#include "fuzz/fuzz_support.h"

using namespace retrodisk;
using namespace retrodisk::fuzz;

namespace {

SeedList seeds() {
    const auto header = [](bool half) {
        const HdfHeader h = make_hdf_header(half, 980, 8, 32);
        return Seed(h.begin(), h.end());
    };
    Seed boot(512, 0);
    boot[21] = 0xF8;
    boot[510] = 0x55;
    boot[511] = 0xAA;
    Seed vardel(512, 0);
    vardel[0] = 'A';
    vardel[12] = 'B';
    vardel[24] = 'C';
    Seed foreign = header(false);
    foreign[HDF_OFFSET_DATA_OFFSET + 1] = 0x04;  // data at 1024
    const std::uint64_t huge = (std::uint64_t{1} << 32) * 512;
    SeedList out;
    out.push_back(joined({Seed{0}, le_bytes(0, 6), boot}));
    out.push_back(joined({Seed{1}, le_bytes(0, 6), header(false), vardel}));
    out.push_back(joined({Seed{2}, le_bytes(0, 6), header(true), vardel}));
    out.push_back(joined({Seed{1}, le_bytes(4096, 6), foreign, Seed(896, 0), boot}));
    out.push_back(joined({Seed{0}, le_bytes(huge, 6), boot}));
    out.push_back(joined({Seed{1}, le_bytes(huge + 128, 6), header(false)}));
    out.push_back(joined({Seed{2}, le_bytes(huge * 4, 6), header(true)}));
    out.push_back(joined({Seed{1}, le_bytes(0, 6), Seed{'R', 'S'}}));
    return out;
}

}  // namespace

RETRODISK_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const auto format = static_cast<ImageFormat>(in.u8() % 3);
    const std::uint64_t claimed = in.u64(6);
    SparseDevice file(in.rest(), claimed);
    const std::uint64_t length = *file.size();

    const auto probe = probe_image(file, format);
    FUZZ_CHECK(probe.ok());
    if (format == RAW) {
        FUZZ_CHECK(probe->data_offset == 0);
        FUZZ_CHECK(probe->sector_count == length / 512);
        FUZZ_CHECK(probe->geometry == raw_image_geometry(length));
    } else {
        // The sectors counted lie inside the file, and the count never wraps.
        FUZZ_CHECK(probe->data_offset >= HDF_HEADER_SIZE);
        const HdfInfo info = read_hdf_info(file.data(), length);
        const std::uint64_t unit = info.flags == HDF_FLAG_HALF_SECTORS ? 256 : 512;
        const std::uint64_t stored = length > probe->data_offset ? (length - probe->data_offset) / unit : 0;
        FUZZ_CHECK(probe->sector_count == stored);
    }
    FUZZ_CHECK(probe->geometry.cylinders >= 0);
    const Recognition& r = probe->recognition;
    FUZZ_CHECK(!r.gemdos_swapped || r.content_kind == CONTENT_GEMDOS);
    return 0;
}
