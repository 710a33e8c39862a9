// "Write to sel'd": an image file's sectors onto a Device as raw 512-byte
// sectors, and the read-back check of what was written.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "disk/disk_texts.h"
#include "disk/hashing_tap.h"
#include "disk/hdf.h"
#include "disk/imaging.h"
#include "disk/imaging_steps.h"
#include "disk/sector_access.h"
#include "disk/sector_copy.h"
#include "disk/sparse_target.h"

namespace retrodisk {
namespace {

using namespace imaging_steps;

// The two composed devices of a write: the source file's sectors after its
// header, and the Device's from the span's first sector, halved for HDF 256
// and swapped when asked (so the halved data lands on the odd bytes).
struct WritePlan {
    // Sector size matches the device layout; data_offset is the header size that plan_write takes
    // from the file, or 0 for RAW.
    LogicalLayout source;
    LogicalLayout device;
    std::uint64_t sectors = 0;  // sectors to write: what the source holds, capped at the request's count
};

// Where the data starts in the source (after an HDF header, whose own offset
// field counts for foreign files) and how many sectors it holds.
Result<WritePlan> plan_write(BlockDevice& source, const WriteRequest& request) {
    WritePlan plan;
    const auto origin = start_offset(request.start_sector);
    // The start is checked before the source is touched, so a start that start_offset refuses
    // fails without any read.
    if (!origin) return write_failed(start_sector_complaint(request.start_sector));
    const bool half = request.format == HDF256;
    const std::uint32_t unit = half ? HALF_SECTOR : PHYSICAL_SECTOR;

    const auto length = source.size();
    if (!length) return write_failed(length.error().detail);
    std::uint64_t skip = 0;
    // Only HDF and HDF 256 have a header to skip; a RAW source's data starts at byte 0.
    if (request.format == HDF || half) {
        std::array<std::uint8_t, HDF_HEADER_SIZE> first{};
        const auto got = source.read_at(0, first);
        if (!got) return write_failed(got.error().detail);
        // Only the bytes the read returned are passed, so a file shorter than a header gives
        // read_hdf_info a short buffer along with the file's full length.
        skip = read_hdf_info(Bytes(first.data(), *got), *length).data_offset;
    }
    plan.source.sector_size = unit;
    plan.source.data_offset = skip;
    plan.device.sector_size = unit;
    plan.device.data_offset = *origin;
    plan.device.halved = half;
    plan.device.swapped = request.swap_bytes_on_copy;
    // Only whole units count, and a skip at or past the end leaves none: a 1,000-byte RAW file
    // holds 1 sector of 512, and an HDF 256 file of 1,152 bytes with a skip of 128 holds (1152 -
    // 128) / 256 = 4.
    const std::uint64_t available = *length > skip ? (*length - skip) / unit : 0;
    plan.sectors = std::min<std::uint64_t>(available, request.sector_count);
    return plan;
}

}  // namespace

// Plans the write without touching the device; plan_write has already passed the start through
// start_offset, so a start it refuses never reaches the cast below.
Result<WriteFit> measure_write(BlockDevice& source, const WriteRequest& request, std::uint64_t device_sectors) {
    const auto planned = plan_write(source, request);
    if (!planned) return planned.error();
    WriteFit fit;
    fit.image_sectors = planned->sectors;
    fit.start_sector = static_cast<std::uint64_t>(request.start_sector);
    fit.device_sectors = device_sectors;
    return fit;
}

Error image_too_large(const WriteFit& fit) {
    return disk_texts::image_too_large(fit.image_sectors, fit.start_sector, fit.device_sectors);
}

std::string untouched_line(const WriteFit& fit) {
    return disk_texts::untouched_after_write(fit.image_sectors, fit.untouched());
}

ImagingOutcome write_from_image(BlockDevice& source, BlockDevice& device, const WriteRequest& request,
                                Observer& observer) {
    ImagingOutcome out;
    observer.started(request.to_drive ? STATUS_WRITING_DRIVE : STATUS_WRITING_FILE);
    // Checked here as well as in plan_write, so a bad start fails without source_failed, while any
    // other planning failure below is blamed on the source.
    if (!start_offset(request.start_sector)) {
        out.failure = write_failed(start_sector_complaint(request.start_sector));
        return out;
    }
    const auto planned = plan_write(source, request);
    if (!planned) {
        out.source_failed = true;
        out.failure = planned.error();
        return out;
    }
    ComposedDevice file(source, planned->source);
    // An image file as the Device keeps its length; a drive gets every byte.
    std::optional<SparseTarget> holes;
    // The wrapper is used only for an image file as the Device; a drive is written through
    // directly even when sparse is asked.
    if (request.sparse && !request.to_drive) holes.emplace(device, false);
    ComposedDevice drive(holes ? static_cast<BlockDevice&>(*holes) : device, planned->device);

    CopyPlan plan;
    plan.sector_size = planned->source.sector_size;
    plan.count = planned->sectors;
    plan.pacing = CopyPacing::Chunks;
    // In the halved layout each source byte takes two bytes of the Device, so the counted bytes
    // are doubled.
    plan.counted_bytes_per_byte = planned->device.halved ? 2 : 1;
    plan.target_failed = write_failed;
    plan.source_failed = write_failed;
    HashingTap hashes;
    plan.tap = &hashes;
    // copy_sectors sets this to the refused sector counted from the span's start; with start 100
    // and refused_at 7 the refused sector is 107.
    std::uint64_t refused_at = 0;
    copy_sectors(file, drive, plan, observer, out, &refused_at);
    hashes.finish(out);
    if (out.target_refused) out.refused_sector = request.start_sector + static_cast<std::int64_t>(refused_at);

    // The flush goes to the Device itself, not through the wrapper or window, and only after a
    // write that moved something and did not fail; a failed flush counts as the Device refusing.
    if (!out.failure && out.done > 0) {
        if (auto flushed = device.flush(); !flushed) {
            out.target_refused = true;
            out.failure = write_failed(flushed.error().detail);
        }
    }
    return out;
}

Result<std::uint64_t> image_sectors(BlockDevice& source, const WriteRequest& request) {
    const auto planned = plan_write(source, request);
    if (!planned) return planned.error();
    return planned->sectors;
}

Result<void> verify_written(BlockDevice& source, BlockDevice& device, const WriteRequest& request,
                            std::uint64_t sectors_written, Observer& observer, DataTap* device_bytes) {
    using disk_texts::verify_failed;
    observer.started(STATUS_VERIFYING);
    // Planned afresh from the source, so the check reads the same header offset and layouts as the
    // write did.
    const auto planned = plan_write(source, request);
    if (!planned) return verify_failed(planned.error().detail);
    const WritePlan& plan = *planned;
    // More sectors than the file now holds cannot be compared, so this fails before anything is
    // read back.
    if (sectors_written > plan.sectors)
        return verify_failed("the file holds only " + std::to_string(plan.sectors) + " of the " +
                             std::to_string(sectors_written) + " sectors written");

    // Both sides through the same composed devices the write used.
    LogicalSectors file(source, plan.source);
    LogicalSectors drive(device, plan.device);
    const std::uint32_t unit = plan.source.sector_size;
    // Both buffers hold one chunk; each pass reads at most CHUNK_SECTORS units from each side.
    std::vector<std::uint8_t> expected(std::size_t{CHUNK_SECTORS} * unit), actual(expected.size());
    ProgressMarks marks(observer, sectors_written);
    ChunkPoll poll(observer);
    std::uint64_t done = 0;
    while (done < sectors_written) {
        const std::uint64_t step = std::min<std::uint64_t>(CHUNK_SECTORS, sectors_written - done);
        // The absolute sector number, used only in the failure texts.
        const std::int64_t sector = request.start_sector + static_cast<std::int64_t>(done);
        if (poll.stop_before_chunk())
            return verify_failed("stopped before sector " + std::to_string(sector) + " was checked");
        const MutableBytes want(expected.data(), static_cast<std::size_t>(step) * unit);
        if (auto got = file.sectors().read(done, step, want); !got)
            return verify_failed("the file ended before sector " + std::to_string(sector + static_cast<std::int64_t>(step)) +
                                 ": " + got.error().detail);
        const MutableBytes have(actual.data(), want.size());
        if (auto back = drive.sectors().read(done, step, have); !back)
            return verify_failed("sector " + std::to_string(sector) + " and on could not be read back: " +
                                 back.error().detail);
        // Compared unit by unit so that the failure names the first sector that differs.
        for (std::uint64_t i = 0; i < step; ++i) {
            if (std::memcmp(want.data() + i * unit, have.data() + i * unit, unit) != 0)
                return verify_failed("sector " + std::to_string(sector + static_cast<std::int64_t>(i)) +
                                     " differs from the file");
        }
        // The tap sees a chunk only after all of it matched; on a mismatch the loop returns before
        // this.
        if (device_bytes) device_bytes->passed(have);
        done += step;
        // Progress bytes are counted as device bytes, PHYSICAL_SECTOR per sector, even when a unit
        // is HDF 256's half sector.
        marks.after_step(done, done * PHYSICAL_SECTOR);
    }
    return {};
}

}  // namespace retrodisk
