// The image-file utilities: "Create img.", the RAW <-> HDF conversion and
// "Swap L-H".
#include <algorithm>
#include <vector>

#include "disk/geometry.h"
#include "disk/hdf.h"
#include "disk/imaging.h"
#include "disk/imaging_steps.h"

namespace retrodisk {
namespace {

using namespace imaging_steps;

// Zero sectors go out in blocks of this size; progress still counts sectors.
constexpr std::size_t ZERO_BLOCK_BYTES = 1u << 20;

Error file_write_failed(std::string detail) {
    return Error{"Write failed.", "Error", MessageIcon::Warning, std::move(detail)};
}

Error file_read_failed(std::string detail) {
    return Error{"Read failed.", "Error", MessageIcon::Warning, std::move(detail)};
}

// Writes the HDF header at the start of `target`; false when it did not go out whole.
bool put_header(BlockDevice& target, const HdfHeader& header, ImagingOutcome& out) {
    const auto put = target.write_at(0, header);
    out.header_bytes = moved_bytes(put);
    if (complete(put, header.size())) return true;
    out.target_refused = true;
    out.failure = file_write_failed(shortfall(put, header.size(), 0, "written"));
    return false;
}

std::uint32_t field_count(std::int32_t field) { return field > 0 ? static_cast<std::uint32_t>(field) : 0; }

// Copies 512-byte blocks from `source` at `from` to `target` at `to`, at
// most `count`, polling before every block and stopping at the source's
// end. Only whole blocks are copied: the block is the unit these utilities
// count, and a trailing part of one is left out of the target.
// The I/O goes in chunks of 256 blocks; the polls and the progress still
// follow each block.
void copy_blocks(BlockDevice& source, std::uint64_t from, BlockDevice& target, std::uint64_t to,
                 std::uint32_t count, bool swap, Observer& observer, ImagingOutcome& out) {
    std::vector<std::uint8_t> chunk(CHUNK_BYTES);
    ProgressMarks marks(observer, count);
    while (out.done < count) {
        const std::uint32_t want = std::min(CHUNK_SECTORS, count - out.done);
        const MutableBytes buffer(chunk.data(), std::size_t{want} * PHYSICAL_SECTOR);
        const std::uint64_t read_at = from + std::uint64_t{out.done} * PHYSICAL_SECTOR;
        const auto got = source.read_at(read_at, buffer);
        if (!got) {
            out.source_failed = true;
            out.failure = got.error();
            return;
        }
        const auto whole = static_cast<std::uint32_t>(*got / PHYSICAL_SECTOR);
        std::uint32_t blocks = 0;
        while (blocks < whole && !observer.stop_requested()) ++blocks;
        out.stopped = blocks < whole;

        const MutableBytes data = buffer.first(std::size_t{blocks} * PHYSICAL_SECTOR);
        if (swap) swap_words(data);
        const std::uint64_t at = to + out.bytes;
        const auto put = data.empty() ? Result<std::size_t>(std::size_t{0}) : target.write_at(at, data);
        const std::size_t taken = moved_bytes(put);
        const auto taken_blocks = static_cast<std::uint32_t>(taken / PHYSICAL_SECTOR);
        for (std::uint32_t i = 0; i < taken_blocks; ++i) {
            out.bytes += PHYSICAL_SECTOR;
            ++out.done;
            marks.after_step(out.done, out.bytes);
        }
        out.bytes += taken % PHYSICAL_SECTOR;
        if (!complete(put, data.size())) {
            out.target_refused = true;
            out.failure = file_write_failed(shortfall(put, data.size(), at, "written"));
            return;
        }
        if (out.stopped) return;
        if (whole < want) {
            // A read that stops short of the source's size failed to deliver;
            // only one that reaches it is the end of the source.
            const auto size = source.size();
            if (size && read_at + *got < *size) {
                out.source_failed = true;
                out.failure = file_read_failed("only " + std::to_string(*got) + " of " + std::to_string(buffer.size()) +
                                               " bytes read at offset " + std::to_string(read_at));
            }
            return;
        }
    }
}

}  // namespace

ImagingOutcome create_image(BlockDevice& target, ImageFormat format, const Geometry& geometry, Observer& observer) {
    ImagingOutcome out;
    observer.started(STATUS_CREATING);
    const bool half = format == HDF256;
    if (format == HDF || half) {
        const HdfHeader header = make_hdf_header(half, geometry.cylinders, geometry.heads, geometry.sectors_per_track);
        if (!put_header(target, header, out)) return out;
    }
    const std::uint32_t count = chs_sector_count(field_count(geometry.sectors_per_track), field_count(geometry.heads),
                                                 field_count(geometry.cylinders));
    const std::size_t sector = half ? PHYSICAL_SECTOR / 2 : PHYSICAL_SECTOR;
    const std::size_t per_block = ZERO_BLOCK_BYTES / sector;
    const std::vector<std::uint8_t> zeros(std::min<std::uint64_t>(ZERO_BLOCK_BYTES, std::uint64_t{count} * sector));
    ProgressMarks marks(observer, count);

    while (out.done < count) {
        const std::size_t block = std::min<std::size_t>(per_block, count - out.done);
        const Bytes data(zeros.data(), block * sector);
        const std::uint64_t at = out.header_bytes + out.bytes;
        const auto put = target.write_at(at, data);
        const std::size_t taken = moved_bytes(put);
        for (std::size_t i = 0; i < taken / sector; ++i) {
            out.bytes += sector;
            ++out.done;
            marks.after_step(out.done, out.bytes);
        }
        out.bytes += taken % sector;
        if (!complete(put, data.size())) {
            out.target_refused = true;
            out.failure = file_write_failed(shortfall(put, data.size(), at, "written"));
            break;
        }
    }
    return out;
}

ImagingOutcome convert_image(BlockDevice& source, BlockDevice& target, ImageFormat source_format,
                             std::uint32_t source_data_offset, const Geometry& geometry, std::uint32_t sector_count,
                             Observer& observer) {
    ImagingOutcome out;
    observer.started(STATUS_CONVERTING);
    std::uint64_t from = 0;
    if (source_format == RAW) {
        const HdfHeader header = make_hdf_header(false, geometry.cylinders, geometry.heads, geometry.sectors_per_track);
        if (!put_header(target, header, out)) return out;
    } else {
        from = source_data_offset;
    }
    copy_blocks(source, from, target, out.header_bytes, sector_count, false, observer, out);
    return out;
}

ImagingOutcome swap_image(BlockDevice& source, BlockDevice& target, std::int64_t start_sector,
                          std::uint32_t sector_count, Observer& observer) {
    ImagingOutcome out;
    observer.started(STATUS_SWAPPING);
    const auto origin = start_offset(start_sector);
    if (!origin) {
        out.failure = Error{"File open error", "???", MessageIcon::Error, start_sector_complaint(start_sector)};
        return out;
    }
    copy_blocks(source, *origin, target, 0, sector_count, true, observer, out);
    return out;
}

}  // namespace retrodisk
