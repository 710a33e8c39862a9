/*
 * Byte helpers for imaging tests. They recognise gzip and zstd headers, make repeatable
 * pseudo-random data, and reshape buffers into byte-swapped, every-other-byte and joined layouts.
 */
#include "support/imaging_support.h"

namespace retrodisk::testing {

MagicOf magic_of(Bytes first) {
    if (first.size() >= 2 && first[0] == 0x1F && first[1] == 0x8B) return MagicOf::Gzip;
    if (first.size() >= 4 && first[0] == 0x28 && first[1] == 0xB5 && first[2] == 0x2F && first[3] == 0xFD)
        return MagicOf::Zstd;
    return MagicOf::Neither;
}

std::vector<std::uint8_t> patterned_bytes(std::size_t count, std::uint32_t seed) {
    std::vector<std::uint8_t> b(count);
    // The same seed always gives the same bytes, and the + 1 makes seed 0 start from x = 1 rather
    // than from zero.
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& byte : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<std::uint8_t>(x);
    }
    return b;
}

std::vector<std::uint8_t> words_swapped(const std::vector<std::uint8_t>& b) {
    std::vector<std::uint8_t> out(b);
    // Bytes are swapped in pairs; an odd last byte stays where it is.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        out[i] = b[i + 1];
        out[i + 1] = b[i];
    }
    return out;
}

std::vector<std::uint8_t> even_bytes(const std::vector<std::uint8_t>& b) {
    std::vector<std::uint8_t> out;
    // Keeps indices 0, 2, 4 and so on, so 5 bytes give 3. spread_even below undoes this, putting
    // zeros at the odd indices.
    for (std::size_t i = 0; i < b.size(); i += 2) out.push_back(b[i]);
    return out;
}

std::vector<std::uint8_t> spread_even(const std::vector<std::uint8_t>& b) {
    std::vector<std::uint8_t> out(b.size() * 2, 0);
    for (std::size_t i = 0; i < b.size(); ++i) out[2 * i] = b[i];
    return out;
}

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t count) {
    // The caller keeps from + count within b's size.
    return std::vector<std::uint8_t>(b.begin() + static_cast<std::ptrdiff_t>(from),
                                     b.begin() + static_cast<std::ptrdiff_t>(from + count));
}

std::vector<std::uint8_t> joined(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace retrodisk::testing
