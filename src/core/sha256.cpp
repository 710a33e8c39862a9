/*
 * Streaming SHA-256. update buffers input until 64-byte blocks are whole, and compress folds each
 * block into the eight-word state. finish pads the input, appends the bit length and writes the
 * state out big-endian. Each object picks once, at construction, between portable rounds and the
 * x86 SHA extensions; both paths produce the same state.
 */
#include "core/sha256.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define RETRODISK_SHA_INSTRUCTIONS 1
#endif

namespace retrodisk {
namespace {

// The standard SHA-256 round constants, one per round; the instruction path reads them four at a
// time.
constexpr std::array<std::uint32_t, 64> ROUND_CONSTANTS = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

constexpr std::array<std::uint32_t, 8> INITIAL_STATE = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// One block: the 16 big-endian words are expanded into a 64-word schedule, 64 rounds mix that
// schedule into working copies of the state, and the results are added back into the state.
void compress_portably(std::array<std::uint32_t, 8>& state, const std::uint8_t* block) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = be32(Bytes(block, 64), static_cast<std::size_t>(i) * 4);
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                                 ROUND_CONSTANTS[static_cast<std::size_t>(i)] + w[i];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g, g = f, f = e, e = d + t1;
        d = c, c = b, b = a, a = t1 + t2;
    }
    state[0] += a, state[1] += b, state[2] += c, state[3] += d;
    state[4] += e, state[5] += f, state[6] += g, state[7] += h;
}

#ifdef RETRODISK_SHA_INSTRUCTIONS

// CPUID leaf 1 must report SSSE3 and SSE4.1, and leaf 7 the SHA extensions; a leaf the processor
// lacks counts as no.
bool has_hash_instructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3_and_sse41 = (c & (1u << 9)) && (c & (1u << 19));
    if (!ssse3_and_sse41 || !__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    return (b & (1u << 29)) != 0;
}

// The 64 rounds as 16 groups of four, two rounds per instruction; the
// message schedule runs three groups ahead in four rotating registers.
__attribute__((target("sha,ssse3,sse4.1"))) void compress_with_instructions(std::array<std::uint32_t, 8>& state,
                                                                             const std::uint8_t* data,
                                                                             std::size_t blocks) {
    // The shuffle that reads each four-byte group of the block as a big-endian word, as be32 does
    // in the portable path.
    const __m128i byte_order = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    // The round instructions keep the state as two vectors, A B E F and C D G H; these shuffles
    // build them from the a..h array.
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        // Kept for the feed-forward addition after the 64 rounds.
        const __m128i abef_before = abef, cdgh_before = cdgh;
        __m128i m[4];
        // Unrolled whole, so the four message registers stay registers.
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            __m128i& now = m[i % 4];
            // Groups 0 to 3 take their words straight from the block; later groups use schedule
            // words built by the msg1 and msg2 steps.
            if (i < 4) now = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), byte_order);
            __m128i words = _mm_add_epi32(now, _mm_loadu_si128(reinterpret_cast<const __m128i*>(&ROUND_CONSTANTS[4 * static_cast<std::size_t>(i)])));
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
            if (i >= 3 && i <= 14) {
                __m128i& next = m[(i + 1) % 4];
                next = _mm_add_epi32(next, _mm_alignr_epi8(now, m[(i + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, now);
            }
            // Moves the upper two words of the group down for the second pair of rounds.
            words = _mm_shuffle_epi32(words, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
            if (i >= 1 && i <= 12) m[(i + 3) % 4] = _mm_sha256msg1_epu32(m[(i + 3) % 4], now);
        }
        abef = _mm_add_epi32(abef, abef_before);
        cdgh = _mm_add_epi32(cdgh, cdgh_before);
    }
    // Undoes the opening shuffles so that state holds a..h in order again.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_alignr_epi8(dchg, feba, 8));
}

#else

bool has_hash_instructions() { return false; }

#endif

}  // namespace

// The instructions are used only when the caller allows them and the CPUID probe finds them.
Sha256::Sha256(bool use_hash_instructions)
    : state_(INITIAL_STATE), hash_instructions_(use_hash_instructions && has_hash_instructions()) {}

void Sha256::compress(const std::uint8_t* data, std::size_t blocks) {
#ifdef RETRODISK_SHA_INSTRUCTIONS
    if (hash_instructions_) return compress_with_instructions(state_, data, blocks);
#endif
    for (std::size_t k = 0; k < blocks; ++k) compress_portably(state_, data + 64 * k);
}

void Sha256::update(Bytes data) {
    if (data.empty()) return;  // an empty span may carry no pointer at all
    total_bytes_ += data.size();
    std::size_t at = 0;
    // Bytes left over from earlier calls are topped up to a whole block first; if they are still
    // short, everything stays buffered and nothing is compressed.
    if (pending_size_ > 0) {
        const std::size_t take = std::min(data.size(), pending_.size() - pending_size_);
        std::memcpy(pending_.data() + pending_size_, data.data(), take);
        pending_size_ += take;
        at = take;
        if (pending_size_ < pending_.size()) return;
        compress(pending_.data(), 1);
        pending_size_ = 0;
    }
    // Whole blocks are hashed straight from the caller's data, and the rest waits in pending_.
    // With 10 bytes pending and 100 new ones, 54 fill the block and 46 remain pending.
    const std::size_t blocks = (data.size() - at) / 64;
    compress(data.data() + at, blocks);
    at += blocks * 64;
    std::memcpy(pending_.data(), data.data() + at, data.size() - at);
    pending_size_ = data.size() - at;
}

Sha256Digest Sha256::finish() {
    // Taken before the padding goes through update, which adds to total_bytes_.
    const std::uint64_t bits = total_bytes_ * 8;
    std::array<std::uint8_t, 72> tail{};
    tail[0] = 0x80;
    // Padding up to 56 bytes into a block, then the length in bits.
    const std::size_t pad = (pending_size_ < 56 ? 56 : 120) - pending_size_;
    put_be32(tail, pad, static_cast<std::uint32_t>(bits >> 32));
    put_be32(tail, pad + 4, static_cast<std::uint32_t>(bits));
    update(Bytes(tail.data(), pad + 8));
    Sha256Digest digest{};
    // Each state word is written big-endian, so eight words give 32 bytes.
    for (std::size_t i = 0; i < 8; ++i) put_be32(digest, i * 4, state_[i]);
    return digest;
}

std::string hex_digest(const Sha256Digest& digest) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 15];
    }
    return text;
}

}  // namespace retrodisk
