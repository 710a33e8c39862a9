// The one copy loop of imaging: read, write, convert, swap and create all
// move sectors from one composed device to another through it.
//
// Both devices are already composed (data offset, word swap, halving), so
// sector k of the copy is at byte k * sector_size on each. The loop moves
// chunks of 256 sectors, polls and reports progress by the pacing of its
// operation, and stops at the source's end, at a poll, or at the first
// write the target does not take whole.
#pragma once

#include <cstdint>
#include <string>

#include "core/progress.h"
#include "disk/block_device.h"
#include "disk/imaging.h"

namespace retrodisk {

// Between two image files the system copies up to this many bytes at once.
constexpr std::uint64_t IN_SYSTEM_BATCH_BYTES = 8u << 20;
// Between devices that take large transfers (image files, drives) the copy
// reads and writes up to this many bytes at once.
constexpr std::uint64_t BUFFERED_BATCH_BYTES = 1u << 20;

enum class CopyPacing {
    // Read and write: a poll before the 5th, 9th, 13th ... chunk; the last
    // sectors of a span (fewer than a chunk) go one by one and unpolled;
    // progress once per chunk or sector.
    Chunks,
    // Convert and swap: a poll before every sector and progress after every
    // sector; the transfers still go in chunks.
    EverySector,
    // Create: progress after every sector, never stopped.
    Unstoppable,
};

// Told of each sector of a copy (by its number in the copy) that goes out
// as zeros because the source failed to deliver it, before the transfer
// that holds it is written.
class ZeroFilledSectors {
public:
    virtual ~ZeroFilledSectors() = default;
    virtual void zero_filled(std::uint64_t sector) = 0;
};

struct CopyPlan {
    std::uint32_t sector_size = 512;  // bytes per sector on both devices
    std::uint64_t count = 0;          // sectors to copy at most
    // Sectors per transfer; the Chunks pacing always moves 256.
    std::uint32_t chunk_sectors = CHUNK_SECTORS;
    CopyPacing pacing = CopyPacing::Chunks;
    // A transfer that fails inside the source is tried again sector by
    // sector; sectors that still fail go out as zeros and are counted.
    // Without it, a source that fails ends the copy.
    bool retry_unreadable = false;
    // Target bytes counted per byte copied: 2 when the target is halved
    // (the Device takes 512 bytes for each 256).
    std::uint32_t counted_bytes_per_byte = 1;
    // The failures of this operation: the target took less than it was
    // given; the source failed (null: the source's own error).
    Error (*target_failed)(std::string detail) = nullptr;
    Error (*source_failed)(std::string detail) = nullptr;
    // Shown every byte of the copy; with a tap the bytes always pass
    // through the program (never copied inside the system).
    DataTap* tap = nullptr;
    // With retry_unreadable: told of the sectors that went out as zeros.
    ZeroFilledSectors* zero_filled = nullptr;
};

// Copies into `out` (done, bytes, unreadable, stopped, failure,
// target_refused, source_failed). When the target refuses, `refused_at`
// is the copy's sector where it stopped taking data.
void copy_sectors(BlockDevice& source, BlockDevice& target, const CopyPlan& plan, Observer& observer,
                  ImagingOutcome& out, std::uint64_t* refused_at = nullptr);

}  // namespace retrodisk
