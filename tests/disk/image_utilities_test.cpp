// "Create img.", the RAW <-> HDF conversion and "Swap L-H".
#include <gtest/gtest.h>

#include <algorithm>

#include "disk/hdf.h"
#include "disk/imaging.h"
#include "platform/file_device.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"

namespace retrodisk {
namespace {

using namespace testing;

// Exercises three file utilities: creating an image of zero sectors behind an optional HDF header,
// converting between raw and HDF, and swapping the two bytes of every 16-bit word. Each operation
// returns an outcome whose done count, failure flags and result line are checked against worked
// sizes. A RecordingObserver counts status texts, polls, advances and steps, and a LoggingDevice
// records the size and offset of each write. Fixed-size memory devices model a full disk, and one
// test runs external FAT tools over a created image.
constexpr std::size_t S = PHYSICAL_SECTOR;

// Header bytes for a geometry, in half sectors when half is set, used to build the expected files.
std::vector<std::uint8_t> header_bytes(bool half, const Geometry& g) {
    const HdfHeader h = make_hdf_header(half, g.cylinders, g.heads, g.sectors_per_track);
    return {h.begin(), h.end()};
}

TEST(ImageUtilities, CreateWritesHeaderAndZeroSectors) {
    struct Case {
        ImageFormat format;
        Geometry geometry;  // cylinders, heads, sectors per track
        std::size_t sectors;
        const char* line;
    };
    // Sizes: 10 x 8 x 32 = 2560 half sectors of 256 bytes plus the 128-byte header give 655488; 3
    // x 2 x 5 = 30 sectors give 15360 raw or 15488 with a header; a zero or negative dimension
    // gives no sectors, leaving only the header for HDF and an empty raw file.
    const Case cases[] = {
        {HDF256, {10, 8, 32}, 2560, "Image file of 655488 bytes created."},
        {HDF, {3, 2, 5}, 30, "Image file of 15488 bytes created."},
        {RAW, {3, 2, 5}, 30, "Image file of 15360 bytes created."},
        {HDF, {0, 8, 32}, 0, "Image file of 128 bytes created."},
        {RAW, {10, 0, 32}, 0, "Image file of 0 bytes created."},
        {HDF256, {10, -8, 32}, 0, "Image file of 128 bytes created."},
        {RAW, {-1, -2, 32}, 0, "Image file of 0 bytes created."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        MemoryDevice target;
        RecordingObserver observer;
        const auto o = create_image(target, c.format, c.geometry, observer);
        // HDF 256 stores each counted sector in 256 bytes; raw and HDF use 512.
        const std::size_t unit = c.format == HDF256 ? 256 : 512;
        auto expected = std::vector<std::uint8_t>(c.sectors * unit, 0);
        if (c.format != RAW) expected = joined(header_bytes(c.format == HDF256, c.geometry), expected);
        EXPECT_BYTES_EQ(expected, target.data());
        EXPECT_EQ(o.done, c.sectors);
        EXPECT_FALSE(o.failure);
        EXPECT_EQ(create_result_line(o), c.line);
        EXPECT_EQ(observer.statuses, std::vector<std::string>{"Creating image file..."});
        // Creating never polls, so the observer is never asked whether to stop.
        EXPECT_EQ(observer.polls, 0);
    }
}

TEST(ImageUtilities, CreateStepsTheBarPerSectorThoughItWritesInBlocks) {
    MemoryDevice file;
    LoggingDevice target(file);
    RecordingObserver observer;
    (void)create_image(target, RAW, Geometry{100, 16, 32}, observer);  // 51,200 sectors
    // 100 x 16 x 32 = 51200 sectors: the bar advances once per sector and never takes more than
    // one step at an advance, while fewer than 51200 / 256 = 200 writes means each write carries
    // more than 256 sectors on average.
    EXPECT_EQ(observer.advances, 51200);
    EXPECT_EQ(observer.steps, 49);
    EXPECT_LE(observer.most_steps_per_advance, 1);
    EXPECT_LT(target.writes.size(), 51200u / 256);
}

TEST(ImageUtilities, CreateOnAFullDiskReportsTheFailure) {
    // Room for the 128-byte header and 1000 data bytes only, fixed so writing cannot grow it.
    MemoryDevice target(128 + 1000);
    target.set_fixed_size(true);
    const auto o = create_image(target, HDF, Geometry{10, 8, 32}, quiet_observer());
    ASSERT_TRUE(o.failure);
    EXPECT_TRUE(o.target_refused);
    EXPECT_EQ(o.done, 1u);
    // The size reported is the device's whole capacity, 128 + 1000, followed by the failure text.
    EXPECT_EQ(create_result_line(o), "Image file of 1128 bytes created. Writing the file failed.");
}

TEST(ImageUtilities, CreatedImageTakesAFileSystem) {
    if (!have_tool("mkfs.fat") || !have_tool("mdir")) GTEST_SKIP() << "dosfstools or mtools missing";
    TempDir dir;
    const auto path = dir.file("card.raw");
    // Over an older, longer file of 0xFF bytes: the new image is emptied
    // first, then holds exactly its zero sectors.
    write_file(path, std::vector<std::uint8_t>(5u << 20, 0xFF));
    {
        // Create mode on a path that already holds 5 MiB; the comparison below shows that no old
        // byte remains.
        auto target = open_device(path, OpenMode::Create);
        ASSERT_TRUE(target);
        const auto o = create_image(**target, RAW, Geometry{64, 4, 32}, quiet_observer());
        // 64 x 4 x 32 = 8192 sectors of 512 bytes, 4 MiB.
        EXPECT_EQ(create_result_line(o), "Image file of 4194304 bytes created.");
    }
    // The device's scope has closed before the file is read back.
    EXPECT_BYTES_EQ(std::vector<std::uint8_t>(4194304, 0), read_file(path));
    // Formatting and then listing the root directory succeed only if the file works as a FAT
    // volume.
    EXPECT_EQ(run("mkfs.fat " + path + " >/dev/null"), 0);
    EXPECT_EQ(run("mdir -i " + path + " :: >/dev/null"), 0);
}

TEST(ImageUtilities, ConvertRawToHdfAndBack) {
    const auto data = patterned_bytes(100 * S, 4);
    const Geometry g{25, 2, 2};
    MemoryDevice raw(data), hdf, back;
    RecordingObserver observer;
    const auto to_hdf = convert_image(raw, hdf, RAW, 0, g, 100, observer);
    EXPECT_BYTES_EQ(joined(header_bytes(false, g), data), hdf.data());
    // 128 header bytes plus 100 x 512 = 51328.
    EXPECT_EQ(hdf.data().size(), 51328u);
    EXPECT_EQ(convert_result_line(to_hdf), "100 sectors copied from img. file into file of 51328 bytes.");
    EXPECT_EQ(observer.statuses, std::vector<std::string>{"File conversion... Right click to abort"});
    // One poll per sector copied.
    EXPECT_EQ(observer.polls, 100);
    EXPECT_EQ(observer.steps, 49);

    // The HDF built above has its data at offset 128, passed here explicitly.
    const auto to_raw = convert_image(hdf, back, HDF, 128, g, 100, quiet_observer());
    EXPECT_BYTES_EQ(data, back.data());
    EXPECT_EQ(convert_result_line(to_raw), "100 sectors copied from img. file into file of 51200 bytes.");
}

TEST(ImageUtilities, ConvertStopsAtTheSourcesEndOrAPoll) {
    struct Case {
        const char* what;
        ImageFormat format;
        std::uint32_t data_offset;
        std::size_t source_bytes;
        std::uint32_t count;
        int stop_at_poll;
        std::uint32_t done;
    };
    // A raw source of 100 sectors and 100 bytes gives 101, the last padded; 301 units of 256 bytes
    // are 150.5 sectors, so 151 are done; the foreign header is read from offset 534; stopping at
    // poll n leaves n - 1 sectors done, as with polls 3 and 258.
    const Case cases[] = {
        {"short raw source, its last 100 bytes filled out", RAW, 0, 100 * S + 100, 5000, 0, 101},
        {"hdf 256 counted in half sectors, the last half filled out", HDF256, 128, 128 + 301 * 256, 301, 0, 151},
        {"foreign header", HDF, 534, 534 + 40 * S, 40, 0, 40},
        {"stopped at the third poll", RAW, 0, 700 * S, 700, 3, 2},
        {"stopped after the first chunk", RAW, 0, 700 * S, 700, 258, 257},
    };
    // In memory the copy goes through the buffer; between two files the
    // system copies: both give the same result, polls included.
    TempDir dir;
    // Every case runs first on memory devices, then on real files.
    for (const bool files : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (files ? " (files)" : " (memory)"));
            const auto file = patterned_bytes(c.source_bytes, 9);
            MemoryDevice memory_source(file), memory_target;
            // The source is rewritten and the target opened afresh on each pass, so earlier passes
            // leave nothing behind.
            write_file(dir.file("source.img"), file);
            auto file_source = open_device(dir.file("source.img"), OpenMode::Read);
            auto file_target = open_device(dir.file("target.img"), OpenMode::Create);
            ASSERT_TRUE(file_source && file_target);
            // Both pairs are opened on every pass; only the chosen pair is used.
            BlockDevice& source = files ? **file_source : static_cast<BlockDevice&>(memory_source);
            BlockDevice& target = files ? **file_target : static_cast<BlockDevice&>(memory_target);
            RecordingObserver observer(c.stop_at_poll);
            // An empty geometry is passed; the checks here look only at bytes and counts.
            const auto o = convert_image(source, target, c.format, c.data_offset, {}, c.count, observer);
            // The file target is released before target.img is read back, in memory passes too.
            file_target->reset();
            const auto written = files ? read_file(dir.file("target.img")) : memory_target.data();
            EXPECT_EQ(o.done, c.done);
            EXPECT_EQ(o.stopped, c.stop_at_poll != 0);
            // A stopped run polls exactly up to the stopping poll; a full run polls once per
            // sector done.
            EXPECT_EQ(observer.polls, c.stop_at_poll != 0 ? c.stop_at_poll : static_cast<int>(c.done));
            // A raw source is converted into HDF, so the output gains the 128-byte header; an HDF
            // source gives raw output read from its data offset.
            const std::size_t header = c.format == RAW ? 128 : 0;
            const std::size_t from = c.format == RAW ? 0 : c.data_offset;
            // What the source held from its data, a last partial block filled out with zeros.
            auto expected = slice(file, from, std::min(std::size_t{c.done} * S, file.size() - from));
            // For the short raw source: 51300 bytes are held, the slice is min(101 x 512, 51300) =
            // 51300, and 412 zero bytes complete the 101st sector.
            expected.resize(std::size_t{c.done} * S, 0);
            EXPECT_BYTES_EQ(expected, slice(written, header, written.size() - header));
            // The file size includes the header, 128 + 101 x 512 = 51840 for the short raw source.
            EXPECT_EQ(convert_result_line(o), std::to_string(c.done) + " sectors copied from img. file into file of " +
                                                  std::to_string(header + c.done * S) + " bytes.");
        }
}

TEST(ImageUtilities, ConvertIntoHdfFillsWholePagesOfTheFile) {
    // The data lands 128 bytes into the HDF file: between the first write
    // and the last, every write starts and ends on a 4096-byte page, and the
    // bytes are those of the chunk-by-chunk copy.
    const std::uint32_t count = 5000;  // a little over two batches of 1 MiB
    // 5000 x 512 = 2560000 bytes, past the 2097152 of two 1 MiB batches.
    const auto data = patterned_bytes(count * S, 6);
    // 125 x 2 x 20 = 5000, so the header's geometry covers the whole count.
    const Geometry g{125, 2, 20};
    MemoryDevice raw_memory(data), hdf_memory;
    LoggingDevice raw(raw_memory, true), hdf(hdf_memory, true);
    RecordingObserver observer;
    const auto o = convert_image(raw, hdf, RAW, 0, g, count, observer);
    EXPECT_EQ(o.done, count);
    EXPECT_EQ(observer.polls, static_cast<int>(count));
    EXPECT_BYTES_EQ(joined(header_bytes(false, g), data), hdf_memory.data());
    ASSERT_GE(hdf.write_offsets.size(), 4u);  // the header, then the data in three or more writes
    // Writes 0 and 1 are the header and the first data write, and the last write ends where the
    // data does: 128 + 2560000 is not a multiple of 4096.
    for (std::size_t k = 2; k + 1 < hdf.writes.size(); ++k) {
        EXPECT_EQ(hdf.write_offsets[k] % 4096, 0u) << "write " << k;
        EXPECT_EQ((hdf.write_offsets[k] + hdf.writes[k]) % 4096, 0u) << "write " << k;
    }
    // The first data write starts just after the header but must end on a page boundary.
    EXPECT_EQ((hdf.write_offsets[1] + hdf.writes[1]) % 4096, 0u);
}

TEST(ImageUtilities, SwapExchangesTheBytesOfEveryWord) {
    MemoryDevice source(std::vector<std::uint8_t>{0x12, 0x34, 0x56, 0x78}), target;
    // Padding to one sector gives the swap a whole sector to read.
    source.data().resize(S, 0);
    const auto o = swap_image(source, target, 0, 1, quiet_observer());
    // Each pair of bytes trades places: 12 34 becomes 34 12.
    EXPECT_EQ(slice(target.data(), 0, 4), (std::vector<std::uint8_t>{0x34, 0x12, 0x78, 0x56}));
    EXPECT_EQ(swap_result_line(o), "1 sectors swapped L-H into file of 512 bytes.");
}

TEST(ImageUtilities, SwapTakesItsSpanFromTheStartSector) {
    struct Case {
        std::int64_t start;
        std::uint32_t count;
        std::uint32_t done;
    };
    const auto file = patterned_bytes(600 * S + 77, 6);
    // The source is 600 sectors plus 77 bytes: 400 from sector 3 fit; from sector 100 only 500
    // whole sectors remain of the 5000 asked, the 77-byte tail dropped; sector 700 lies past the
    // end, so nothing is done.
    for (const Case c : {Case{3, 400, 400}, Case{100, 5000, 500}, Case{700, 10, 0}}) {
        MemoryDevice source(file), target;
        RecordingObserver observer;
        const auto o = swap_image(source, target, c.start, c.count, observer);
        EXPECT_EQ(o.done, c.done);
        // The target holds only the swapped span, done x 512 bytes taken from the start sector on.
        EXPECT_BYTES_EQ(words_swapped(slice(file, c.start * S, c.done * S)), target.data());
        EXPECT_EQ(swap_result_line(o), std::to_string(c.done) + " sectors swapped L-H into file of " +
                                           std::to_string(c.done * S) + " bytes.");
        EXPECT_EQ(observer.statuses, std::vector<std::string>{"Swapping L-H... Right click to abort"});
    }
    MemoryDevice source(file), target;
    // A negative start fails before anything is written.
    EXPECT_TRUE(swap_image(source, target, -1, 10, quiet_observer()).failure);
    EXPECT_TRUE(target.data().empty());
}

TEST(ImageUtilities, ConvertIntoAFullTargetFails) {
    // The target takes the 128-byte header, 10 whole sectors and 3 spare bytes, too few for an
    // 11th sector.
    MemoryDevice source(patterned_bytes(300 * S)), target(128 + 10 * S + 3);
    target.set_fixed_size(true);
    const auto o = convert_image(source, target, RAW, 0, {}, 300, quiet_observer());
    ASSERT_TRUE(o.failure);
    // done counts only the 10 sectors that fit.
    EXPECT_EQ(o.done, 10u);
    EXPECT_TRUE(convert_result_line(o).ends_with(" Writing the file failed."));
}

}  // namespace
}  // namespace retrodisk
