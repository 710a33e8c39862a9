// The copy of a listed partition into an image file (a click on
// "Partitions:"): part_size raw 512-byte sectors from part_start, each
// word-swapped when "SWAP L/H" is set ("GemDos SW" plays no part), into a
// plain RAW file.
#pragma once

#include <cstdint>
#include <optional>

#include "core/progress.h"
#include "core/result.h"
#include "disk/block_device.h"
#include "disk/device_state.h"

namespace retrodisk {

// The span a click on "Partitions:" hands back to the main window, before
// any file is chosen.
void hand_back_partition_span(DeviceState& state, std::uint64_t part_start, std::uint32_t part_size);

struct PartitionImageOutcome {
    std::uint32_t copied = 0;  // sectors written to the file
    bool stopped = false;      // the poll asked to stop
    // A Device read or file write that failed, or a Device that ended
    // before the partition did: the file holds the sectors before it.
    std::optional<Error> failure;
};

PartitionImageOutcome copy_partition_to_image(BlockDevice& device, std::uint64_t part_start, std::uint32_t part_size,
                                              bool swap_lh, BlockDevice& target, Observer& observer);

}  // namespace retrodisk
