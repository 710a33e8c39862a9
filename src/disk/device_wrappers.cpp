/*
 * Implements three BlockDevice wrappers over a borrowed inner device: OffsetDevice shifts offsets
 * and clips them to an optional length, HalvedDevice maps logical byte o to physical byte 2o, and
 * WordSwapDevice exchanges the bytes of each pair. HalvedDevice transfers and WordSwapDevice
 * writes move PIECE-sized steps through a ScratchBuffer kept between calls. Every transfer stops
 * after the first short inner transfer and returns the caller bytes moved, and errors from the
 * inner device pass through.
 */
#include "disk/device_wrappers.h"

#include <algorithm>
#include <vector>

#include "disk/disk_texts.h"

namespace retrodisk {
namespace {

// Transfers through the even-byte and swap wrappers go in pieces of this
// size, so a large request needs no large scratch buffer.
constexpr std::size_t PIECE = 128 * 1024;

// Both carry a read_failed or write_failed_plain error, so they get the error icon and caption,
// with the alignment rule as the detail.
Error misaligned_read() { return disk_texts::read_failed("a byte-swapped read needs an even offset and length"); }
Error misaligned_write() {
    return disk_texts::write_failed_plain("a byte-swapped write needs an even offset and length");
}

}  // namespace

// With no length every request passes, and at or past the end nothing does. Example: length 1000,
// offset 900 and want 512 give 100.
std::size_t OffsetDevice::clip(std::uint64_t offset, std::size_t want) const {
    if (!length_) return want;
    if (offset >= *length_) return 0;
    return static_cast<std::size_t>(std::min<std::uint64_t>(want, *length_ - offset));
}

Result<std::size_t> OffsetDevice::read_at(std::uint64_t offset, MutableBytes into) {
    return inner_.read_at(offset_ + offset, into.first(clip(offset, into.size())));
}

Result<std::size_t> OffsetDevice::write_at(std::uint64_t offset, Bytes from) {
    return inner_.write_at(offset_ + offset, from.first(clip(offset, from.size())));
}

Result<std::uint64_t> OffsetDevice::size() {
    auto whole = inner_.size();
    if (!whole) return whole;
    // A start beyond the inner end gives size 0 instead of wrapping. Example: inner 10000, offset
    // 4096 and length 2048 give min(5904, 2048) = 2048.
    const std::uint64_t after = *whole > offset_ ? *whole - offset_ : 0;
    return length_ ? std::min(after, *length_) : after;
}

Placement OffsetDevice::placement() {
    Placement inner = inner_.placement();
    // With no holder there is nothing to shift, so the inner placement is returned as it came.
    if (!inner.holder) return inner;
    // This window inside the inner one: it starts offset_ further in and
    // ends where either ends.
    std::optional<std::uint64_t> length = length_;
    if (inner.length) {
        const std::uint64_t left = *inner.length > offset_ ? *inner.length - offset_ : 0;
        length = length ? std::min(*length, left) : left;
    }
    return {inner.holder, inner.start + offset_, length};
}

Result<std::size_t> HalvedDevice::read_at(std::uint64_t offset, MutableBytes into) {
    // The scratch holds twice the piece, at most 256 KiB, because every logical byte takes two
    // physical ones.
    const MutableBytes wide = wide_.take(std::min(into.size(), PIECE) * 2);
    std::size_t moved = 0;
    while (moved < into.size()) {
        const std::size_t n = std::min(into.size() - moved, PIECE);
        auto got = inner_.read_at(2 * (offset + moved), wide.first(2 * n));
        if (!got) return got.error();
        // Example: a short read of 5 physical bytes yields 3 logical bytes (physical 0, 2 and 4),
        // and only those 5 bytes reach take_even_bytes.
        const std::size_t useful = (*got + 1) / 2;  // an even byte counts once it arrived
        take_even_bytes(Bytes(wide).first(std::min(*got, 2 * useful)), into.subspan(moved, useful));
        moved += useful;
        if (useful < n) break;
    }
    return moved;
}

Result<std::size_t> HalvedDevice::write_at(std::uint64_t offset, Bytes from) {
    const MutableBytes wide = wide_.take(std::min(from.size(), PIECE) * 2);
    std::size_t moved = 0;
    while (moved < from.size()) {
        const std::size_t n = std::min(from.size() - moved, PIECE);
        spread_to_even_bytes(from.subspan(moved, n), wide.first(2 * n));
        auto put = inner_.write_at(2 * (offset + moved), Bytes(wide).first(2 * n));
        if (!put) return put.error();
        // Only whole pairs count, so a short put of 5 bytes reports 2 logical bytes.
        moved += *put / 2;
        if (*put < 2 * n) break;
    }
    return moved;
}

Result<std::uint64_t> HalvedDevice::size() {
    auto whole = inner_.size();
    if (!whole) return whole;
    // Rounds down: an inner size of 1025 gives 512.
    return *whole / 2;
}

Result<std::size_t> WordSwapDevice::read_at(std::uint64_t offset, MutableBytes into) {
    if (offset % 2 != 0 || into.size() % 2 != 0) return misaligned_read();
    auto got = inner_.read_at(offset, into);
    // Swapped in place in the caller's buffer, over only the bytes that arrived.
    if (got) swap_words(into.first(*got));
    return got;
}

Result<std::size_t> WordSwapDevice::write_at(std::uint64_t offset, Bytes from) {
    if (offset % 2 != 0 || from.size() % 2 != 0) return misaligned_write();
    const MutableBytes piece = piece_.take(std::min(from.size(), PIECE));
    std::size_t moved = 0;
    while (moved < from.size()) {
        const std::size_t n = std::min(from.size() - moved, PIECE);
        // The caller's bytes are read-only, so each piece is copied into piece_ and swapped there.
        // PIECE is even, so every piece starts on a word.
        std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(moved), n, piece.begin());
        swap_words(piece.first(n));
        auto put = inner_.write_at(offset + moved, Bytes(piece).first(n));
        if (!put) return put.error();
        moved += *put;
        if (*put < n) break;
    }
    return moved;
}

}  // namespace retrodisk
