// Reading a drive span into an image file and writing an image onto a Device.
#include "disk/imaging.h"

#include <gtest/gtest.h>

#include "disk/hdf.h"
#include "platform/file_device.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"

namespace retrodisk {
namespace {

using namespace testing;

// Bytes per sector. The result lines bear out 512: 1000 sectors give a file of 512000 bytes.
constexpr std::size_t S = PHYSICAL_SECTOR;

// Builds the HDF header that an image would start with, as a byte vector that joined() can put in
// front of sector data. half picks the HDF 256 form, and the geometry fills its cylinder, head and
// sector fields.
std::vector<std::uint8_t> header_bytes(bool half, const Geometry& g) {
    const HdfHeader h = make_hdf_header(half, g.cylinders, g.heads, g.sectors_per_track);
    return {h.begin(), h.end()};
}

// ---- Read ---------------------------------------------------------------

struct ReadCase {
    // Used both as the test name suffix and as the label of the trace.
    const char* name;
    ImageFormat format;
    // Asks for each 16-bit word to be byte-swapped. The HDF 256 cases show it has no effect on
    // reads.
    bool swap;
};

// Parameterised over every image format with and without swapping. WriteFormats reuses the same
// case type.
class ReadFormats : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadFormats, CopiesTheSpanByteExact) {
    const ReadCase c = GetParam();
    // A patterned disk, so a sector copied from the wrong place or in the wrong order cannot
    // match.
    const auto disk = patterned_bytes(600 * S);
    MemoryDevice source(disk), target;
    const Geometry g{12, 5, 10};
    RecordingObserver observer;
    // 590 sectors from 3: two chunks and 78 single sectors.
    const auto o = read_to_image(source, target, ReadRequest{c.format, c.swap, 3, 590, g}, observer);

    // The expected span starts at byte 3 * S and is 590 sectors long. The code below turns it into
    // the file each format should produce.
    auto span = slice(disk, 3 * S, 590 * S);
    std::vector<std::uint8_t> expected;
    // HDF 256 keeps only the even bytes of each sector and ignores swap. HDF puts a 128-byte
    // header in front. RAW is the span as it lies, swapped on request.
    if (c.format == HDF256) expected = joined(header_bytes(true, g), even_bytes(span));
    else if (c.format == HDF) expected = joined(header_bytes(false, g), c.swap ? words_swapped(span) : span);
    else expected = c.swap ? words_swapped(span) : span;
    EXPECT_BYTES_EQ(expected, target.data());
    EXPECT_EQ(o.done, 590u);
    EXPECT_FALSE(o.failure);
    EXPECT_EQ(read_result_line(o),
              "590 sectors copied from drive into file of " + std::to_string(expected.size()) + " bytes.");
    // The status is announced exactly once for the whole run, not once per chunk.
    EXPECT_EQ(observer.statuses, std::vector<std::string>{"Reading from drive... Right click to abort"});
}

// The name generator uses each case's name as the test name, so names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Imaging, ReadFormats,
                         ::testing::Values(ReadCase{"raw", RAW, false}, ReadCase{"raw_swapped", RAW, true},
                                           ReadCase{"hdf", HDF, false}, ReadCase{"hdf_swapped", HDF, true},
                                           ReadCase{"hdf256", HDF256, false},
                                           ReadCase{"hdf256_swap_has_no_effect", HDF256, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// A count of zero still writes the header. RAW therefore leaves an empty file, and both HDF forms
// leave exactly 128 bytes.
TEST(Imaging, ReadOfNothingWritesOnlyTheHeader) {
    for (ImageFormat format : {RAW, HDF, HDF256}) {
        MemoryDevice source(patterned_bytes(10 * S)), target;
        const auto o = read_to_image(source, target, ReadRequest{format, false, 0, 0, {}}, quiet_observer());
        const std::size_t header = format == RAW ? 0 : 128;
        EXPECT_EQ(target.data().size(), header);
        EXPECT_EQ(read_result_line(o),
                  "0 sectors copied from drive into file of " + std::to_string(header) + " bytes.");
    }
}

// A chunk is 256 sectors, so a read is whole chunks followed by single-sector reads for the rest.
// The observer is polled before every fifth chunk.
TEST(Imaging, ChunksThenSingleSectorsWithPollsBeforeEveryFifthChunk) {
    struct Case {
        std::uint32_t count;
        // The poll at which the observer asks to stop, with 0 meaning it never does.
        int stop_at_poll;
        std::uint32_t done;
        int polls;
        std::size_t single_reads;
    };
    // Worked counts: 300 is 256 + 44. 1280 is five chunks, so a stop at the first poll leaves 4 *
    // 256 = 1024 sectors. 2304 is nine chunks, with polls before chunks 5 and 9.
    const Case cases[] = {
        {300, 0, 300, 0, 44},     // one chunk, 44 singles, no poll
        {1280, 0, 1280, 1, 0},    // the poll comes before chunk 5
        {1280, 1, 1024, 1, 0},    // stopping there leaves four chunks
        {2304, 0, 2304, 2, 0},    // and again before chunk 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        MemoryDevice disk(patterned_bytes(2400 * S)), target;
        LoggingDevice source(disk);
        RecordingObserver observer(c.stop_at_poll);
        const auto o = read_to_image(source, target, ReadRequest{RAW, false, 0, c.count, {}}, observer);
        EXPECT_EQ(o.done, c.done);
        EXPECT_EQ(o.stopped, c.stop_at_poll != 0);
        EXPECT_EQ(observer.polls, c.polls);
        // Every poll falls on a multiple of 1024 sectors done, that is after each group of four
        // chunks.
        for (std::uint64_t at : observer.done_at_polls) EXPECT_EQ(at % 1024, 0u);
        EXPECT_EQ(target.data().size(), std::size_t{c.done} * S);
        // Each chunk is one read of CHUNK_BYTES, so the number of chunk reads is done / 256.
        EXPECT_EQ(std::count(source.reads.begin(), source.reads.end(), CHUNK_BYTES), c.done / 256);
        EXPECT_EQ(std::size_t(std::count(source.reads.begin(), source.reads.end(), S)), c.single_reads);
        // Chunk reads and sector reads account for every read, with no other transfer sizes.
        EXPECT_EQ(source.reads.size(), c.done / 256 + c.single_reads);
    }
}

TEST(Imaging, ReadBetweenFilesPollsStopsAndCountsAsChunkByChunk) {
    // Between two files the copy goes in batches: inside the system for a
    // RAW image, through one buffer for HDF (its data 128 bytes into the
    // file's pages) and HDF 256 (halved). The polls, where a stop lands, the
    // progress and the bytes are those of the chunks one by one in memory.
    struct Case {
        std::uint32_t start, count;
        int stop_at_poll;
    };
    // Starts of 5 and 8 test spans that do not begin on a chunk boundary. 2400 from 3 needs nine
    // chunks plus 96 single sectors, and three polls.
    const Case cases[] = {{0, 300, 0}, {8, 1280, 1}, {5, 1280, 1}, {0, 2304, 2}, {3, 2400, 0}, {0, 2400, 3}};
    TempDir dir;
    const auto disk = patterned_bytes(2400 * S, 3);
    write_file(dir.file("disk.img"), disk);
    for (const ImageFormat format : {RAW, HDF, HDF256})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.count) + " from " + std::to_string(c.start) + " as format " +
                         std::to_string(static_cast<int>(format)));
            MemoryDevice memory_source(disk), memory_target;
            RecordingObserver in_memory(c.stop_at_poll), in_files(c.stop_at_poll);
            const ReadRequest request{format, false, c.start, c.count, {}};
            // The in-memory run is the reference that the file-to-file run must match in count,
            // bytes, stop, polls, progress and content.
            const auto expected = read_to_image(memory_source, memory_target, request, in_memory);
            auto source = open_device(dir.file("disk.img"), OpenMode::Read);
            auto target = open_device(dir.file("out.img"), OpenMode::Create);
            ASSERT_TRUE(source && target);
            const auto o = read_to_image(**source, **target, request, in_files);
            // Releases the target device before out.img is read back from disk.
            target->reset();
            EXPECT_EQ(o.done, expected.done);
            EXPECT_EQ(o.bytes, expected.bytes);
            EXPECT_EQ(o.stopped, expected.stopped);
            EXPECT_EQ(in_files.polls, in_memory.polls);
            EXPECT_EQ(in_files.steps, in_memory.steps);
            EXPECT_EQ(in_files.last_done, in_memory.last_done);
            EXPECT_BYTES_EQ(read_file(dir.file("out.img")), memory_target.data());
        }
}

// A RAW read of 1024 sectors is four chunks. Each chunk must be one read and one write, not split
// and not merged.
TEST(Imaging, RawReadDoesOneReadAndOneWritePerChunk) {
    MemoryDevice disk(patterned_bytes(1024 * S)), file;
    LoggingDevice source(disk), target(file);
    (void)read_to_image(source, target, ReadRequest{RAW, false, 0, 1024, {}}, quiet_observer());
    EXPECT_EQ(source.reads, std::vector<std::size_t>(4, CHUNK_BYTES));
    EXPECT_EQ(target.writes, std::vector<std::size_t>(4, CHUNK_BYTES));
}

TEST(Imaging, Hdf256ReadHalvesTheFile) {
    MemoryDevice source(patterned_bytes(1000 * S)), target;
    const auto o = read_to_image(source, target, ReadRequest{HDF256, false, 0, 1000, {}}, quiet_observer());
    // 256128 = 128-byte header + 1000 sectors * 256 bytes, because only half of each sector is
    // kept.
    EXPECT_EQ(target.data().size(), 256128u);
    EXPECT_EQ(target.data()[HDF_OFFSET_FLAGS], 1);
    EXPECT_EQ(read_result_line(o), "1000 sectors copied from drive into file of 256128 bytes.");
}

// Reading past the end is not a bad sector: the source simply ends.
TEST(Imaging, ReadStopsAtTheEndOfTheSource) {
    // A source of 1000 sectors and 100 bytes, asked for 5000: the chunk that
    // runs into the end and the sector reads after it count only what exists.
    auto disk = patterned_bytes(1000 * S + 100);
    MemoryDevice source(disk), target;
    // 5000 sectors are asked for, but only 1000 whole sectors exist. The trailing 100 bytes form
    // no sector and are not copied.
    const auto o = read_to_image(source, target, ReadRequest{RAW, false, 0, 5000, {}}, quiet_observer());
    EXPECT_EQ(o.done, 1000u);
    EXPECT_EQ(o.unreadable, 0u);
    EXPECT_BYTES_EQ(slice(disk, 0, 1000 * S), target.data());
    EXPECT_EQ(read_result_line(o), "1000 sectors copied from drive into file of 512000 bytes.");
}

// A failing read is retried sector by sector. Only the sectors that still fail become zeros, and
// they are still counted as done.
TEST(Imaging, BadSectorsAreReadAgainAndWrittenAsZeros) {
    struct Case {
        const char* where;
        std::uint64_t bad_from, bad_to;  // bytes of the source
        std::vector<std::uint32_t> zeroed;
    };
    const Case cases[] = {
        {"inside a chunk", 10 * S + 7, 12 * S, {10, 11}},
        {"in the single sectors", 590 * S, 590 * S + 1, {590}},
        {"at the first sector", 0, 1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const auto disk = patterned_bytes(600 * S);
        MemoryDevice source(disk), target;
        source.fail_reads_between(c.bad_from, c.bad_to);
        const auto o = read_to_image(source, target, ReadRequest{RAW, false, 0, 600, {}}, quiet_observer());
        auto expected = disk;
        // Only the named sectors are zeroed in the expectation. Every other byte must equal the
        // disk.
        for (std::uint32_t s : c.zeroed) std::fill_n(expected.begin() + s * S, S, 0);
        EXPECT_BYTES_EQ(expected, target.data());
        EXPECT_EQ(o.done, 600u);
        EXPECT_EQ(o.unreadable, c.zeroed.size());
        EXPECT_FALSE(o.failure);
        EXPECT_EQ(read_result_line(o), "600 sectors copied from drive into file of 307200 bytes. " +
                                           std::to_string(c.zeroed.size()) +
                                           " sectors could not be read and were written as zeros.");
    }
}

TEST(Imaging, ReadIntoAFullTargetFails) {
    struct Case {
        ImageFormat format;
        std::size_t room;
    };
    // 1000 bytes holds less than two RAW sectors. 100 bytes cannot hold the 128-byte HDF header.
    // 128 + 700 * 256 holds the header and the first chunk of 131072 bytes but not the second.
    for (const Case c : {Case{RAW, 1000}, Case{HDF, 100}, Case{HDF, 128 + 700 * 256}}) {
        MemoryDevice source(patterned_bytes(600 * S)), target(c.room);
        target.set_fixed_size(true);
        const auto o = read_to_image(source, target, ReadRequest{c.format, false, 0, 600, {}}, quiet_observer());
        ASSERT_TRUE(o.failure);
        EXPECT_EQ(o.failure->text, "Save file failed.");
        EXPECT_TRUE(o.target_refused);
        // The run must end short of the 128 + 600 * S bytes a whole HDF image would need.
        EXPECT_LT(o.header_bytes + o.bytes, 128 + 600 * S);
        // done counts only sectors whose bytes were written, so it can never exceed bytes / S.
        EXPECT_LE(std::uint64_t{o.done} * S, o.bytes);
        EXPECT_TRUE(read_result_line(o).ends_with(" Writing the file failed.")) << read_result_line(o);
    }
}

// A start of -1 is refused by both directions before anything is written. The read leaves the
// target empty and the write leaves the device unchanged.
TEST(Imaging, NegativeStartSectorIsRefused) {
    MemoryDevice source(patterned_bytes(20 * S)), target, device(20 * S);
    const auto r = read_to_image(source, target, ReadRequest{HDF, false, -1, 5, {}}, quiet_observer());
    ASSERT_TRUE(r.failure);
    EXPECT_EQ(r.failure->text, "Save file failed.");
    EXPECT_TRUE(target.data().empty());

    const auto before = device.data();
    const auto w = write_from_image(source, device, WriteRequest{RAW, false, -1, 5}, quiet_observer());
    ASSERT_TRUE(w.failure);
    EXPECT_EQ(w.failure->text, "Write to drive failed.");
    EXPECT_EQ(device.data(), before);
}

TEST(Imaging, ResultLinesSwitchToMBytesAtTheLimit) {
    struct Case {
        std::uint32_t done;
        std::uint64_t bytes;
        std::uint64_t header;
        const char* read_line;
        const char* write_line;
    };
    // 8388608 sectors * 512 = 4294967296 bytes, shown as 4096 MBytes. The switch follows bytes
    // alone: at 4294967285 both lines still count bytes, while at 4294967286 both give MBytes. The
    // read line then shows (4294967286 + 128) / 1048576 rounded down to 4095.
    const Case cases[] = {
        {8388608, 4294967296ull, 0, "8388608 sectors copied from drive into file of 4096 MBytes.",
         "4096 MBytes (8388608 sectors ) written to drive."},
        {8388607, 4294966784ull, 0, "8388607 sectors copied from drive into file of 4294966784 bytes.",
         "4294966784 bytes (8388607 sectors ) written to drive."},
        {8388607, 4294967285ull, 128, "8388607 sectors copied from drive into file of 4294967413 bytes.",
         "4294967285 bytes (8388607 sectors ) written to drive."},
        {8388607, 4294967286ull, 128, "8388607 sectors copied from drive into file of 4095 MBytes.",
         "4095 MBytes (8388607 sectors ) written to drive."},
    };
    for (const Case& c : cases) {
        // The outcome is filled in by hand. Only the formatting of the result lines is under test
        // here.
        ImagingOutcome o;
        o.done = c.done;
        o.bytes = c.bytes;
        o.header_bytes = c.header;
        EXPECT_EQ(read_result_line(o), c.read_line);
        EXPECT_EQ(write_result_line(o, true), c.write_line);
    }
}

TEST(Imaging, ProgressStepsOncePerTwoPercent) {
    struct Case {
        std::uint32_t sectors;
        int steps;
    };
    // 100 chunks of 1 percent each: 49 steps over the run; 5 chunks of 20
    // percent: one step each, never two for one loop step.
    for (const Case c : {Case{25600, 49}, Case{1280, 5}, Case{300, 45}}) {
        MemoryDevice source(patterned_bytes(std::size_t{c.sectors} * S)), target;
        RecordingObserver observer;
        (void)read_to_image(source, target, ReadRequest{RAW, false, 0, c.sectors, {}}, observer);
        EXPECT_EQ(observer.steps, c.steps) << c.sectors;
        // However large the share of one chunk, the observer never sees more than one step per
        // progress report.
        EXPECT_LE(observer.most_steps_per_advance, 1);
        // The total reported to the observer is the sector count asked for.
        EXPECT_EQ(observer.last_total, c.sectors);
    }
}

TEST(Imaging, ReadMatchesDdOnRealFiles) {
    if (!have_tool("dd") || !have_tool("cmp")) GTEST_SKIP() << "dd or cmp missing";
    TempDir dir;
    const auto disk = dir.file("disk.img"), ours = dir.file("ours.img"), theirs = dir.file("dd.img");
    write_file(disk, patterned_bytes(1500 * S));
    auto source = open_device(disk, OpenMode::Read);
    auto target = open_device(ours, OpenMode::Create);
    ASSERT_TRUE(source && target);
    // 1400 sectors from sector 37 must equal dd with 512-byte blocks, skip=37 and count=1400.
    const auto o = read_to_image(**source, **target, ReadRequest{RAW, false, 37, 1400, {}}, quiet_observer());
    EXPECT_EQ(o.done, 1400u);
    target->reset();
    ASSERT_EQ(run("dd if=" + disk + " of=" + theirs + " bs=512 skip=37 count=1400 status=none"), 0);
    EXPECT_EQ(run("cmp -s " + ours + " " + theirs), 0);
}

// ---- Write --------------------------------------------------------------

class WriteFormats : public ::testing::TestWithParam<ReadCase> {};

TEST_P(WriteFormats, PutsTheFileOntoTheDeviceByteExact) {
    const ReadCase c = GetParam();
    // In an HDF 256 file each sector takes 256 bytes, so the file data is half as long as the
    // sectors it makes.
    const std::size_t unit = c.format == HDF256 ? 256 : 512;
    const auto data = patterned_bytes(590 * unit, 7);
    // RAW files have no header, while both HDF forms get one in front of the data.
    const auto file = c.format == RAW ? data : joined(header_bytes(c.format == HDF256, {3, 4, 5}), data);
    // The device is filled with 0xEE, so any byte written outside sectors 5 to 594 shows up.
    MemoryDevice source(file), device(std::vector<std::uint8_t>(700 * S, 0xEE));
    RecordingObserver observer;
    // A count of 5000 exceeds the 590 sectors in the file, so the file's end limits the write.
    const auto o = write_from_image(source, device, WriteRequest{c.format, c.swap, 5, 5000, false}, observer);

    // For HDF 256 each 256-byte unit is spread back over the even bytes of a 512-byte sector. With
    // swap, those bytes then land on odd offsets.
    auto sectors = c.format == HDF256 ? spread_even(data) : data;  // 590 raw sectors
    if (c.swap) sectors = words_swapped(sectors);
    auto expected = std::vector<std::uint8_t>(700 * S, 0xEE);
    std::copy(sectors.begin(), sectors.end(), expected.begin() + 5 * S);
    EXPECT_BYTES_EQ(expected, device.data());
    EXPECT_EQ(o.done, 590u);
    // 302080 = 590 * 512, counted in device sectors even for HDF 256, whose file data was half
    // that size.
    EXPECT_EQ(write_result_line(o, false), "302080 bytes (590 sectors ) written to file.");
    EXPECT_EQ(observer.statuses, std::vector<std::string>{"Writing to file... Right click to abort "});
}

INSTANTIATE_TEST_SUITE_P(Imaging, WriteFormats,
                         ::testing::Values(ReadCase{"raw", RAW, false}, ReadCase{"raw_swapped", RAW, true},
                                           ReadCase{"hdf", HDF, false}, ReadCase{"hdf_swapped", HDF, true},
                                           ReadCase{"hdf256", HDF256, false},
                                           ReadCase{"hdf256_swapped_lands_on_odd_offsets", HDF256, true}),
                         [](const auto& test) { return std::string(test.param.name); });

// Only whole source sectors are written. Cases: 1000 sectors plus 100 bytes gives 1000, the count
// 10 caps the write at 10, and a 100-byte file gives 0.
TEST(Imaging, WriteCountsWholeSourceSectorsUpToTheCount) {
    struct Case {
        std::size_t source_bytes;
        std::uint32_t count;
        std::uint32_t done;
    };
    for (const Case c : {Case{1000 * S + 100, 5000, 1000}, Case{1000 * S, 10, 10}, Case{100, 5, 0}}) {
        const auto file = patterned_bytes(c.source_bytes);
        MemoryDevice source(file), device;
        const auto o = write_from_image(source, device, WriteRequest{RAW, false, 0, c.count}, quiet_observer());
        EXPECT_EQ(o.done, c.done);
        EXPECT_BYTES_EQ(slice(file, 0, std::size_t{c.done} * S), device.data());
        EXPECT_EQ(write_result_line(o, true), std::to_string(c.done * S) + " bytes (" + std::to_string(c.done) +
                                                  " sectors ) written to drive.");
    }
}

// Writing a RAW file at sector 0 replaces the device's own HDF header like any other bytes.
// Everything past the written span stays as it was.
TEST(Imaging, WriteOntoAnHdfImageOverwritesItsHeader) {
    const auto image = joined(header_bytes(false, {10, 2, 4}), patterned_bytes(80 * S, 2));
    const auto file = patterned_bytes(20 * S, 3);
    MemoryDevice source(file), device(image);
    (void)write_from_image(source, device, WriteRequest{RAW, false, 0, 20, false}, quiet_observer());
    EXPECT_BYTES_EQ(file, slice(device.data(), 0, file.size()));
    EXPECT_BYTES_EQ(slice(image, file.size(), image.size() - file.size()),
                    slice(device.data(), file.size(), image.size() - file.size()));
}

TEST(Imaging, WriteStopsAtTheFirstSectorTheDeviceRefuses) {
    struct Case {
        std::size_t device_sectors;
        std::int64_t start;
        std::uint32_t done;
    };
    // A fixed-size device of 100 sectors takes all 100 and refuses sector 100. Starting at 2 on
    // 300 sectors gives 298. A start of 20 on 10 sectors writes nothing, and the refused sector is
    // 20.
    for (const Case c : {Case{100, 0, 100}, Case{300, 2, 298}, Case{10, 20, 0}}) {
        const auto file = patterned_bytes(1000 * S);
        MemoryDevice source(file), device(c.device_sectors * S);
        device.set_fixed_size(true);
        const auto o = write_from_image(source, device, WriteRequest{RAW, false, c.start, 1000}, quiet_observer());
        EXPECT_EQ(o.done, c.done);
        ASSERT_TRUE(o.failure);
        EXPECT_EQ(o.failure->text, "Write to drive failed.");
        // The refused sector is always start + done, the first sector after the last one written.
        EXPECT_EQ(o.refused_sector, c.start + c.done);
        EXPECT_EQ(write_result_line(o, true), std::to_string(c.done * S) + " bytes (" + std::to_string(c.done) +
                                                  " sectors ) written to drive. Writing stopped: the device "
                                                  "refused sector " +
                                                  std::to_string(c.start + c.done) + ".");
    }
}

// The poll comes before the fifth chunk, so a stop there leaves exactly four chunks, 1024 sectors,
// on the device.
TEST(Imaging, WriteStopsAtTheFirstPollThatAsks) {
    MemoryDevice source(patterned_bytes(1280 * S)), device;
    RecordingObserver observer(1);
    const auto o = write_from_image(source, device, WriteRequest{RAW, false, 0, 1280}, observer);
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(o.done, 1024u);
    EXPECT_EQ(device.data().size(), 1024 * S);
}

TEST(Imaging, ForeignHdfWithItsLongerHeaderLandsByteExact) {
    if (!have_tool("raw2hdf")) GTEST_SKIP() << "raw2hdf missing";
    TempDir dir;
    const auto raw = patterned_bytes(64 * S, 11);
    write_file(dir.file("disk.raw"), raw);
    ASSERT_EQ(run("raw2hdf " + dir.file("disk.raw") + " " + dir.file("disk.hdf") + " >/dev/null"), 0);
    const auto hdf = read_file(dir.file("disk.hdf"));
    // raw2hdf gives a 534-byte header. The write must find the data after it rather than assume
    // 128 bytes.
    ASSERT_EQ(hdf.size(), 534 + raw.size()) << "raw2hdf made a different header";

    MemoryDevice source(hdf), device;
    const auto o = write_from_image(source, device, WriteRequest{HDF, false, 0, 1000}, quiet_observer());
    EXPECT_EQ(o.done, 64u);
    EXPECT_BYTES_EQ(raw, device.data());
    // Verification reads the image the same way, past the longer header.
    EXPECT_TRUE(verify_written(source, device, WriteRequest{HDF, false, 0, 1000}, o.done, quiet_observer()));
}

TEST(Imaging, VerifyNamesTheFirstSectorThatDiffers) {
    for (const ImageFormat format : {RAW, HDF256}) {
        const auto data = patterned_bytes(600 * (format == HDF256 ? 256 : S), 5);
        const auto file = format == RAW ? data : joined(header_bytes(true, {}), data);
        MemoryDevice source(file), device;
        const WriteRequest request{format, true, 4, 600};
        const auto o = write_from_image(source, device, request, quiet_observer());
        ASSERT_EQ(o.done, 600u);
        EXPECT_TRUE(verify_written(source, device, request, o.done, quiet_observer()));

        // Sector 300 of the data lies at device sector 4 + 300. A second, later damage at sector
        // 504 checks that the first difference is the one named.
        device.data()[(4 + 300) * S + 17] ^= 0xFF;
        device.data()[(4 + 500) * S] ^= 0xFF;
        const auto bad = verify_written(source, device, request, o.done, quiet_observer());
        ASSERT_FALSE(bad);
        EXPECT_EQ(bad.error().text, "Verify failed.");
        EXPECT_EQ(bad.error().caption, "Error");
        EXPECT_NE(bad.error().detail.find("sector 304 "), std::string::npos) << bad.error().detail;
    }
}

// A device holding only 20 of the 50 sectors asked for cannot verify.
TEST(Imaging, VerifyFailsWhenTheDeviceIsShort) {
    MemoryDevice source(patterned_bytes(50 * S)), device(patterned_bytes(20 * S));
    const auto r = verify_written(source, device, WriteRequest{RAW, false, 0, 50}, 50, quiet_observer());
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "Verify failed.");
}

}  // namespace
}  // namespace retrodisk
