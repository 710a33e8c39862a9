// ZX Spectrum 48K snapshots as a Vardel keeps them: a 48K memory image
// whose stack holds the registers in a 24-byte register frame.
//
// Memory image: 49152 bytes, addresses 0x4000..0xFFFF (offset = address -
// 0x4000).
//
// Register frame, 24 bytes at address F (F is stored in the CAT entry);
// pairs low byte first. The two bytes below it are the marker "L:" (0x4C at
// F-2, 0x3A at F-1); the running program's SP is F+24.
//
//   0  IY        10 HL        18 interrupts: 0xFF enabled, 0x00 disabled
//   2  IX        12 DE        19 I
//   4  HL'       14 BC        20 F
//   6  DE'       16 F'        21 A
//   8  BC'       17 A'        22 PC
//
// .z80 header (little-endian words), the fields read and written here:
//
//   0 A    1 F    2 BC   4 HL   6 PC (version 1; 0 in versions 2 and 3)
//   8 SP   10 I   11 R   12 flags (bit 5: version 1 memory compressed)
//   13 DE  15 BC' 17 DE' 19 HL' 21 A'  22 F'  23 IY  25 IX
//   27 IFF1  28 IFF2  29 interrupt mode
//   30 versions 2, 3: additional header length (23, or 54 or 55), 32 PC
//
// Version 1 memory follows the 30-byte header. Versions 2 and 3 follow the
// additional header (at 32 + its length) with memory blocks:
//
//   0 length of the data (0xFFFF: 16384 bytes stored plain)
//   2 page: 3 + the RAM bank on a 128K machine (bank 5 = page 8 at 0x4000,
//     bank 2 = page 5 at 0x8000, the bank paged by port 0x7FFD at 0xC000);
//     on a 48K machine 8 = 0x4000, 4 = 0x8000, 5 = 0xC000
//   3 data
//
// The additional header tells the machine: 34 hardware mode (its numbers
// differ between versions 2 and 3), 35 the last write to port 0x7FFD (128K:
// the bank at 0xC000 in bits 0-2), 36 the last write to port 0xF4 (Timex),
// 86 (additional header of 55 only) the last write to port 0x1FFD (+3).
//
// .sna (48K, 49179 bytes):
//
//   0 I    1 HL'  3 DE'  5 BC'  7 F'  8 A'  9 HL  11 DE  13 BC  15 IY  17 IX
//   19 interrupts (non-zero: enabled)  20 R  21 F  22 A  23 SP
//   25 interrupt mode  26 border  27 memory 0x4000..0xFFFF
//   The PC stands on the stack at SP.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/bytes.h"
#include "core/result.h"

namespace retrodisk::zx {

constexpr std::size_t MEMORY_48K = 49152;
constexpr std::uint32_t MEMORY_BASE = 0x4000;
constexpr std::size_t FRAME_SIZE = 24;
constexpr std::size_t Z80_V1_HEADER = 30;
constexpr std::size_t SNA_SIZE = 49179;
constexpr std::size_t SNA_HEADER = 27;
// The largest .z80 file taken: an 86-byte header and three plain blocks;
// for a 128K machine sixteen (its eight RAM banks and whatever else the
// writer kept).
constexpr std::size_t Z80_MAX_SIZE = 86 + 3 * (3 + 16384);
constexpr std::size_t Z80_128K_MAX_SIZE = 86 + 16 * (3 + 16384);

// Register frame offsets.
namespace frame {
constexpr std::size_t IY = 0, IX = 2, HL_ALT = 4, DE_ALT = 6, BC_ALT = 8, HL = 10, DE = 12, BC = 14,
                      F_ALT = 16, A_ALT = 17, IFF = 18, I = 19, F = 20, A = 21, PC = 22;
}

// A snapshot in the form a Vardel stores it.
struct StoredSnapshot {
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(MEMORY_48K);
    std::uint16_t frame_address = 0;
};

// Decodes a .z80 file of version 1, 2 or 3 and builds the frame from its
// header. The image is the 48K the machine saw at 0x4000..0xFFFF: on a 128K
// machine banks 5, 2 and the paged one. A machine whose memory cannot be
// told that way (Scorpion 256K, a Timex with its dock paged in, unknown
// modes) is refused.
Result<StoredSnapshot> decode_z80(Bytes file);
// The size above which the .z80 file `first_bytes` begins is "Too long Z80
// file!": larger for a 128K machine (the first 35 bytes tell it).
std::size_t z80_size_limit(Bytes first_bytes);
// Builds the frame from a 48K .sna file (exactly 49179 bytes).
Result<StoredSnapshot> decode_sna(Bytes file);

// True when the 24 frame bytes at `frame_address` lie inside the image.
bool frame_inside_image(std::uint16_t frame_address);
// The 30-byte header of a version 1, uncompressed .z80 file for the frame
// at `frame_address` in `image` (49152 bytes). The frame must lie inside.
std::array<std::uint8_t, Z80_V1_HEADER> z80_v1_header(Bytes image, std::uint16_t frame_address);

}  // namespace retrodisk::zx
