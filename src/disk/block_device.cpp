/*
 * Implements the helpers that sit around BlockDevice, together with the two memory-based devices.
 * read_exact and write_all turn a short transfer into an error that names the offset. copy_between
 * maps both devices onto their holders and asks the target holder to copy inside the system,
 * clipping the length to each window. ZeroDevice serves zeros and refuses writes. MemoryDevice
 * keeps a vector that can grow or stay fixed, and it can fail reads over a chosen range.
 */
#include "disk/block_device.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "disk/disk_texts.h"

namespace retrodisk {

Result<void> read_exact(BlockDevice& device, std::uint64_t offset, MutableBytes into) {
    auto got = device.read_at(offset, into);
    if (!got) return got.error();
    // A device error passes through unchanged. A short count becomes an error, such as "only 300
    // of 512 bytes at offset 1024".
    if (*got != into.size())
        return disk_texts::read_failed("only " + std::to_string(*got) + " of " + std::to_string(into.size()) +
                                       " bytes at offset " + std::to_string(offset));
    return {};
}

Result<void> write_all(BlockDevice& device, std::uint64_t offset, Bytes from) {
    auto put = device.write_at(offset, from);
    if (!put) return put.error();
    if (*put != from.size())
        return disk_texts::write_failed_plain("only " + std::to_string(*put) + " of " + std::to_string(from.size()) +
                                              " bytes at offset " + std::to_string(offset));
    return {};
}

std::optional<Result<std::size_t>> copy_between(BlockDevice& source, std::uint64_t source_offset,
                                                BlockDevice& target, std::uint64_t offset, std::size_t length) {
    const Placement from = source.placement();
    const Placement to = target.placement();
    // A device without a holder cannot take part, so the caller has to read and write itself.
    if (!from.holder || !to.holder) return std::nullopt;
    // A window's end shortens the copy as it shortens a transfer.
    const auto room = [](const Placement& p, std::uint64_t at) {
        // An unbounded window leaves the room unlimited, and an offset at or past the window's end
        // leaves none. Example: a 10000-byte source window read at 8000 with length 4096 gives n =
        // 2000.
        return !p.length ? UINT64_MAX : (at >= *p.length ? 0 : *p.length - at);
    };
    const std::size_t n = static_cast<std::size_t>(
        std::min<std::uint64_t>({length, room(from, source_offset), room(to, offset)}));
    // Offsets are moved from each window to its holder by adding the window's start. The holder
    // may still answer nothing.
    return to.holder->copy_in(*from.holder, from.start + source_offset, to.start + offset, n);
}

Result<std::size_t> ZeroDevice::read_at(std::uint64_t offset, MutableBytes into) {
    // Past the end the count is 0, the end of the data, not an error.
    if (offset >= size_) return std::size_t{0};
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), size_ - offset));
    std::memset(into.data(), 0, n);
    return n;
}

Result<std::size_t> ZeroDevice::write_at(std::uint64_t, Bytes) {
    return disk_texts::write_failed_plain("a run of zeros takes no data");
}

Result<std::size_t> MemoryDevice::read_at(std::uint64_t offset, MutableBytes into) {
    // The bad range is tested before the end of the data, so a read that overlaps it even partly
    // fails. Example: bad 512..1024, a read of 600 bytes at 0 fails. A range with to <= from is
    // disabled.
    if (bad_to_ > bad_from_ && offset < bad_to_ && offset + into.size() > bad_from_)
        return disk_texts::read_failed("bad sector at offset " + std::to_string(offset));
    if (offset >= data_.size()) return std::size_t{0};
    const std::size_t n = std::min<std::uint64_t>(into.size(), data_.size() - offset);
    std::memcpy(into.data(), data_.data() + offset, n);
    return n;
}

Result<std::size_t> MemoryDevice::write_at(std::uint64_t offset, Bytes from) {
    if (fixed_size_) {
        if (offset >= data_.size()) return std::size_t{0};
        const std::size_t n = std::min<std::uint64_t>(from.size(), data_.size() - offset);
        std::memcpy(data_.data() + offset, from.data(), n);
        return n;
    }
    // A growing device extends the vector and zero-fills any gap. Example: size 100, 10 bytes
    // written at 200 gives size 210, with bytes 100..199 zero.
    if (offset + from.size() > data_.size()) data_.resize(offset + from.size());
    if (!from.empty()) std::memcpy(data_.data() + offset, from.data(), from.size());
    return from.size();
}

}  // namespace retrodisk
