// The copy of a listed partition into an image file (a click on
// "Partitions:"): part_size raw 512-byte sectors from part_start, each
// word-swapped when "SWAP L/H" is set ("GemDos SW" plays no part), into a
// plain RAW file.
//
// The copy is a plan for the one copy loop of imaging (disk/sector_copy.h):
// its chunks, polls, progress and checked writes. As "Read from sel'd"
// does, a chunk that cannot be read is read again sector by sector, and the
// sectors that still fail go into the file as zeros; the copy goes on to the
// partition's end and then reports how many there were.
#pragma once

#include <cstdint>
#include <optional>

#include "core/progress.h"
#include "core/result.h"
#include "disk/block_device.h"

namespace retrodisk {

struct PartitionImageOutcome {
    std::uint32_t copied = 0;      // sectors written to the file, zero-filled ones included
    std::uint64_t unreadable = 0;  // of them, the sectors the Device failed to deliver
    bool stopped = false;          // the poll asked to stop
    // Sectors that could not be read (the file holds zeros for them), a
    // file write that failed, or a Device that ended before the partition
    // did: the file holds the sectors counted in `copied`.
    std::optional<Error> failure;
};

// `device`: the disk's raw sectors from byte 0.
PartitionImageOutcome copy_partition_to_image(BlockDevice& device, std::uint64_t part_start, std::uint32_t part_size,
                                              bool swap_bytes_on_copy, BlockDevice& target, Observer& observer);

}  // namespace retrodisk
