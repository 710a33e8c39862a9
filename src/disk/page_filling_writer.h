// Batches of a copy written so that the file under the target gets whole
// pages of its cache.
//
// Where the target is a window into a file at an offset that is not a
// multiple of the page (an HDF image's data sits 128 bytes in), every batch
// would start and end inside a page, and the system fills each such page
// in two pieces. The writer keeps back the bytes past the last whole page
// of each batch and writes them at the front of the next one, so that all
// writes but the first start on a page and all but the last end on one
// (measured on a 1 GiB conversion: 5 percent less time).
#pragma once

#include <cstdint>
#include <vector>

#include "core/result.h"
#include "disk/block_device.h"

namespace retrodisk {

class PageFillingWriter {
public:
    // The room a caller leaves in its buffer in front of each batch, for
    // the bytes that wait.
    static constexpr std::size_t FRONT = FILE_PAGE_BYTES;

    explicit PageFillingWriter(BlockDevice& target);
    // Only a window into another device at an offset inside a page needs it.
    bool needed() const { return needed_; }

    // Writes the batch in buffer[FRONT, FRONT + bytes) at `offset` of the
    // target, the bytes that wait in front of it when they come right before,
    // and keeps back its bytes past the last whole page. A failure leaves
    // what waited waiting.
    Result<void> write(MutableBytes buffer, std::uint64_t offset, std::size_t bytes);
    // Writes the bytes that wait. The target holds everything before
    // waiting_at() in any case.
    Result<void> settle();
    std::uint64_t waiting_at() const { return waiting_at_; }

private:
    // Writes all of `data` at `at`, or says what the target took.
    Result<void> write_whole(std::uint64_t at, Bytes data);

    BlockDevice& target_;
    bool needed_;
    std::uint64_t phase_;  // where the target's byte 0 falls in a page of the file
    std::vector<std::uint8_t> waiting_;
    std::uint64_t waiting_at_ = 0;
};

}  // namespace retrodisk
