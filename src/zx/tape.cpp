/*
 * Builds .tap blocks and header bodies for export, and splits a .tap image into items for import.
 * Writing appends the length word, flag, body and XOR checksum in one pass. Reading checks each
 * length word before slicing, and pairs a header block with the data block after it.
 */
#include "zx/tape.h"

#include <algorithm>

#include "zx/zx_texts.h"

namespace retrodisk::zx {

void append_tape_block(std::vector<std::uint8_t>& out, std::uint8_t flag, Bytes body) {
    // The length counts the flag and the checksum too; a 17-byte header body gives 19.
    const std::size_t length = body.size() + 2;
    out.push_back(static_cast<std::uint8_t>(length));
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(flag);
    std::uint8_t sum = flag;
    for (std::uint8_t b : body) {
        out.push_back(b);
        sum ^= b;
    }
    out.push_back(sum);
}

std::array<std::uint8_t, TAPE_HEADER_BODY> tape_header_for(Bytes cat_entry) {
    std::array<std::uint8_t, TAPE_HEADER_BODY> h{};
    put_u8(h, tape_header::TYPE, u8(cat_entry, 0));
    for (std::size_t i = 0; i < tape_header::NAME_SIZE; ++i) put_u8(h, tape_header::NAME + i, u8(cat_entry, 1 + i));
    // Entry bytes 16..21 become header bytes 11..16: the data length and both parameters.
    for (std::size_t i = 0; i < 6; ++i) put_u8(h, tape_header::LENGTH + i, u8(cat_entry, 16 + i));
    return h;
}

namespace {

// The length word at `pos`; 0 when fewer than two bytes are left.
std::size_t block_length(Bytes tap, std::size_t pos) {
    // Returning 0 makes checked_length report a missing length as a faulty tape.
    return tap.size() - pos < 2 ? 0 : le16(tap, pos);
}

Result<std::size_t> checked_length(Bytes tap, std::size_t pos) {
    const std::size_t length = block_length(tap, pos);
    if (length < 2) return faulty_tap_error();
    if (length > TAPE_MAX_BLOCK_LENGTH) return invalid_tap_error();
    // No underflow here: a non-zero length means at least two bytes remain past `pos`.
    if (tap.size() - pos - 2 < length) return tape_block_cut_error();
    return length;
}

}  // namespace

Result<TapeItem> read_tape_item(Bytes tap, std::size_t& pos) {
    if (pos > tap.size()) return faulty_tap_error();
    auto length = checked_length(tap, pos);
    if (!length) return length.error();
    TapeItem item;
    Bytes block = tap.subspan(pos + 2, *length);  // flag, body, checksum
    // A 19-byte block with flag 0 is a header; its data length must match the next block's body.
    // For example, 6912 needs a block of length 6914.
    if (*length == TAPE_HEADER_LENGTH) {
        if (u8(block, 0) == TAPE_FLAG_HEADER) {
            std::copy(block.begin() + 1, block.begin() + 1 + TAPE_HEADER_BODY, item.header.begin());
            const std::size_t data_pos = pos + 2 + *length;
            auto data_length = checked_length(tap, data_pos);
            if (!data_length) return data_length.error();
            if (le16(item.header, tape_header::LENGTH) != *data_length - 2) return tape_header_length_error();
            item.kind = TapeItem::Kind::Headed;
            // Plus 3 skips the length word and the flag.
            item.body = tap.subspan(data_pos + 3, *data_length - 2);
            pos = data_pos + 2 + *data_length;
            return item;
        }
        item.kind = TapeItem::Kind::ShortHeaderless;
    } else {
        item.kind = TapeItem::Kind::Headerless;
    }
    item.body = block.subspan(1, *length - 2);
    pos += 2 + *length;
    return item;
}

}  // namespace retrodisk::zx
