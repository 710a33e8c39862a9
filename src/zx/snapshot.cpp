#include "zx/snapshot.h"

#include <algorithm>
#include <optional>
#include <span>

#include "zx/z80_rle.h"
#include "zx/zx_texts.h"

namespace retrodisk::zx {

namespace {

constexpr std::size_t PAGE = 16384;
constexpr std::uint16_t PLAIN_BLOCK = 0xFFFF;

// The pages at 0x4000, 0x8000 and 0xC000 of the machine a version 2 or 3
// file was taken on: 8, 4, 5 on a 48K machine; on a 128K machine bank 5
// (page 8), bank 2 (page 5) and the bank that the last write to port 0x7FFD
// paged in (page 3 + bank).
using MemoryMap = std::array<std::uint8_t, 3>;
constexpr MemoryMap MAP_48K = {8, 4, 5};
constexpr std::size_t HARDWARE_MODE = 34;
constexpr std::size_t PORT_7FFD = 35;
constexpr std::size_t PORT_F4 = 36;  // Timex: the dock/EXROM paging
constexpr std::size_t PORT_1FFD = 86;  // +3, +2A: with an additional header of 55 bytes

enum class Machine { Memory48K, Memory128K, Other };

// Hardware mode byte by version: versions 2 and 3 number the 128K machines
// differently (3 and 4 in version 2, 4 to 6 in version 3).
Machine machine_of(std::uint8_t mode, bool version2) {
    switch (mode) {
        case 0: case 1: case 2: return Machine::Memory48K;  // 48K, with Interface 1, SamRam
        case 3: return version2 ? Machine::Memory128K : Machine::Memory48K;  // v2 128K, v3 48K + M.G.T.
        case 4: return Machine::Memory128K;                                  // v2 128K + IF1, v3 128K
        case 5: case 6: return version2 ? Machine::Other : Machine::Memory128K;
        case 7: case 8: case 9: case 12: case 13: return Machine::Memory128K;  // +3, Pentagon, +2, +2A
        case 11: case 14: case 15: case 128: return Machine::Memory48K;      // Didaktik, Timex
        default: return Machine::Other;  // Scorpion's 256K and the unknown
    }
}

Result<MemoryMap> memory_map(Bytes file, std::size_t first_block) {
    const std::uint8_t mode = u8(file, HARDWARE_MODE);
    // A +3 or +2A in its all-RAM paging (bit 0 of port 0x1FFD) shows no bank 5 at 0x4000.
    const bool special_paging = first_block > PORT_1FFD && (mode == 7 || mode == 8 || mode == 13) &&
                                (u8(file, PORT_1FFD) & 0x01) != 0;
    if (special_paging) return z80_machine_error();
    switch (machine_of(mode, first_block == 55)) {
        case Machine::Memory48K:
            // A Timex with the dock or EXROM paged in shows other memory.
            if ((mode == 15 || mode == 128) && u8(file, PORT_F4) != 0) return z80_machine_error();
            return MAP_48K;
        case Machine::Memory128K:
            return MemoryMap{8, 5, static_cast<std::uint8_t>(3 + (u8(file, PORT_7FFD) & 0x07))};
        case Machine::Other: break;
    }
    return z80_machine_error();
}

// Where a file keeps a register that the frame holds: its offset in the
// frame, its offset in the file's header, and its size (1 or 2 bytes).
// The interrupt state and the PC are kept differently and come apart.
struct RegisterPlace {
    std::size_t in_frame;
    std::size_t in_file;
    std::size_t bytes;
};

constexpr RegisterPlace Z80_REGISTERS[] = {
    {frame::IY, 23, 2},    {frame::IX, 25, 2},    {frame::HL_ALT, 19, 2}, {frame::DE_ALT, 17, 2}, {frame::BC_ALT, 15, 2},
    {frame::HL, 4, 2},     {frame::DE, 13, 2},    {frame::BC, 2, 2},      {frame::F_ALT, 22, 1},  {frame::A_ALT, 21, 1},
    {frame::I, 10, 1},     {frame::F, 1, 1},      {frame::A, 0, 1},
};
constexpr std::size_t Z80_IFF1 = 27;

constexpr RegisterPlace SNA_REGISTERS[] = {
    {frame::IY, 15, 2},    {frame::IX, 17, 2},    {frame::HL_ALT, 1, 2},  {frame::DE_ALT, 3, 2},  {frame::BC_ALT, 5, 2},
    {frame::HL, 9, 2},     {frame::DE, 11, 2},    {frame::BC, 13, 2},     {frame::F_ALT, 7, 1},   {frame::A_ALT, 8, 1},
    {frame::I, 0, 1},      {frame::F, 21, 1},     {frame::A, 22, 1},
};
constexpr std::size_t SNA_INTERRUPTS = 19;

void copy_register(Bytes from, std::size_t from_at, MutableBytes to, std::size_t to_at, std::size_t bytes) {
    if (bytes == 2)
        put_le16(to, to_at, le16(from, from_at));
    else
        put_u8(to, to_at, u8(from, from_at));
}

// The registers of a snapshot file's header into the frame `f`; the
// interrupts enabled (a non-zero byte at `interrupts_at`) as 0xFF.
void registers_into_frame(Bytes file, std::span<const RegisterPlace> places, std::size_t interrupts_at,
                          MutableBytes f) {
    for (const RegisterPlace& r : places) copy_register(file, r.in_file, f, r.in_frame, r.bytes);
    put_u8(f, frame::IFF, u8(file, interrupts_at) != 0 ? 0xFF : 0x00);
}

void put_marker(MutableBytes image, std::uint16_t frame_address) {
    const std::size_t at = frame_address - MEMORY_BASE;
    put_u8(image, at - 2, 0x4C);  // 'L'
    put_u8(image, at - 1, 0x3A);  // ':'
}

Result<void> decode_blocks(Bytes file, std::size_t pos, const MemoryMap& map, MutableBytes image) {
    std::vector<std::uint8_t> page_bytes(PAGE);
    while (pos < file.size()) {
        if (file.size() - pos < 3) return z80_format_error();
        const std::uint16_t length = le16(file, pos);
        const std::uint8_t page = u8(file, pos + 2);
        const std::size_t data = pos + 3;
        const std::size_t stored = length == PLAIN_BLOCK ? PAGE : length;
        const std::size_t end = data + stored;
        if (std::find(map.begin(), map.end(), page) != map.end()) {
            if (end > file.size()) return z80_format_error();
            Bytes in = file.subspan(data, stored);
            if (length == PLAIN_BLOCK) {
                std::copy(in.begin(), in.end(), page_bytes.begin());
            } else {
                std::fill(page_bytes.begin(), page_bytes.end(), 0);
                const RleDecoded r = rle_decode(in, page_bytes);
                if (!r.reached_goal || r.consumed != stored) return z80_format_error();
            }
            // A 128K machine may show one bank twice (bank 5 or 2 paged at 0xC000).
            for (std::size_t slot = 0; slot < map.size(); ++slot)
                if (map[slot] == page) std::copy(page_bytes.begin(), page_bytes.end(), image.begin() + slot * PAGE);
        }
        pos = end;
    }
    return {};
}

}  // namespace

std::size_t z80_size_limit(Bytes first_bytes) {
    if (first_bytes.size() <= HARDWARE_MODE || le16(first_bytes, 6) != 0) return Z80_MAX_SIZE;
    const std::uint8_t extra = u8(first_bytes, 30);
    if (extra != 23 && extra != 54 && extra != 55) return Z80_MAX_SIZE;
    return machine_of(u8(first_bytes, HARDWARE_MODE), extra == 23) == Machine::Memory128K ? Z80_128K_MAX_SIZE
                                                                                           : Z80_MAX_SIZE;
}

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
            case 55: first_block = 87; break;  // version 3 with the port 0x1FFD byte (86)
            default: return unknown_z80_error();
        }
        if (file.size() < first_block) return z80_format_error();
        pc = le16(file, 32);
        auto map = memory_map(file, first_block);
        if (!map) return map.error();
        if (auto done = decode_blocks(file, first_block, *map, image); !done) return done.error();
    }

    const std::uint16_t sp = le16(file, 8);
    if (sp < MEMORY_BASE + 26) return z80_stack_in_rom_error();
    snap.frame_address = static_cast<std::uint16_t>(sp - FRAME_SIZE);
    MutableBytes f = image.subspan(snap.frame_address - MEMORY_BASE, FRAME_SIZE);
    registers_into_frame(file, Z80_REGISTERS, Z80_IFF1, f);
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
    registers_into_frame(file, SNA_REGISTERS, SNA_INTERRUPTS, f);
    put_marker(image, snap.frame_address);
    return snap;
}

std::array<std::uint8_t, Z80_V1_HEADER> z80_v1_header(Bytes image, std::uint16_t frame_address) {
    std::array<std::uint8_t, Z80_V1_HEADER> h{};
    MutableBytes out(h);
    Bytes f = image.subspan(frame_address - MEMORY_BASE, FRAME_SIZE);
    for (const RegisterPlace& r : Z80_REGISTERS) copy_register(f, r.in_frame, out, r.in_file, r.bytes);
    put_le16(out, 6, le16(f, frame::PC));
    put_le16(out, 8, static_cast<std::uint16_t>(frame_address + FRAME_SIZE));
    put_u8(out, 11, 0x37);  // R
    put_u8(out, 12, 0x0E);  // border 7, memory not compressed
    const std::uint8_t iff = u8(f, frame::IFF);
    put_u8(out, Z80_IFF1, (iff & 0x04) ? 0xFF : 0x00);
    put_u8(out, 28, iff);
    put_u8(out, 29, u8(f, frame::I) == 0x3F ? 1 : 2);
    return h;
}

}  // namespace retrodisk::zx
