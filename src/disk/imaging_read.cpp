// "Read from sel'd": a span of raw sectors into a new RAW, HDF or HDF 256 file.
#include <algorithm>
#include <vector>

#include "disk/hdf.h"
#include "disk/imaging.h"
#include "disk/imaging_steps.h"

namespace retrodisk {
namespace {

using namespace imaging_steps;

constexpr std::size_t HALF_SECTOR = PHYSICAL_SECTOR / 2;

// What one read step delivered into its buffer.
struct Delivered {
    std::uint32_t sectors = 0;     // whole sectors in the buffer, read or zero-filled
    std::uint32_t unreadable = 0;  // of them, the ones the source failed to deliver
    bool at_end = false;           // the source's data ended inside the step
};

// A short read is the end of the data when it stops at the source's size,
// or when the source cannot tell its size.
bool ends_data(const std::optional<std::uint64_t>& source_size, std::uint64_t position) {
    return !source_size || position >= *source_size;
}

// Reads whole sectors at `offset` into `into`. A transfer that fails inside
// the source is tried again sector by sector; the sectors that still fail
// become zeros and are counted. The end of the source ends the step.
Delivered read_sectors(BlockDevice& source, const std::optional<std::uint64_t>& source_size, std::uint64_t offset,
                       MutableBytes into) {
    const auto wanted = static_cast<std::uint32_t>(into.size() / PHYSICAL_SECTOR);
    const auto whole = source.read_at(offset, into);
    if (complete(whole, into.size())) return {wanted, 0, false};
    if (whole && ends_data(source_size, offset + *whole))
        return {static_cast<std::uint32_t>(*whole / PHYSICAL_SECTOR), 0, true};

    Delivered d;
    for (std::uint32_t i = 0; i < wanted; ++i) {
        const std::uint64_t at = offset + std::uint64_t{i} * PHYSICAL_SECTOR;
        const MutableBytes sector = into.subspan(i * PHYSICAL_SECTOR, PHYSICAL_SECTOR);
        const auto one = source.read_at(at, sector);
        if (!complete(one, sector.size()) && one && ends_data(source_size, at + *one)) {
            d.at_end = true;
            break;
        }
        if (!complete(one, sector.size())) {
            std::fill(sector.begin(), sector.end(), std::uint8_t{0});
            ++d.unreadable;
        }
        ++d.sectors;
    }
    return d;
}

}  // namespace

ImagingOutcome read_to_image(BlockDevice& source, BlockDevice& target, const ReadRequest& request,
                             Observer& observer) {
    ImagingOutcome out;
    observer.started(STATUS_READING);
    const auto origin = start_offset(request.start_sector);
    if (!origin) {
        out.failure = save_failed(start_sector_complaint(request.start_sector));
        return out;
    }
    const bool half = request.format == HDF256;
    const bool swap = request.swap_lh && !half;

    if (request.format == HDF || half) {
        const Geometry& g = request.geometry;
        const HdfHeader header = make_hdf_header(half, g.cylinders, g.heads, g.sectors_per_track);
        const auto put = target.write_at(0, header);
        out.header_bytes = moved_bytes(put);
        if (!complete(put, header.size())) {
            out.target_refused = true;
            out.failure = save_failed(shortfall(put, header.size(), 0, "written"));
            return out;
        }
    }

    std::optional<std::uint64_t> source_size;
    if (auto size = source.size()) source_size = *size;

    std::vector<std::uint8_t> chunk(CHUNK_BYTES);
    std::vector<std::uint8_t> narrow(half ? CHUNK_BYTES / 2 : 0);
    const std::size_t stored_sector = half ? HALF_SECTOR : PHYSICAL_SECTOR;
    ProgressMarks marks(observer, request.sector_count);
    ChunkPoll poll(observer);

    while (out.done < request.sector_count) {
        const std::uint32_t left = request.sector_count - out.done;
        const std::uint32_t step = left < CHUNK_SECTORS ? 1 : CHUNK_SECTORS;
        if (step == CHUNK_SECTORS && poll.stop_before_chunk()) {
            out.stopped = true;
            break;
        }
        const MutableBytes buffer(chunk.data(), step * PHYSICAL_SECTOR);
        const Delivered got =
            read_sectors(source, source_size, *origin + std::uint64_t{out.done} * PHYSICAL_SECTOR, buffer);
        out.unreadable += got.unreadable;
        if (got.sectors > 0) {
            const MutableBytes read = buffer.first(got.sectors * PHYSICAL_SECTOR);
            Bytes stored = read;
            if (half) {
                const MutableBytes evens(narrow.data(), got.sectors * HALF_SECTOR);
                take_even_bytes(read, evens);
                stored = evens;
            } else if (swap) {
                swap_words(read);
            }
            const std::uint64_t at = out.header_bytes + out.bytes;
            const auto put = target.write_at(at, stored);
            out.bytes += moved_bytes(put);
            if (!complete(put, stored.size())) {
                out.done += static_cast<std::uint32_t>(moved_bytes(put) / stored_sector);
                out.target_refused = true;
                out.failure = save_failed(shortfall(put, stored.size(), at, "written"));
                break;
            }
            out.done += got.sectors;
            marks.after_step(out.done, out.bytes);
        }
        if (got.at_end) break;
    }
    return out;
}

}  // namespace retrodisk
