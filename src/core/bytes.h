// Little- and big-endian field access at named offsets, and the word swap.
//
// Every on-disk field goes through these helpers. The span is checked: an
// offset past the end is a programming error (callers check input lengths
// first), so it stops the program instead of reading past the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace retrodisk {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

[[noreturn]] void byte_range_violation(std::size_t offset, std::size_t width, std::size_t size);

inline void check_range(std::size_t size, std::size_t offset, std::size_t width) {
    if (offset > size || width > size - offset) byte_range_violation(offset, width, size);
}

inline std::uint8_t u8(Bytes b, std::size_t off) {
    check_range(b.size(), off, 1);
    return b[off];
}
inline std::uint16_t le16(Bytes b, std::size_t off) {
    check_range(b.size(), off, 2);
    return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}
inline std::uint32_t le32(Bytes b, std::size_t off) {
    check_range(b.size(), off, 4);
    return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
           (static_cast<std::uint32_t>(b[off + 2]) << 16) | (static_cast<std::uint32_t>(b[off + 3]) << 24);
}
inline std::uint16_t be16(Bytes b, std::size_t off) {
    check_range(b.size(), off, 2);
    return static_cast<std::uint16_t>((b[off] << 8) | b[off + 1]);
}
inline std::uint32_t be32(Bytes b, std::size_t off) {
    check_range(b.size(), off, 4);
    return (static_cast<std::uint32_t>(b[off]) << 24) | (static_cast<std::uint32_t>(b[off + 1]) << 16) |
           (static_cast<std::uint32_t>(b[off + 2]) << 8) | static_cast<std::uint32_t>(b[off + 3]);
}

inline void put_u8(MutableBytes b, std::size_t off, std::uint8_t v) {
    check_range(b.size(), off, 1);
    b[off] = v;
}
inline void put_le16(MutableBytes b, std::size_t off, std::uint16_t v) {
    check_range(b.size(), off, 2);
    b[off] = static_cast<std::uint8_t>(v);
    b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_le32(MutableBytes b, std::size_t off, std::uint32_t v) {
    check_range(b.size(), off, 4);
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void put_be16(MutableBytes b, std::size_t off, std::uint16_t v) {
    check_range(b.size(), off, 2);
    b[off] = static_cast<std::uint8_t>(v >> 8);
    b[off + 1] = static_cast<std::uint8_t>(v);
}
inline void put_be32(MutableBytes b, std::size_t off, std::uint32_t v) {
    check_range(b.size(), off, 4);
    for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}

// True when the bytes at `off` spell `text` exactly.
inline bool has_text(Bytes b, std::size_t off, std::string_view text) {
    if (off > b.size() || text.size() > b.size() - off) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (b[off + i] != static_cast<std::uint8_t>(text[i])) return false;
    return true;
}

// Bytes 2i and 2i+1 trade places, for every i ("SWAP L/H", "GemDos SW").
// An odd trailing byte stays where it is.
void swap_words(MutableBytes b);

// The even-offset bytes 0, 2, ..., 2n-2 of `wide` into `narrow` (n bytes).
void take_even_bytes(Bytes wide, MutableBytes narrow);
// `narrow` into the even offsets of `wide` (twice its size); odd offsets get zero.
void spread_to_even_bytes(Bytes narrow, MutableBytes wide);

}  // namespace retrodisk
