/*
 * Writes a copy's batches to the target, keeping back each batch's bytes past the last page
 * boundary of the underlying file and copying them into the caller's front room ahead of the next
 * batch. A batch that does not follow on from the waiting bytes makes them be written first, and
 * settle writes whatever still waits at the end.
 */
#include "disk/page_filling_writer.h"

#include <algorithm>

#include "disk/disk_texts.h"
#include "disk/imaging_steps.h"

namespace retrodisk {

using imaging_steps::complete;
using imaging_steps::shortfall;

PageFillingWriter::PageFillingWriter(BlockDevice& target) : target_(target) {
    const Placement where = target.placement();
    phase_ = where.start % FILE_PAGE_BYTES;
    // Only a target placed inside another holder at an offset that is not on a page needs the
    // writer.
    needed_ = where.holder != &target && phase_ != 0;
}

Result<void> PageFillingWriter::write(MutableBytes buffer, std::uint64_t offset, std::size_t bytes) {
    if (!waiting_.empty() && waiting_at_ + waiting_.size() != offset)
        if (auto settled = settle(); !settled) return settled;
    const std::size_t front = waiting_.size();
    std::copy(waiting_.begin(), waiting_.end(), buffer.begin() + static_cast<std::ptrdiff_t>(FRONT - front));
    const std::size_t total = front + bytes;
    // With phase 128, page 4096, offset 0 and 8192 bytes, this is (128 + 8192) % 4096 = 128, so
    // 8064 bytes go out, ending on a page of the file, and 128 wait.
    const auto past_page = static_cast<std::size_t>((phase_ + offset + bytes) % FILE_PAGE_BYTES);
    // When the page boundary lies before the batch's first byte, keeping would leave nothing to
    // write, so all of it is written.
    const std::size_t kept = past_page < total ? past_page : 0;
    const std::uint8_t* first = buffer.data() + FRONT - front;
    if (total > kept)
        if (auto written = write_whole(offset - front, Bytes(first, total - kept)); !written) return written;
    waiting_.assign(first + (total - kept), first + total);
    waiting_at_ = offset + bytes - kept;
    return {};
}

Result<void> PageFillingWriter::write_whole(std::uint64_t at, Bytes data) {
    if (const auto put = target_.write_at(at, data); !complete(put, data.size()))
        return disk_texts::write_failed_plain(shortfall(put, data.size(), at, "written"));
    return {};
}

Result<void> PageFillingWriter::settle() {
    if (waiting_.empty()) return {};
    if (auto written = write_whole(waiting_at_, waiting_); !written) return written;
    waiting_at_ += waiting_.size();
    waiting_.clear();
    return {};
}

}  // namespace retrodisk
