// The image-file utilities: "Create img.", the RAW <-> HDF conversion and
// "Swap L-H", each a copy through the one sector path.
#include <array>
#include <optional>

#include "disk/disk_texts.h"
#include "disk/geometry.h"
#include "disk/hdf.h"
#include "disk/imaging.h"
#include "disk/imaging_steps.h"
#include "disk/sector_access.h"
#include "disk/sector_copy.h"

namespace retrodisk {
namespace {

using namespace imaging_steps;

// Zero sectors go out in blocks of this size; progress still counts sectors.
constexpr std::uint32_t ZERO_BLOCK_BYTES = 1u << 20;

// Writes the HDF header at the start of `target`; false when it did not go out whole.
bool put_header(BlockDevice& target, const HdfHeader& header, ImagingOutcome& out) {
    const auto put = target.write_at(0, header);
    out.header_bytes = moved_bytes(put);
    if (complete(put, header.size())) return true;
    out.target_refused = true;
    out.failure = disk_texts::file_write_failed(shortfall(put, header.size(), 0, "written"));
    return false;
}

std::int32_t field_count(std::int32_t field) { return field > 0 ? field : 0; }

LogicalLayout blocks_from(std::uint64_t offset, bool swapped = false) {
    LogicalLayout layout;
    layout.sector_size = PHYSICAL_SECTOR;
    layout.data_offset = offset;
    layout.swapped = swapped;
    return layout;
}

// The last, partial block of a source that ends inside one: its bytes
// and zeros after them, written as block out.done. Nothing when the copy
// ended otherwise.
void fill_out_last_block(BlockDevice& in, BlockDevice& onto, std::uint64_t count, Observer& observer,
                         ImagingOutcome& out) {
    if (out.stopped || out.failure || out.done >= count) return;
    const auto size = in.size();
    const std::uint64_t at = out.done * PHYSICAL_SECTOR;
    if (!size || *size <= at || *size - at >= PHYSICAL_SECTOR) return;
    if (observer.stop_requested()) {
        out.stopped = true;
        return;
    }
    std::array<std::uint8_t, PHYSICAL_SECTOR> block{};
    const auto tail = static_cast<std::size_t>(*size - at);
    if (auto got = read_exact(in, at, MutableBytes(block.data(), tail)); !got) {
        out.source_failed = true;
        out.failure = disk_texts::file_open_error(got.error().detail.empty() ? got.error().text : got.error().detail);
        return;
    }
    const auto put = onto.write_at(at, block);
    out.bytes += moved_bytes(put);
    if (!complete(put, block.size())) {
        out.target_refused = true;
        out.failure = disk_texts::file_write_failed(shortfall(put, block.size(), at, "written"));
        return;
    }
    ++out.done;
    out.padded_bytes = PHYSICAL_SECTOR - tail;
    observer.advanced(out.done, count, out.bytes);
}

// 512-byte blocks from `from` of the source to `to` of the target, at most
// `count`, polling before every block and stopping at the source's end;
// there, with `fill_out`, a last, partial block is filled out with zeros
// (else it is left out).
void copy_blocks(BlockDevice& source, std::uint64_t from, BlockDevice& target, std::uint64_t to,
                 std::uint64_t count, bool swap, bool fill_out, Observer& observer, ImagingOutcome& out) {
    ComposedDevice in(source, blocks_from(from));
    ComposedDevice onto(target, blocks_from(to, swap));
    CopyPlan plan;
    plan.count = count;
    plan.pacing = CopyPacing::EverySector;
    plan.target_failed = disk_texts::file_write_failed;
    copy_sectors(in, onto, plan, observer, out);
    if (fill_out) fill_out_last_block(in, onto, count, observer, out);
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
    const std::uint64_t count = chs_sector_count(field_count(geometry.sectors_per_track), field_count(geometry.heads),
                                                 field_count(geometry.cylinders));
    const std::uint32_t sector = half ? HALF_SECTOR : PHYSICAL_SECTOR;
    ZeroDevice zeros(count * sector);
    LogicalLayout layout;
    layout.sector_size = sector;
    layout.data_offset = out.header_bytes;
    ComposedDevice file(target, layout);
    CopyPlan plan;
    plan.sector_size = sector;
    plan.count = count;
    plan.pacing = CopyPacing::Unstoppable;
    plan.chunk_sectors = ZERO_BLOCK_BYTES / sector;
    plan.target_failed = disk_texts::file_write_failed;
    copy_sectors(zeros, file, plan, observer, out);
    return out;
}

ImagingOutcome convert_image(BlockDevice& source, BlockDevice& target, ImageFormat source_format,
                             std::uint64_t source_data_offset, const Geometry& geometry, std::uint64_t sector_count,
                             Observer& observer, bool sparse) {
    ImagingOutcome out;
    observer.started(STATUS_CONVERTING);
    std::uint64_t from = 0;
    if (source_format == RAW) {
        const HdfHeader header = make_hdf_header(false, geometry.cylinders, geometry.heads, geometry.sectors_per_track);
        if (!put_header(target, header, out)) return out;
    } else {
        from = source_data_offset;
    }
    std::optional<SparseTarget> holes;
    if (sparse) holes.emplace(target, true);
    copy_blocks(source, from, holes ? static_cast<BlockDevice&>(*holes) : target, out.header_bytes, sector_count,
                false, true, observer, out);
    if (holes) finish_holes(*holes, out, disk_texts::file_write_failed);
    return out;
}

ImagingOutcome swap_image(BlockDevice& source, BlockDevice& target, std::int64_t start_sector,
                          std::uint64_t sector_count, Observer& observer) {
    ImagingOutcome out;
    observer.started(STATUS_SWAPPING);
    const auto origin = start_offset(start_sector);
    if (!origin) {
        out.failure = disk_texts::file_open_error(start_sector_complaint(start_sector));
        return out;
    }
    copy_blocks(source, *origin, target, 0, sector_count, true, false, observer, out);
    return out;
}

}  // namespace retrodisk
