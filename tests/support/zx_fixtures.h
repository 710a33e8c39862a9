// Snapshot and tape builders for the ZX tests, and the libspectrum oracle.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace retrodisk::testing {

struct Registers {
    std::uint8_t a = 0x12, f = 0x34;
    std::uint16_t bc = 0x5678, de = 0x9ABC, hl = 0xDEF0;
    std::uint8_t a_ = 0x21, f_ = 0x43;
    std::uint16_t bc_ = 0x8765, de_ = 0xCBA9, hl_ = 0x0FED;
    std::uint16_t ix = 0x1357, iy = 0x2468;
    std::uint8_t i = 0x3F, r = 0x55;
    std::uint16_t sp = 0xFF00, pc = 0x8000;
    std::uint8_t iff1 = 1, iff2 = 1, im = 1;
};

// 49152 bytes with runs, lone EDs, ED pairs and noise: every path of the coder.
std::vector<std::uint8_t> sample_memory(unsigned seed);

// The run-length coding as the usual writers do it.
std::vector<std::uint8_t> rle_encode(const std::vector<std::uint8_t>& in);

// A .z80 file: version 1 (compressed or not), 2 or 3 with blocks for the
// given pages (each 16384 bytes of `memory` by 48K address), compressed.
std::vector<std::uint8_t> z80_v1(const Registers& r, const std::vector<std::uint8_t>& memory, bool compressed);
std::vector<std::uint8_t> z80_v23(int version, const Registers& r, const std::vector<std::uint8_t>& memory,
                                  const std::vector<int>& pages = {8, 4, 5});
// A version 3 .z80 of a 128K machine (hardware mode 4) with the eight RAM
// banks as pages 3..10, compressed, and port 0x7FFD as given.
std::vector<std::uint8_t> z80_128k(const Registers& r, const std::vector<std::vector<std::uint8_t>>& banks,
                                   std::uint8_t port_7ffd, std::uint8_t hardware_mode = 4);
// A 128K .sna: banks 5, 2 and the paged one, then PC, port 0x7FFD, TR-DOS,
// then the other banks (the paged bank must not be 5 or 2).
std::vector<std::uint8_t> sna_128k(const Registers& r, const std::vector<std::vector<std::uint8_t>>& banks,
                                   std::uint8_t port_7ffd);
// A 48K .sna; the PC is pushed at SP-2 (the file's SP is r.sp - 2).
std::vector<std::uint8_t> sna_file(const Registers& r, std::vector<std::uint8_t> memory);

// The registers and memory that libspectrum reads from a snapshot file.
struct OracleSnapshot {
    std::map<std::string, unsigned> regs;
    std::vector<std::uint8_t> memory;
};
// Nothing when libspectrum's oracle was not built.
bool have_snapdump();
OracleSnapshot snapdump(const std::string& path);

}  // namespace retrodisk::testing
