// The hashes of an imaging operation, computed as its bytes pass.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/sha256.h"
#include "disk/imaging.h"

namespace retrodisk {

// Hashes the copied bytes as they pass: the data alone, and when asked the
// file they go into, whose first bytes (an HDF header) came before.
//
// The hashing runs on a thread of its own beside the copy: passed() copies
// the bytes into the next of a few pieces of 1 MiB (a memory copy costs a
// tenth of hashing them) and returns; it waits only when every piece is
// still being hashed. Copies shorter than a piece hash on the caller's
// thread in finish(), with no thread started.
class HashingTap final : public DataTap {
public:
    HashingTap() = default;
    HashingTap(const HashingTap&) = delete;
    HashingTap& operator=(const HashingTap&) = delete;
    ~HashingTap() override;

    void passed(Bytes data) override;
    // The file's hash starts with `front`. Before the first passed().
    void hash_file_too(Bytes front);
    // Into `out.data_sha256` (and `out.file_sha256`).
    void finish(ImagingOutcome& out);

private:
    static constexpr std::size_t PIECE_BYTES = 1u << 20;
    static constexpr std::size_t PIECES = 4;

    void hand_over();
    void hash_pieces();
    void hash(Bytes data);
    void stop_worker();

    Sha256 data_;
    std::optional<Sha256> file_;
    bool file_has_front_ = false;

    std::array<std::vector<std::uint8_t>, PIECES> pieces_;
    std::array<std::size_t, PIECES> piece_sizes_{};
    std::size_t filled_ = 0;        // bytes in the piece being filled
    std::uint64_t handed_ = 0;      // pieces handed to the worker
    std::uint64_t hashed_ = 0;      // of them, hashed
    bool ending_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread worker_;
};

}  // namespace retrodisk
