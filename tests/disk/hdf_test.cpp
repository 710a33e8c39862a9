/*
 * Tests the 128-byte HDF header. The template image is rebuilt by hand and compared byte for byte.
 * make_hdf_header is checked to patch just the flags byte and the geometry bytes, clamping
 * out-of-range values. read_hdf_info is checked to derive geometry, data offset and sector count
 * from the header and the file size. guess_image_format is checked to choose HDF, HDF256 or RAW
 * from the signature and flags.
 */
#include "disk/hdf.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fixtures.h"

namespace retrodisk {
namespace {

using testing::read_file;
using testing::TempDir;

std::vector<std::uint8_t> vec(const HdfHeader& h) { return {h.begin(), h.end()}; }

// The header image byte by byte: signature, mark, revision, flags, data
// offset, reserved, then the identity words.
const std::vector<std::uint8_t> TEMPLATE = [] {
    // Byte 8 is the flags byte the writer patches. Bytes 9 and 10 hold the data offset
    // little-endian, 0x0080 = 128, which read_hdf_info reports.
    std::vector<std::uint8_t> h = {'R', 'S', '-', 'I', 'D', 'E', 0x1A, 0x10, 0x00, 0x80, 0x00};
    // Zero-filled up to offset 22, where the identity words begin.
    h.resize(22, 0);
    // Header offsets 24-25, 28 and 34 fall in this table at its indices 2-3, 6 and 12; those are
    // the bytes make_hdf_header overwrites.
    const std::uint8_t identity[] = {0x8A, 0x84, 0xD4, 0x03, 0, 0, 0x08, 0, 0, 0, 0x00, 0x02, 0x20, 0, 0x03, 0x00,
                                     0x00, 0xD4, 0, 0};
    h.insert(h.end(), std::begin(identity), std::end(identity));
    for (char c : std::string("    zobu  made      ")) h.push_back(static_cast<std::uint8_t>(c));
    h.insert(h.end(), 54, ' ');
    const std::uint8_t tail[] = {0x01, 0, 0, 0, 0x00, 0x03, 0, 0, 0x00, 0x02, 0, 0};
    h.insert(h.end(), std::begin(tail), std::end(tail));
    return h;
}();

TEST(HdfHeader, TemplateIsByteExact) {
    // 22 leading bytes, 20 identity bytes, 20 text bytes, 54 spaces and the 12-byte tail add up to
    // 128, matching the data offset.
    ASSERT_EQ(128u, TEMPLATE.size());
    EXPECT_BYTES_EQ(TEMPLATE, vec(hdf_header_template()));
}

TEST(HdfHeader, WriterPatchesOnlyFlagsAndGeometry) {
    struct Case {
        bool half;
        int cylinders, heads, sectors;
        std::uint8_t flags, c_lo, c_hi, h, s;
    };
    const Case cases[] = {
        {false, 1024, 16, 63, 0, 0x00, 0x04, 0x10, 0x3F},
        {true, 1024, 16, 63, 1, 0x00, 0x04, 0x10, 0x3F},
        {false, 10, 300, 32, 0, 10, 0, 0xFF, 32},        // heads beyond a byte are kept at 255
        {false, 70000, 8, 32, 0, 0xFF, 0xFF, 8, 32},     // cylinders beyond 16 bits at 65,535, not 4,464
        {false, 10, 8, 300, 0, 10, 0, 8, 0xFF},          // sectors per track at 255
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> want = TEMPLATE;
        want[8] = c.flags;
        want[24] = c.c_lo;
        want[25] = c.c_hi;
        want[28] = c.h;
        want[34] = c.s;
        EXPECT_BYTES_EQ(want, vec(make_hdf_header(c.half, c.cylinders, c.heads, c.sectors)));
    }
    // Bytes 36 to 39 are identity indices 14 to 17; they keep the template's values while
    // cylinders and heads are both clamped.
    const HdfHeader h = make_hdf_header(false, 70000, 300, 63);
    EXPECT_EQ(65535, le16(h, 24));
    EXPECT_EQ((std::vector<std::uint8_t>{0x03, 0x00, 0x00, 0xD4}), std::vector<std::uint8_t>(h.begin() + 36, h.begin() + 40));
}

TEST(HdfInfo, SectorCountFollowsTheFlagsByte) {
    const HdfHeader whole = make_hdf_header(false, 1024, 16, 63);
    const HdfHeader half = make_hdf_header(true, 1024, 16, 63);
    // The count is (file size - 128) / bytes per sector: (512128 - 128) / 512 = 1000. With flags 1
    // the sector is 256 bytes, giving 2000, or 1000 for a 256128-byte file.
    EXPECT_EQ(1000u, read_hdf_info(whole, 512128).sector_count);
    EXPECT_EQ(2000u, read_hdf_info(half, 512128).sector_count);
    EXPECT_EQ(1000u, read_hdf_info(half, 256128).sector_count);
    const HdfInfo info = read_hdf_info(whole, 512128);
    EXPECT_EQ(1024, info.cylinders);
    EXPECT_EQ(16, info.heads);
    EXPECT_EQ(63, info.sectors_per_track);
    EXPECT_EQ(128u, info.data_offset);
}

TEST(HdfInfo, ShortFilesAndRawDataDoNotWrap) {
    // A 100-byte file is shorter than the 128-byte offset, and the count is 0 rather than a
    // wrapped size minus offset.
    EXPECT_EQ(0u, read_hdf_info(hdf_header_template(), 100).sector_count);
    EXPECT_EQ(0u, read_hdf_info({}, 0).sector_count);
    // A RAW file opened as HDF: geometry from whatever sits at 24, 25, 28, 34.
    std::vector<std::uint8_t> raw(640, 0);
    raw[24] = 0x34, raw[25] = 0x12, raw[28] = 7, raw[34] = 9;
    // (128 + 2048 - 128) / 512 gives 4 sectors.
    const HdfInfo info = read_hdf_info(raw, 128 + 512 * 4);
    EXPECT_EQ(0x1234, info.cylinders);
    EXPECT_EQ(7, info.heads);
    EXPECT_EQ(9, info.sectors_per_track);
    EXPECT_EQ(4u, info.sector_count);
    EXPECT_EQ(128u, info.data_offset);
}

TEST(HdfInfo, ForeignRevisionOneOneHeaderUsesItsOwnDataOffset) {
    if (!testing::have_tool("createhdf")) GTEST_SKIP() << "createhdf not installed";
    TempDir dir;
    struct Case {
        const char* options;
        std::uint32_t offset;
        std::uint32_t sectors;  // 20 cylinders x 4 heads x 16 sectors
    };
    // createhdf's default and -c headers put the data at 534, and -v 1.0 at 128. The 1280-sector
    // count holds in each case, so the count follows the header's own offset.
    for (const Case c : {Case{"", 534, 1280}, Case{"-v 1.0", 128, 1280}, Case{"-c", 534, 1280}}) {
        const std::string path = dir.file("made.hdf");
        ASSERT_EQ(0, testing::run(std::string("createhdf ") + c.options + " 20 4 16 " + path + " >/dev/null"));
        const auto bytes = read_file(path);
        const HdfInfo info = read_hdf_info(bytes, bytes.size());
        EXPECT_TRUE(info.signature);
        EXPECT_EQ(c.offset, info.data_offset) << c.options;
        EXPECT_EQ(20, info.cylinders);
        EXPECT_EQ(4, info.heads);
        EXPECT_EQ(16, info.sectors_per_track);
        EXPECT_EQ(c.sectors, info.sector_count) << c.options;
        EXPECT_EQ(std::string(c.options) == "-c" ? HDF256 : HDF, guess_image_format(bytes)) << c.options;
    }
}

TEST(HdfFormatGuess, SignatureAndFlagsDecide) {
    HdfHeader h = make_hdf_header(false, 1, 1, 1);
    EXPECT_EQ(HDF, guess_image_format(h));
    // Flags 0 and 1 under the signature give HDF and HDF256. Flags 2, a broken signature or an
    // empty buffer fall back to RAW.
    h[8] = 1;
    EXPECT_EQ(HDF256, guess_image_format(h));
    h[8] = 2;
    EXPECT_EQ(RAW, guess_image_format(h));
    h[0] = 'X';
    EXPECT_EQ(RAW, guess_image_format(h));
    EXPECT_EQ(RAW, guess_image_format({}));
}

}  // namespace
}  // namespace retrodisk
