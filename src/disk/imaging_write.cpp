// "Write to sel'd": an image file's sectors onto a Device as raw 512-byte
// sectors, and the read-back check of what was written.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "disk/hdf.h"
#include "disk/imaging.h"
#include "disk/imaging_steps.h"

namespace retrodisk {
namespace {

using namespace imaging_steps;

constexpr std::size_t HALF_SECTOR = PHYSICAL_SECTOR / 2;

struct WritePlan {
    std::uint64_t origin = 0;   // first byte on the Device
    std::uint64_t skip = 0;     // first data byte in the source
    std::uint32_t sectors = 0;  // sectors to write
    bool half = false;          // 256 bytes per source sector, to the even offsets
    bool swap = false;
};

// Where the data starts in the source (after an HDF header, whose own offset
// field counts for foreign files) and how many sectors it holds, capped at
// the request's count.
Result<WritePlan> plan_write(BlockDevice& source, const WriteRequest& request) {
    WritePlan plan;
    const auto origin = start_offset(request.start_sector);
    if (!origin) return write_failed(start_sector_complaint(request.start_sector));
    plan.origin = *origin;
    plan.half = request.format == HDF256;
    plan.swap = request.swap_lh;

    const auto length = source.size();
    if (!length) return write_failed(length.error().detail);
    if (request.format == HDF || plan.half) {
        std::array<std::uint8_t, HDF_HEADER_SIZE> first{};
        const auto got = source.read_at(0, first);
        if (!got) return write_failed(got.error().detail);
        plan.skip = read_hdf_info(Bytes(first.data(), *got), *length).data_offset;
    }
    const std::uint64_t unit = plan.half ? HALF_SECTOR : PHYSICAL_SECTOR;
    const std::uint64_t available = *length > plan.skip ? (*length - plan.skip) / unit : 0;
    plan.sectors = static_cast<std::uint32_t>(std::min<std::uint64_t>(available, request.sector_count));
    return plan;
}

// Fills `wide` with the next sectors as they go to the Device: HDF 256 data
// spread to the even offsets, words swapped when asked. Returns the whole
// sectors the source delivered (fewer at its end).
class DeviceSectors {
public:
    DeviceSectors(BlockDevice& source, const WritePlan& plan)
        : source_(source), plan_(plan), narrow_(plan.half ? CHUNK_BYTES / 2 : 0) {}

    Result<std::uint32_t> fill(std::uint32_t first, MutableBytes wide) {
        const auto count = static_cast<std::uint32_t>(wide.size() / PHYSICAL_SECTOR);
        std::uint32_t whole = 0;
        if (plan_.half) {
            const MutableBytes narrow(narrow_.data(), std::size_t{count} * HALF_SECTOR);
            const auto got = source_.read_at(plan_.skip + std::uint64_t{first} * HALF_SECTOR, narrow);
            if (!got) return got.error();
            whole = static_cast<std::uint32_t>(*got / HALF_SECTOR);
            spread_to_even_bytes(narrow.first(std::size_t{whole} * HALF_SECTOR),
                                 wide.first(std::size_t{whole} * PHYSICAL_SECTOR));
        } else {
            const auto got = source_.read_at(plan_.skip + std::uint64_t{first} * PHYSICAL_SECTOR, wide);
            if (!got) return got.error();
            whole = static_cast<std::uint32_t>(*got / PHYSICAL_SECTOR);
        }
        if (plan_.swap) swap_words(wide.first(std::size_t{whole} * PHYSICAL_SECTOR));
        return whole;
    }

private:
    BlockDevice& source_;
    const WritePlan& plan_;
    std::vector<std::uint8_t> narrow_;
};

// The plan counts the sectors by the source's size, so a source that ends
// before them failed to deliver: a short read, not the end of the file.
std::string ended_early(std::uint32_t done, std::uint32_t planned) {
    return "the file delivered only " + std::to_string(done) + " of its " + std::to_string(planned) + " sectors";
}

}  // namespace

ImagingOutcome write_from_image(BlockDevice& source, BlockDevice& device, const WriteRequest& request,
                                Observer& observer) {
    ImagingOutcome out;
    observer.started(request.to_drive ? STATUS_WRITING_DRIVE : STATUS_WRITING_FILE);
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
    const WritePlan& plan = *planned;
    DeviceSectors sectors(source, plan);
    std::vector<std::uint8_t> chunk(CHUNK_BYTES);
    ProgressMarks marks(observer, plan.sectors);
    ChunkPoll poll(observer);

    while (out.done < plan.sectors) {
        const std::uint32_t left = plan.sectors - out.done;
        const std::uint32_t step = left < CHUNK_SECTORS ? 1 : CHUNK_SECTORS;
        if (step == CHUNK_SECTORS && poll.stop_before_chunk()) {
            out.stopped = true;
            break;
        }
        const MutableBytes buffer(chunk.data(), step * PHYSICAL_SECTOR);
        const auto filled = sectors.fill(out.done, buffer);
        if (!filled || *filled == 0) {
            out.source_failed = true;
            out.failure = write_failed(filled ? ended_early(out.done, plan.sectors) : filled.error().detail);
            break;
        }
        const Bytes data = buffer.first(std::size_t{*filled} * PHYSICAL_SECTOR);
        const std::uint64_t at = plan.origin + std::uint64_t{out.done} * PHYSICAL_SECTOR;
        const auto put = device.write_at(at, data);
        out.bytes += moved_bytes(put);
        if (!complete(put, data.size())) {
            const auto taken = static_cast<std::uint32_t>(moved_bytes(put) / PHYSICAL_SECTOR);
            out.target_refused = true;
            out.refused_sector = static_cast<std::int64_t>(at / PHYSICAL_SECTOR) + taken;
            out.done += taken;
            out.failure = write_failed(shortfall(put, data.size(), at, "written"));
            break;
        }
        out.done += *filled;
        marks.after_step(out.done, out.bytes);
        if (*filled < step) {
            out.source_failed = true;
            out.failure = write_failed(ended_early(out.done, plan.sectors));
            break;
        }
    }

    if (!out.failure && out.done > 0) {
        if (auto flushed = device.flush(); !flushed) {
            out.target_refused = true;
            out.failure = write_failed(flushed.error().detail);
        }
    }
    return out;
}

Result<void> verify_written(BlockDevice& source, BlockDevice& device, const WriteRequest& request,
                            std::uint32_t sectors_written, Observer& observer) {
    auto verify_failed = [](std::string detail) {
        return Error{"Verify failed.", "Error", MessageIcon::Error, std::move(detail)};
    };
    observer.started(STATUS_VERIFYING);
    const auto planned = plan_write(source, request);
    if (!planned) return verify_failed(planned.error().detail);
    const WritePlan& plan = *planned;
    const std::int64_t first_sector = static_cast<std::int64_t>(plan.origin / PHYSICAL_SECTOR);
    if (sectors_written > plan.sectors)
        return verify_failed("the file holds only " + std::to_string(plan.sectors) + " of the " +
                             std::to_string(sectors_written) + " sectors written");

    DeviceSectors sectors(source, plan);
    std::vector<std::uint8_t> expected(CHUNK_BYTES), actual(CHUNK_BYTES);
    ProgressMarks marks(observer, sectors_written);
    ChunkPoll poll(observer);
    std::uint32_t done = 0;
    while (done < sectors_written) {
        const std::uint32_t step = std::min(CHUNK_SECTORS, sectors_written - done);
        const std::int64_t sector = first_sector + done;
        if (poll.stop_before_chunk())
            return verify_failed("stopped before sector " + std::to_string(sector) + " was checked");
        const MutableBytes want(expected.data(), step * PHYSICAL_SECTOR);
        const auto filled = sectors.fill(done, want);
        if (!filled) return verify_failed(filled.error().detail);
        if (*filled < step)
            return verify_failed("the file ended before sector " + std::to_string(sector + *filled));
        const MutableBytes have(actual.data(), want.size());
        if (auto back = read_exact(device, plan.origin + std::uint64_t{done} * PHYSICAL_SECTOR, have); !back)
            return verify_failed("sector " + std::to_string(sector) + " and on could not be read back: " +
                                 back.error().detail);
        for (std::uint32_t i = 0; i < step; ++i) {
            if (std::memcmp(want.data() + i * PHYSICAL_SECTOR, have.data() + i * PHYSICAL_SECTOR, PHYSICAL_SECTOR) != 0)
                return verify_failed("sector " + std::to_string(sector + i) + " differs from the file");
        }
        done += step;
        marks.after_step(done, std::uint64_t{done} * PHYSICAL_SECTOR);
    }
    return {};
}

}  // namespace retrodisk
