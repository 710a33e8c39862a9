// SHA-256 of a stream of bytes fed in pieces: the hash of an image computed
// while its bytes pass, with no second pass over the data.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/bytes.h"

namespace retrodisk {

using Sha256Digest = std::array<std::uint8_t, 32>;

class Sha256 {
public:
    // The processor's SHA-256 instructions are used where it has them,
    // unless `use_hash_instructions` is false (the portable rounds alone).
    explicit Sha256(bool use_hash_instructions = true);
    void update(Bytes data);
    // The digest of everything fed so far; the hash is spent after it.
    Sha256Digest finish();

private:
    // Folds `blocks` 64-byte blocks into the state.
    void compress(const std::uint8_t* data, std::size_t blocks);

    std::array<std::uint32_t, 8> state_;
    bool hash_instructions_;  // the processor's SHA-256 instructions are there
    std::array<std::uint8_t, 64> pending_{};
    std::size_t pending_size_ = 0;
    std::uint64_t total_bytes_ = 0;
};

// The digest as 64 lower-case hex digits, as sha256sum prints it.
std::string hex_digest(const Sha256Digest& digest);

}  // namespace retrodisk
