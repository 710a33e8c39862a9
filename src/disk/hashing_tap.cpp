/*
 * Hashes the copied bytes on a worker thread while the copy goes on, without holding up the copy
 * until all the buffer pieces are full. passed() fills the buffer pieces in turn, and hand_over()
 * passes each full one to hash_pieces() on a worker that starts with the first full piece.
 * handed_, hashed_, ending_ and piece_sizes_ are shared under mutex_ and signalled through
 * changed_. finish() must follow every passed(): it joins the worker before hashing the partial
 * last piece, so the bytes reach the hashes in copy order.
 */
#include "disk/hashing_tap.h"

#include <algorithm>
#include <cstring>

namespace retrodisk {

HashingTap::~HashingTap() { stop_worker(); }

// Runs on the worker, or on the caller once the worker is joined. With no front the file hash is
// not fed, since finish() reuses the data hash for it.
void HashingTap::hash(Bytes data) {
    data_.update(data);
    if (file_ && file_has_front_) file_->update(data);
}

void HashingTap::passed(Bytes data) {
    while (!data.empty()) {
        // Pieces are allocated on first use, so a copy of under one piece never allocates more
        // than one. Passing 3 MiB + 10 bytes hands over three pieces and leaves filled_ at 10.
        std::vector<std::uint8_t>& piece = pieces_[handed_ % PIECES];
        if (piece.empty()) piece.resize(PIECE_BYTES);
        const std::size_t take = std::min(data.size(), PIECE_BYTES - filled_);
        std::memcpy(piece.data() + filled_, data.data(), take);
        filled_ += take;
        data = data.subspan(take);
        if (filled_ == PIECE_BYTES) hand_over();
    }
}

// The filled piece goes to the worker (started with the first one); the
// next piece to fill is free before this returns.
void HashingTap::hand_over() {
    // The size is stored before handed_ grows under the lock, so the worker reads it only after it
    // is set.
    piece_sizes_[handed_ % PIECES] = filled_;
    filled_ = 0;
    std::unique_lock lock(mutex_);
    ++handed_;
    if (!worker_.joinable()) worker_ = std::thread([this] { hash_pieces(); });
    changed_.notify_all();
    // Blocks while all PIECES pieces are outstanding (handed_ 5, hashed_ 1). The piece at the new
    // handed_ % PIECES is then free to refill.
    changed_.wait(lock, [this] { return handed_ - hashed_ < PIECES; });
}

void HashingTap::hash_pieces() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // Hashing happens with the lock released, so hand_over() can take it meanwhile. The loop
        // returns only once ending_ is set and nothing is left outstanding.
        changed_.wait(lock, [this] { return hashed_ < handed_ || ending_; });
        if (hashed_ == handed_) return;
        const std::size_t at = hashed_ % PIECES;
        lock.unlock();
        hash(Bytes(pieces_[at].data(), piece_sizes_[at]));
        lock.lock();
        ++hashed_;
        changed_.notify_all();
    }
}

// Waits for every piece handed over to be hashed.
void HashingTap::stop_worker() {
    if (!worker_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        // ending_ is set under the lock so the worker's wait predicate cannot miss it.
        ending_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

void HashingTap::hash_file_too(Bytes front) {
    file_.emplace();
    // An empty front leaves file_ fed only by this empty update, and finish() copies the data hash
    // into file_sha256.
    file_has_front_ = !front.empty();
    file_->update(front);
}

void HashingTap::finish(ImagingOutcome& out) {
    stop_worker();
    // The partial piece sits at handed_ % PIECES and may hold zero bytes. Joining first keeps it
    // after every full piece.
    hash(Bytes(pieces_[handed_ % PIECES].data(), filled_));
    filled_ = 0;
    out.data_sha256 = data_.finish();
    if (file_) out.file_sha256 = file_has_front_ ? file_->finish() : *out.data_sha256;
}

}  // namespace retrodisk
