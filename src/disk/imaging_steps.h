// Pieces the imaging loops share: the poll pacing of chunked transfers, the
// start offset of a span, and the failure values the operations return.
#pragma once

#include <optional>
#include <string>

#include "core/progress.h"
#include "disk/block_device.h"
#include "disk/imaging.h"
#include "disk/sparse_target.h"

namespace retrodisk::imaging_steps {

constexpr std::uint32_t HALF_SECTOR = PHYSICAL_SECTOR / 2;

// Chunked loops poll before the 5th, 9th, 13th ... chunk: after every four
// chunks done since the last poll.
class ChunkPoll {
public:
    explicit ChunkPoll(Observer& observer) : observer_(observer) {}
    // Call before each chunk; true when the poll asks to stop.
    bool stop_before_chunk() {
        if (chunks_ == 4) {
            chunks_ = 0;
            if (observer_.stop_requested()) return true;
        }
        ++chunks_;
        return false;
    }

private:
    Observer& observer_;
    int chunks_ = 0;
};

// The byte offset of `start_sector`, or nothing when it lies before byte 0
// or so far out that a span of 32-bit length from it would overflow.
std::optional<std::uint64_t> start_offset(std::int64_t start_sector);
std::string start_sector_complaint(std::int64_t start_sector);

// What a transfer that moved less than `wanted` bytes at `offset` said.
std::string shortfall(const Result<std::size_t>& moved, std::size_t wanted, std::uint64_t offset, const char* verb);

// The bytes a transfer moved: 0 when it failed.
inline std::size_t moved_bytes(const Result<std::size_t>& moved) { return moved ? *moved : 0; }
inline bool complete(const Result<std::size_t>& moved, std::size_t wanted) { return moved && *moved == wanted; }

// Gives a target with holes its full length once the copy has ended; a
// failure there is the copy's (`failed` gives its text), unless it failed already.
void finish_holes(SparseTarget& holes, ImagingOutcome& out, Error (*failed)(std::string detail));

// The system's own failure texts of the operations (disk_texts.h).
Error save_failed(std::string detail);   // "Save file failed." (reading into a file)
Error write_failed(std::string detail);  // "Write to drive failed." (writing onto a Device)

}  // namespace retrodisk::imaging_steps
