// Every imaging operation that writes, with each of its transfers failing in
// turn (an error, or a short transfer): the failure is reported and never
// reads as a success, or it did no harm at all; nothing outside the
// operation's own sectors changes, and the source is never written. Each
// sweep runs twice: on devices that take the chunks one by one (memory),
// and on devices that take large transfers (files, drives), where a batch
// that fails goes again chunk by chunk.
#include <gtest/gtest.h>

#include "disk/hdf.h"
#include "disk/imaging.h"
#include "support/failing_device.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"

namespace retrodisk {
namespace {

using namespace testing;

// Drives each writing operation through FailingDevice wrappers, whose FaultPlan makes one read,
// write or flush fail, and lets sweep_faults call the operation with no plan and with plans over
// the listed transfer kinds. The run without a plan stores its result in clean, and each faulted
// run is compared against it, so that run has to come before the faulted ones. Each run returns
// the transfers it made, and the number of runs a sweep reports must exceed a floor. Afterwards
// the memory behind both devices is inspected: the source, the written file, and the drive outside
// the span.
constexpr std::size_t S = PHYSICAL_SECTOR;
// Two whole chunks and eight single sectors: both kinds of transfer.
constexpr std::uint32_t SPAN = 2 * CHUNK_SECTORS + 8;
// The span starts 100 sectors into a 1000-sector disk, leaving 100 sectors before it that must
// stay unchanged.
constexpr std::int64_t START = 100;
// 10 x 8 x 32 = 2560 sectors, written into every HDF header here.
const Geometry GEOMETRY{10, 8, 32};

std::vector<std::uint8_t> header(bool half) {
    const HdfHeader h = make_hdf_header(half, GEOMETRY.cylinders, GEOMETRY.heads, GEOMETRY.sectors_per_track);
    return {h.begin(), h.end()};
}

// The plan for the device it concerns: reads fail on the source, writes and
// flushes on the target.
std::optional<FaultPlan> on_reads(const std::optional<FaultPlan>& p) {
    return p && p->transfer == Transfer::Read ? p : std::nullopt;
}
std::optional<FaultPlan> on_writes(const std::optional<FaultPlan>& p) {
    // Every kind but a read, that is writes and flushes, goes to the target.
    return p && p->transfer != Transfer::Read ? p : std::nullopt;
}

TransferCounts counts(const FailingDevice& source, const FailingDevice& target) {
    // Reads are counted on the source only, writes and flushes on the target only, matching where
    // on_reads and on_writes send faults.
    return {source.counts().reads, target.counts().writes, target.counts().flushes};
}

bool says_it_failed(const std::string& line) {
    // A result line can report a failure either as a failed transfer or as a refusal, so either
    // text counts.
    return line.find("failed.") != std::string::npos || line.find("refused") != std::string::npos;
}

struct FormatCase {
    const char* name;
    ImageFormat format;
    bool swap;
};

class WriteFaults : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WriteFaults, EveryTransferFailingIsReportedAndStaysInsideTheSpan) {
    const FormatCase c = GetParam();
    const bool half = c.format == HDF256;
    // The image data is SPAN units long, in 256-byte units for HDF 256.
    const auto data = patterned_bytes(SPAN * (half ? S / 2 : S), 3);
    const auto image = c.format == RAW ? data : joined(header(half), data);
    // The drive holds a pattern, so a stray write outside the span shows up.
    const auto disk = patterned_bytes(1000 * S, 7);
    const std::uint64_t span_from = START * S, span_to = (START + SPAN) * S;
    std::vector<std::uint8_t> clean;

    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large transfers" : "chunk by chunk");
        const auto runs = sweep_faults(
            [&](std::optional<FaultPlan> plan) -> TransferCounts {
                MemoryDevice source_memory(image), device_memory(disk);
                // Fixed size keeps a write past the disk's end from growing it.
                device_memory.set_fixed_size(true);
                FailingDevice source(source_memory, on_reads(plan)), device(device_memory, on_writes(plan));
                // Both devices switch together between single chunks and large transfers.
                source.take_large_transfers(large);
                device.take_large_transfers(large);
                const auto o = write_from_image(source, device, WriteRequest{c.format, c.swap, START, SPAN, true},
                                                quiet_observer());
                const std::string line = write_result_line(o, true);
                if (!plan) {
                    EXPECT_FALSE(o.failure);
                    EXPECT_EQ(o.done, SPAN);
                    // The run without a fault defines what a correct write leaves on the drive.
                    clean = device_memory.data();
                } else if (o.failure) {
                    EXPECT_TRUE(says_it_failed(line)) << line;
                    // What the line counts as written is there, byte exact.
                    const std::size_t written = std::size_t{o.done} * S;
                    // Only the done sectors from the span's start are compared; the rest of a
                    // failed span is not checked.
                    EXPECT_BYTES_EQ(slice(clean, span_from, written), slice(device_memory.data(), span_from, written));
                } else {
                    EXPECT_EQ(o.done, SPAN) << line;
                    // A fault the operation absorbed must leave exactly the clean result.
                    EXPECT_BYTES_EQ(clean, device_memory.data());
                }
                // An empty string means no byte outside span_from to span_to differs from the
                // original disk.
                EXPECT_EQ(changed_outside(disk, device_memory.data(), span_from, span_to), "");
                EXPECT_EQ(source.counts().writes, 0u);
                EXPECT_TRUE(source_memory.data() == image);
                return counts(source, device);
            },
            {Transfer::Read, Transfer::Write, Transfer::Flush});
        // Large transfers give fewer transfers to fail, hence the lower floor.
        EXPECT_GT(runs, large ? 8u : 20u);
    }
}

class ReadFaults : public ::testing::TestWithParam<FormatCase> {};

TEST_P(ReadFaults, EveryTransferFailingIsReportedOrRecovered) {
    const FormatCase c = GetParam();
    const auto disk = patterned_bytes(1000 * S, 5);
    std::vector<std::uint8_t> clean;

    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large transfers" : "chunk by chunk");
        const auto runs = sweep_faults(
            [&](std::optional<FaultPlan> plan) -> TransferCounts {
                MemoryDevice source_memory(disk), target_memory;
                FailingDevice source(source_memory, on_reads(plan)), target(target_memory, on_writes(plan));
                source.take_large_transfers(large);
                target.take_large_transfers(large);
                const auto o = read_to_image(source, target, ReadRequest{c.format, c.swap, START, SPAN, GEOMETRY},
                                             quiet_observer());
                const std::string line = read_result_line(o);
                if (!plan) {
                    EXPECT_FALSE(o.failure);
                    EXPECT_EQ(o.unreadable, 0u);
                    clean = target_memory.data();
                } else if (o.failure) {
                    // Any failure must be a write failure: a failed read instead shows as
                    // unreadable sectors.
                    EXPECT_TRUE(line.ends_with(" Writing the file failed.")) << line;
                } else if (o.unreadable > 0) {
                    EXPECT_NE(line.find(" sectors could not be read and were written as zeros."), std::string::npos)
                        << line;
                    // Unreadable sectors are written as zeros, so the file keeps the clean run's
                    // size.
                    EXPECT_EQ(target_memory.data().size(), clean.size());
                } else {
                    EXPECT_EQ(o.done, SPAN) << line;
                    EXPECT_BYTES_EQ(clean, target_memory.data());
                }
                if (!o.failure) {
                    // The hash is of the bytes the file took, each once, also where a
                    // batch that failed went again transfer by transfer.
                    const auto& file = target_memory.data();
                    // The hash covers only the data after the HDF header.
                    const std::size_t header = c.format == RAW ? 0 : HDF_HEADER_SIZE;
                    Sha256 written;
                    written.update(Bytes(file.data() + header, file.size() - header));
                    EXPECT_EQ(o.data_sha256, written.finish()) << line;
                }
                EXPECT_EQ(source.counts().writes, 0u);
                EXPECT_TRUE(source_memory.data() == disk);
                return counts(source, target);
            },
            {Transfer::Read, Transfer::Write});
        EXPECT_GT(runs, large ? 4u : 20u);
    }
}

// Four cases, raw with and without byte swapping, HDF and HDF 256, drive both the write and the
// read sweeps.
const auto FORMATS = ::testing::Values(FormatCase{"raw", RAW, false}, FormatCase{"raw_swapped", RAW, true},
                                       FormatCase{"hdf", HDF, false}, FormatCase{"hdf256", HDF256, false});
// Names each instance after its case, such as raw_swapped.
const auto NAMED = [](const auto& test) { return std::string(test.param.name); };
INSTANTIATE_TEST_SUITE_P(Imaging, WriteFaults, FORMATS, NAMED);
INSTANTIATE_TEST_SUITE_P(Imaging, ReadFaults, FORMATS, NAMED);

TEST(ImagingFaults, CreateReportsEveryRefusedWrite) {
    for (ImageFormat format : {RAW, HDF, HDF256}) {
        SCOPED_TRACE(format);
        std::vector<std::uint8_t> clean;
        sweep_faults(
            [&](std::optional<FaultPlan> plan) -> TransferCounts {
                MemoryDevice target_memory;
                // The plan goes straight to the only device, the created file.
                FailingDevice target(target_memory, plan);
                const auto o = create_image(target, format, GEOMETRY, quiet_observer());
                const std::string line = create_result_line(o);
                if (!plan) {
                    EXPECT_FALSE(o.failure);
                    clean = target_memory.data();
                } else {
                    // Every planned write fault must end in failure, never be absorbed.
                    EXPECT_TRUE(o.failure) << line;
                    EXPECT_TRUE(line.ends_with(" Writing the file failed.")) << line;
                    // A failed create wrote fewer header and data bytes than the clean file holds.
                    EXPECT_LT(o.header_bytes + o.bytes, clean.size());
                }
                return target.counts();
            },
            {Transfer::Write});
    }
}

// The conversion both ways and Swap L-H: blocks from a source file into a new one.
struct CopyCase {
    const char* name;
    ImageFormat source_format;  // RAW for Swap L-H too
    bool swap;
};

class CopyFaults : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyFaults, EveryTransferFailingIsReportedNeverASuccess) {
    const CopyCase c = GetParam();
    const auto data = patterned_bytes(SPAN * S, 9);
    // HDF sources carry the header, and the conversion reads their data from offset 128.
    const auto image = c.source_format == RAW ? data : joined(header(false), data);
    std::vector<std::uint8_t> clean;

    for (const bool large : {false, true}) {
        SCOPED_TRACE(large ? "large transfers" : "chunk by chunk");
        const auto runs = sweep_faults(
            [&](std::optional<FaultPlan> plan) -> TransferCounts {
                MemoryDevice source_memory(image), target_memory;
                FailingDevice source(source_memory, on_reads(plan)), target(target_memory, on_writes(plan));
                source.take_large_transfers(large);
                target.take_large_transfers(large);
                const auto o = c.swap ? swap_image(source, target, 0, SPAN, quiet_observer())
                                      : convert_image(source, target, c.source_format, c.source_format == RAW ? 0 : 128,
                                                      GEOMETRY, SPAN, quiet_observer());
                const std::string line = c.swap ? swap_result_line(o) : convert_result_line(o);
                if (!plan) {
                    EXPECT_FALSE(o.failure);
                    EXPECT_EQ(o.done, SPAN);
                    clean = target_memory.data();
                } else if (o.failure) {
                    // A fault on either side may end the copy, and the line must name which
                    // transfer failed.
                    EXPECT_TRUE(line.ends_with(" Writing the file failed.") || line.ends_with(" Reading the file failed."))
                        << line;
                } else {
                    EXPECT_EQ(o.done, SPAN) << line;
                    // A recovered run must leave the same target as the clean one.
                    EXPECT_BYTES_EQ(clean, target_memory.data());
                }
                EXPECT_EQ(source.counts().writes, 0u);
                EXPECT_TRUE(source_memory.data() == image);
                return counts(source, target);
            },
            {Transfer::Read, Transfer::Write});
        EXPECT_GT(runs, 3u);
    }
}

INSTANTIATE_TEST_SUITE_P(Imaging, CopyFaults,
                         ::testing::Values(CopyCase{"raw_to_hdf", RAW, false}, CopyCase{"hdf_to_raw", HDF, false},
                                           CopyCase{"swap", RAW, true}),
                         NAMED);

}  // namespace
}  // namespace retrodisk
