/*
 * Leaves whole aligned zero blocks of a target file as holes while keeping reads byte-for-byte the
 * same. write_at splits each transfer into data pieces and runs of zero blocks. write_data writes
 * the pieces and moves both ends forward. zeros punches or writes a zero run below the file's real
 * length, and past it only moves end_ when the file grows. read_at fills the gap between the real
 * length and end_ with zeros, and flush calls finish, whose one trailing byte brings the file up
 * to end_.
 */
#include "disk/sparse_target.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "disk/disk_texts.h"

namespace retrodisk {
namespace {

// Zero runs are found in blocks of this size, aligned to multiples of it in the file.
constexpr std::uint64_t HOLE_BLOCK = FILE_PAGE_BYTES;
// Zeros written where the system cannot punch go out in pieces of this size.
constexpr std::size_t ZERO_PIECE = 64 * 1024;

// One static zero buffer serves both the comparisons and the zero writes, so ZERO_PIECE bounds
// both.
const std::array<std::uint8_t, ZERO_PIECE>& zero_bytes() {
    static const std::array<std::uint8_t, ZERO_PIECE> zeros{};
    return zeros;
}

// n must not pass ZERO_PIECE; the callers pass HOLE_BLOCK.
bool all_zero(const std::uint8_t* p, std::size_t n) { return std::memcmp(p, zero_bytes().data(), n) == 0; }

}  // namespace

// If the size cannot be read, holes_ stays false and both ends stay 0, so every write goes
// straight to the file.
SparseTarget::SparseTarget(BlockDevice& file, bool grows) : file_(file), grows_(grows) {
    if (auto length = file.size()) {
        holes_ = file.allow_holes();
        file_end_ = end_ = *length;
    }
}

Result<std::size_t> SparseTarget::read_at(std::uint64_t offset, MutableBytes into) {
    auto got = file_.read_at(offset, into);
    // A failed read, a full read, or a short read that already reaches end_ is passed on
    // unchanged.
    if (!got || *got == into.size() || offset + *got >= end_) return got;
    // Holes past the file's end that finish() has not covered yet.
    const auto upto = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), end_ - offset));
    std::fill(into.begin() + static_cast<std::ptrdiff_t>(*got), into.begin() + static_cast<std::ptrdiff_t>(upto),
              std::uint8_t{0});
    return upto;
}

Result<std::uint64_t> SparseTarget::size() {
    auto length = file_.size();
    if (!length) return length;
    return std::max(*length, end_);
}

Result<std::size_t> SparseTarget::write_at(std::uint64_t offset, Bytes from) {
    if (!holes_) return file_.write_at(offset, from);
    // Pieces of data and runs of whole zero blocks, in order.
    const std::size_t n = from.size();
    std::size_t data_from = 0;
    // Distance to the next block boundary: offset 5000 gives 4096 - 904 = 3192; offset 8192 gives
    // 0 by the outer modulo. Clamping to n keeps a transfer shorter than that one data piece.
    std::size_t at = static_cast<std::size_t>(std::min<std::uint64_t>((HOLE_BLOCK - offset % HOLE_BLOCK) % HOLE_BLOCK, n));
    // Only whole blocks are tested; a tail shorter than a block stays data.
    while (at + HOLE_BLOCK <= n) {
        if (!all_zero(from.data() + at, HOLE_BLOCK)) {
            at += HOLE_BLOCK;
            continue;
        }
        std::size_t run_end = at + HOLE_BLOCK;
        while (run_end + HOLE_BLOCK <= n && all_zero(from.data() + run_end, HOLE_BLOCK)) run_end += HOLE_BLOCK;
        // The data before the run goes first, so file_end_ is current when zeros decides what lies
        // below the file's end.
        if (auto put = write_data(offset + data_from, from.subspan(data_from, at - data_from)); !put)
            return put.error();
        if (auto put = zeros(offset + at, run_end - at); !put) return put.error();
        data_from = at = run_end;
    }
    if (auto put = write_data(offset + data_from, from.subspan(data_from)); !put) return put.error();
    return n;
}

Result<void> SparseTarget::write_data(std::uint64_t at, Bytes data) {
    if (data.empty()) return {};
    if (auto put = write_all(file_, at, data); !put) return put;
    file_end_ = std::max(file_end_, at + data.size());
    end_ = std::max(end_, file_end_);
    return {};
}

Result<void> SparseTarget::zeros(std::uint64_t at, std::uint64_t length) {
    const std::uint64_t end = at + length;
    // Below the file's end the old bytes go; past it a growing file has none.
    const std::uint64_t inside = std::min(end, std::max(at, file_end_));
    if (inside > at) {
        auto punched = file_.punch_hole(at, inside - at);
        if (!punched) return punched.error();
        // A false result means the system could not punch there, so the zeros are written.
        if (!*punched)
            if (auto put = write_zeros(at, inside - at); !put) return put;
    }
    if (end > inside) {
        if (!grows_) return write_zeros(inside, end - inside);
        // A growing file is not written here; end_ alone records the length for finish.
        end_ = std::max(end_, end);
    }
    return {};
}

Result<void> SparseTarget::write_zeros(std::uint64_t at, std::uint64_t length) {
    for (std::uint64_t done = 0; done < length;) {
        const auto piece = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, ZERO_PIECE));
        if (auto put = write_data(at + done, Bytes(zero_bytes().data(), piece)); !put) return put;
        done += piece;
    }
    return {};
}

Result<void> SparseTarget::finish() {
    if (end_ <= file_end_) return {};
    // One zero byte at the end gives the file its length; the rest stays a hole.
    return write_data(end_ - 1, Bytes(zero_bytes().data(), 1));
}

Result<void> SparseTarget::flush() {
    if (auto finished = finish(); !finished) return finished;
    return file_.flush();
}

}  // namespace retrodisk
