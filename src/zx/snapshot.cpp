#include "zx/snapshot.h"

#include <algorithm>
#include <optional>

#include "zx/z80_rle.h"
#include "zx/zx_texts.h"

namespace retrodisk::zx {

namespace {

constexpr std::size_t PAGE = 16384;
constexpr std::uint16_t PLAIN_BLOCK = 0xFFFF;

// Image offset of a 48K page, or none for pages outside 48K memory.
std::optional<std::size_t> page_offset(std::uint8_t page) {
    switch (page) {
        case 8: return 0x0000;
        case 4: return 0x4000;
        case 5: return 0x8000;
        default: return std::nullopt;
    }
}

void put_marker(MutableBytes image, std::uint16_t frame_address) {
    const std::size_t at = frame_address - MEMORY_BASE;
    put_u8(image, at - 2, 0x4C);  // 'L'
    put_u8(image, at - 1, 0x3A);  // ':'
}

Result<void> decode_blocks(Bytes file, std::size_t pos, MutableBytes image) {
    while (pos < file.size()) {
        if (file.size() - pos < 3) return z80_format_error();
        const std::uint16_t length = le16(file, pos);
        const std::uint8_t page = u8(file, pos + 2);
        const std::size_t data = pos + 3;
        const std::size_t stored = length == PLAIN_BLOCK ? PAGE : length;
        const std::size_t end = data + stored;
        if (auto offset = page_offset(page)) {
            if (end > file.size()) return z80_format_error();
            MutableBytes out = image.subspan(*offset, PAGE);
            Bytes in = file.subspan(data, stored);
            if (length == PLAIN_BLOCK) {
                std::copy(in.begin(), in.end(), out.begin());
            } else {
                const RleDecoded r = rle_decode(in, out);
                if (!r.reached_goal || r.consumed != stored) return z80_format_error();
            }
        }
        pos = end;
    }
    return {};
}

}  // namespace

bool frame_inside_image(std::uint16_t frame_address) {
    return frame_address >= MEMORY_BASE && frame_address + FRAME_SIZE <= MEMORY_BASE + MEMORY_48K;
}

Result<StoredSnapshot> decode_z80(Bytes file) {
    if (file.size() < Z80_V1_HEADER) return z80_format_error();
    StoredSnapshot snap;
    MutableBytes image(snap.image);
    std::uint16_t pc = le16(file, 6);
    if (pc != 0) {
        // Version 1: memory from byte 30; what the file does not give stays 0.
        Bytes data = file.subspan(Z80_V1_HEADER);
        if (u8(file, 12) & 0x20) {
            (void)rle_decode(data, image);
        } else {
            std::copy_n(data.begin(), std::min(data.size(), MEMORY_48K), image.begin());
        }
    } else {
        if (file.size() < 34) return z80_format_error();
        std::size_t first_block = 0;
        switch (u8(file, 30)) {
            case 23: first_block = 55; break;
            case 54: first_block = 86; break;
            default: return unknown_z80_error();
        }
        if (file.size() < first_block) return z80_format_error();
        pc = le16(file, 32);
        if (auto done = decode_blocks(file, first_block, image); !done) return done.error();
    }

    const std::uint16_t sp = le16(file, 8);
    if (sp < MEMORY_BASE + 26) return z80_stack_in_rom_error();
    snap.frame_address = static_cast<std::uint16_t>(sp - FRAME_SIZE);
    MutableBytes f = image.subspan(snap.frame_address - MEMORY_BASE, FRAME_SIZE);
    put_le16(f, frame::IY, le16(file, 23));
    put_le16(f, frame::IX, le16(file, 25));
    put_le16(f, frame::HL_ALT, le16(file, 19));
    put_le16(f, frame::DE_ALT, le16(file, 17));
    put_le16(f, frame::BC_ALT, le16(file, 15));
    put_le16(f, frame::HL, le16(file, 4));
    put_le16(f, frame::DE, le16(file, 13));
    put_le16(f, frame::BC, le16(file, 2));
    put_u8(f, frame::F_ALT, u8(file, 22));
    put_u8(f, frame::A_ALT, u8(file, 21));
    put_u8(f, frame::IFF, u8(file, 27) != 0 ? 0xFF : 0x00);
    put_u8(f, frame::I, u8(file, 10));
    put_u8(f, frame::F, u8(file, 1));
    put_u8(f, frame::A, u8(file, 0));
    put_le16(f, frame::PC, pc);
    put_marker(image, snap.frame_address);
    return snap;
}

Result<StoredSnapshot> decode_sna(Bytes file) {
    if (file.size() != SNA_SIZE) return sna_size_error();
    StoredSnapshot snap;
    MutableBytes image(snap.image);
    std::copy(file.begin() + SNA_HEADER, file.end(), image.begin());
    const std::uint16_t sp = le16(file, 23);
    // The PC on the stack becomes the frame's last two bytes, at SP and
    // SP+1: both must be memory, not ROM, and not past the top.
    if (sp < MEMORY_BASE + 24 || sp > 0xFFFE) return sna_stack_in_rom_error();
    snap.frame_address = static_cast<std::uint16_t>(sp - 22);
    MutableBytes f = image.subspan(snap.frame_address - MEMORY_BASE, FRAME_SIZE);
    put_le16(f, frame::IY, le16(file, 15));
    put_le16(f, frame::IX, le16(file, 17));
    put_le16(f, frame::HL_ALT, le16(file, 1));
    put_le16(f, frame::DE_ALT, le16(file, 3));
    put_le16(f, frame::BC_ALT, le16(file, 5));
    put_le16(f, frame::HL, le16(file, 9));
    put_le16(f, frame::DE, le16(file, 11));
    put_le16(f, frame::BC, le16(file, 13));
    put_u8(f, frame::F_ALT, u8(file, 7));
    put_u8(f, frame::A_ALT, u8(file, 8));
    put_u8(f, frame::IFF, u8(file, 19) != 0 ? 0xFF : 0x00);
    put_u8(f, frame::I, u8(file, 0));
    put_u8(f, frame::F, u8(file, 21));
    put_u8(f, frame::A, u8(file, 22));
    put_marker(image, snap.frame_address);
    return snap;
}

std::array<std::uint8_t, Z80_V1_HEADER> z80_v1_header(Bytes image, std::uint16_t frame_address) {
    std::array<std::uint8_t, Z80_V1_HEADER> h{};
    MutableBytes out(h);
    Bytes f = image.subspan(frame_address - MEMORY_BASE, FRAME_SIZE);
    put_u8(out, 0, u8(f, frame::A));
    put_u8(out, 1, u8(f, frame::F));
    put_le16(out, 2, le16(f, frame::BC));
    put_le16(out, 4, le16(f, frame::HL));
    put_le16(out, 6, le16(f, frame::PC));
    put_le16(out, 8, static_cast<std::uint16_t>(frame_address + FRAME_SIZE));
    put_u8(out, 10, u8(f, frame::I));
    put_u8(out, 11, 0x37);  // R
    put_u8(out, 12, 0x0E);  // border 7, memory not compressed
    put_le16(out, 13, le16(f, frame::DE));
    put_le16(out, 15, le16(f, frame::BC_ALT));
    put_le16(out, 17, le16(f, frame::DE_ALT));
    put_le16(out, 19, le16(f, frame::HL_ALT));
    put_u8(out, 21, u8(f, frame::A_ALT));
    put_u8(out, 22, u8(f, frame::F_ALT));
    put_le16(out, 23, le16(f, frame::IY));
    put_le16(out, 25, le16(f, frame::IX));
    const std::uint8_t iff = u8(f, frame::IFF);
    put_u8(out, 27, (iff & 0x04) ? 0xFF : 0x00);
    put_u8(out, 28, iff);
    put_u8(out, 29, u8(f, frame::I) == 0x3F ? 1 : 2);
    return h;
}

}  // namespace retrodisk::zx
