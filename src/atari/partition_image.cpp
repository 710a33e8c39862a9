/*
 * Copies a partition's raw sectors into an image file. A ComposedDevice starts at the partition's
 * first byte, copy_sectors copies it, and the results are folded into a PartitionImageOutcome.
 */
#include "atari/partition_image.h"

#include "atari/write_texts.h"
#include "disk/imaging.h"
#include "disk/sector_access.h"
#include "disk/sector_copy.h"

namespace retrodisk {

PartitionImageOutcome copy_partition_to_image(BlockDevice& device, std::uint64_t part_start, std::uint32_t part_size,
                                              bool swap_bytes_on_copy, BlockDevice& target, Observer& observer) {
    observer.started(atari_texts::COPYING_PARTITION);
    LogicalLayout partition;
    // The data offset turns the partition's start sector into a byte offset, so source sector 0 is
    // the partition's first sector.
    partition.data_offset = part_start * PHYSICAL_SECTOR;
    partition.swapped = swap_bytes_on_copy;
    ComposedDevice source(device, partition);

    CopyPlan plan;
    plan.sector_size = PHYSICAL_SECTOR;
    plan.count = part_size;
    plan.pacing = CopyPacing::Chunks;
    plan.retry_unreadable = true;
    plan.target_failed = atari_texts::save_file_failed;
    ImagingOutcome copy;
    copy_sectors(source, target, plan, observer, copy);

    PartitionImageOutcome out;
    out.copied = static_cast<std::uint32_t>(copy.done);
    out.unreadable = copy.unreadable;
    out.stopped = copy.stopped;
    out.failure = copy.failure;
    // A copy that ended short without failing or being stopped ran off the Device's end. The
    // failure names the first sector that is missing.
    if (!out.failure && !out.stopped && copy.done < part_size)
        out.failure = atari_texts::partition_past_device_end(part_start + copy.done);
    // The flush always runs, but its failure only counts when there was none before. Unreadable
    // sectors are reported last, and only when nothing else failed.
    if (auto flushed = target.flush(); !flushed && !out.failure)
        out.failure = atari_texts::save_file_failed(flushed.error().describe());
    if (!out.failure && out.unreadable > 0) out.failure = atari_texts::partition_sectors_unreadable(out.unreadable);
    return out;
}

}  // namespace retrodisk
