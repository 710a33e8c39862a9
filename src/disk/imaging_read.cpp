// "Read from sel'd": a span of raw sectors into a new RAW, HDF or HDF 256 file.
#include "disk/hdf.h"
#include "disk/imaging.h"
#include "disk/imaging_steps.h"
#include "disk/sector_access.h"
#include "disk/sector_copy.h"

namespace retrodisk {

using namespace imaging_steps;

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
    HashingTap hashes;
    if (request.hash_file) hashes.hash_file_too({});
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
        if (request.hash_file) hashes.hash_file_too(header);
    }

    // The drive from the span's first sector, halved for HDF 256 (where the
    // swap has no effect); the file after its header.
    LogicalLayout from;
    from.sector_size = half ? HALF_SECTOR : PHYSICAL_SECTOR;
    from.data_offset = *origin;
    from.halved = half;
    from.swapped = request.swap_bytes_on_copy && !half;
    LogicalLayout into;
    into.sector_size = from.sector_size;
    into.data_offset = out.header_bytes;
    ComposedDevice drive(source, from);
    ComposedDevice file(target, into);

    CopyPlan plan;
    plan.sector_size = from.sector_size;
    plan.count = request.sector_count;
    plan.pacing = CopyPacing::Chunks;
    plan.retry_unreadable = true;
    plan.target_failed = save_failed;
    plan.tap = &hashes;
    copy_sectors(drive, file, plan, observer, out);
    hashes.finish(out);
    return out;
}

}  // namespace retrodisk
