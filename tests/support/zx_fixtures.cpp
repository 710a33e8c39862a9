/*
 * Builds ZX Spectrum snapshot bytes for the tests: sample 48K memory, the ED ED run-length coding,
 * version 1, 2 and 3 .z80 files, and 48K and 128K .sna files. The z80 builders share z80_header's
 * 30-byte header. Versions 2 and 3 set its PC to 0 and put the real PC in the extra header that
 * follows. sna_128k builds on sna_file and then undoes that function's PC push. snapdump runs an
 * external libspectrum-based tool and reads back the registers and memory it writes out.
 */
#include "support/zx_fixtures.h"

#include <cstdio>
#include <fstream>
#include <random>

#include "support/fixtures.h"

namespace retrodisk::testing {

// The same seed always gives the same bytes. Segments of 1 to 300 bytes each take one kind, and
// kinds 3 to 5 are all noise, so about half of the segments are noise.
std::vector<std::uint8_t> sample_memory(unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> m(49152);
    std::size_t i = 0;
    while (i < m.size()) {
        const unsigned kind = rng() % 6;
        std::size_t n = 1 + rng() % 300;
        for (std::size_t k = 0; k < n && i < m.size(); ++k, ++i) {
            switch (kind) {
                case 0: m[i] = 0; break;                              // a long run
                case 1: m[i] = 0xED; break;                           // a run of EDs
                // Alternates 0x11 and 0xED, starting with 0x11, so every ED stands alone.
                case 2: m[i] = (k % 2) ? 0xED : 0x11; break;          // lone EDs
                default: m[i] = static_cast<std::uint8_t>(rng()); break;  // noise
            }
        }
    }
    // The page ends the usual writers treat apart: a lone ED, then ED ED.
    m[0x3FFF] = 0xED, m[0x3FFE] = 0x01;
    // A lone ED as the last byte of the first 16K page, and an ED pair as the last two bytes of
    // the second page.
    m[0x7FFE] = 0xED, m[0x7FFF] = 0xED;
    // A page of noise does not compress: written as a plain block.
    std::mt19937 noise(seed + 1);
    // Setting the low bit keeps zero bytes out of this page.
    for (std::size_t k = 0x8000; k < 0xC000; ++k) m[k] = static_cast<std::uint8_t>(noise() | 0x01);
    return m;
}

// Runs of 5 to 255 equal bytes, and runs of two or more EDs, become ED ED count byte. Five 0x41
// bytes give ED ED 05 41, and ED ED gives ED ED 02 ED. A run of 300 zeros gives ED ED FF 00, and
// its last 45 zeros form a second run.
std::vector<std::uint8_t> rle_encode(const std::vector<std::uint8_t>& in) {
    std::vector<std::uint8_t> out;
    std::size_t i = 0;
    while (i < in.size()) {
        const std::uint8_t b = in[i];
        std::size_t run = 1;
        while (i + run < in.size() && in[i + run] == b && run < 255) ++run;
        if (run >= 5 || (b == 0xED && run >= 2)) {
            out.insert(out.end(), {0xED, 0xED, static_cast<std::uint8_t>(run), b});
            i += run;
        } else {
            out.push_back(b);
            ++i;
            // For ED followed by five zeros, the output is ED 00, then four plain zeros, because a
            // run of four is under five.
            if (b == 0xED && i < in.size()) out.push_back(in[i++]);  // the byte after a lone ED stays plain
        }
    }
    return out;
}

namespace {

void le16(std::vector<std::uint8_t>& v, std::size_t at, std::uint16_t x) {
    v[at] = static_cast<std::uint8_t>(x);
    v[at + 1] = static_cast<std::uint8_t>(x >> 8);
}

// Byte 12 holds bit 7 of R in bit 0 and the border colour (here 2) in bits 1 to 3. Byte 11 keeps
// R's low 7 bits.
std::vector<std::uint8_t> z80_header(const Registers& r) {
    std::vector<std::uint8_t> h(30);
    h[0] = r.a, h[1] = r.f;
    le16(h, 2, r.bc), le16(h, 4, r.hl), le16(h, 6, r.pc), le16(h, 8, r.sp);
    h[10] = r.i, h[11] = r.r & 0x7F, h[12] = static_cast<std::uint8_t>(((r.r >> 7) & 1) | (2 << 1));
    le16(h, 13, r.de), le16(h, 15, r.bc_), le16(h, 17, r.de_), le16(h, 19, r.hl_);
    h[21] = r.a_, h[22] = r.f_;
    le16(h, 23, r.iy), le16(h, 25, r.ix);
    h[27] = r.iff1, h[28] = r.iff2, h[29] = r.im;
    return h;
}

}  // namespace

std::vector<std::uint8_t> z80_v1(const Registers& r, const std::vector<std::uint8_t>& memory, bool compressed) {
    auto f = z80_header(r);
    if (compressed) {
        // Bit 5 of byte 12 marks version 1 data as compressed, and 00 ED ED 00 ends it.
        f[12] |= 0x20;
        auto c = rle_encode(memory);
        f.insert(f.end(), c.begin(), c.end());
        f.insert(f.end(), {0x00, 0xED, 0xED, 0x00});
    } else {
        f.insert(f.end(), memory.begin(), memory.end());
    }
    return f;
}

std::vector<std::uint8_t> z80_v23(int version, const Registers& r, const std::vector<std::uint8_t>& memory,
                                  const std::vector<int>& pages) {
    auto f = z80_header(r);
    // A PC of 0 in the first header marks version 2 or 3; the real PC goes at offset 32, after the
    // 16-bit extra length at 30 (23 or 54 bytes).
    le16(f, 6, 0);
    const std::size_t extra = version == 2 ? 23 : 54;
    f.resize(32 + extra);
    le16(f, 30, static_cast<std::uint16_t>(extra));
    le16(f, 32, r.pc);
    for (int page : pages) {
        // `memory` starts at address 0x4000, so page 8 (0x4000) is offset 0, page 4 (0x8000) is
        // 0x4000 and page 5 (0xC000) is 0x8000. Any other page reads offset 0.
        std::size_t at = page == 8 ? 0 : page == 4 ? 0x4000 : page == 5 ? 0x8000 : 0;
        std::vector<std::uint8_t> data(memory.begin() + at, memory.begin() + at + 0x4000);
        auto c = rle_encode(data);
        std::vector<std::uint8_t> head(3);
        // Each block starts with its compressed length and then its page number.
        le16(head, 0, static_cast<std::uint16_t>(c.size()));
        head[2] = static_cast<std::uint8_t>(page);
        f.insert(f.end(), head.begin(), head.end());
        f.insert(f.end(), c.begin(), c.end());
    }
    return f;
}

// `memory` is taken by copy and indexed as address minus 0x4000, so r.sp - 2 must lie within
// 0x4000 to 0xFFFE. With the default SP 0xFF00 and PC 0x8000, the bytes 00 80 go at offsets 0xBEFE
// and 0xBEFF.
std::vector<std::uint8_t> sna_file(const Registers& r, std::vector<std::uint8_t> memory) {
    std::vector<std::uint8_t> h(27);
    const std::uint16_t sp = static_cast<std::uint16_t>(r.sp - 2);
    memory[sp - 0x4000] = static_cast<std::uint8_t>(r.pc);
    memory[sp + 1 - 0x4000] = static_cast<std::uint8_t>(r.pc >> 8);
    h[0] = r.i;
    le16(h, 1, r.hl_), le16(h, 3, r.de_), le16(h, 5, r.bc_);
    h[7] = r.f_, h[8] = r.a_;
    le16(h, 9, r.hl), le16(h, 11, r.de), le16(h, 13, r.bc), le16(h, 15, r.iy), le16(h, 17, r.ix);
    // Bit 2 of byte 19 carries IFF2; byte 26 is the border colour.
    h[19] = r.iff2 ? 0x04 : 0x00;
    h[20] = r.r, h[21] = r.f, h[22] = r.a;
    le16(h, 23, sp);
    h[25] = r.im, h[26] = 7;
    h.insert(h.end(), memory.begin(), memory.end());
    return h;
}

std::vector<std::uint8_t> z80_128k(const Registers& r, const std::vector<std::vector<std::uint8_t>>& banks,
                                   std::uint8_t port_7ffd, std::uint8_t hardware_mode) {
    auto f = z80_header(r);
    le16(f, 6, 0);
    f.resize(32 + 54);
    le16(f, 30, 54);
    le16(f, 32, r.pc);
    // Byte 34 is the hardware mode and byte 35 the last value written to port 0x7FFD; bank n is
    // written as page 3 + n.
    f[34] = hardware_mode;
    f[35] = port_7ffd;
    for (std::size_t bank = 0; bank < banks.size(); ++bank) {
        auto c = rle_encode(banks[bank]);
        std::vector<std::uint8_t> head(3);
        le16(head, 0, static_cast<std::uint16_t>(c.size()));
        head[2] = static_cast<std::uint8_t>(3 + bank);
        f.insert(f.end(), head.begin(), head.end());
        f.insert(f.end(), c.begin(), c.end());
    }
    return f;
}

std::vector<std::uint8_t> sna_128k(const Registers& r, const std::vector<std::vector<std::uint8_t>>& banks,
                                   std::uint8_t port_7ffd) {
    // The low three bits of the port choose the bank paged in at 0xC000.
    const std::size_t paged = port_7ffd & 7u;
    std::vector<std::uint8_t> memory;
    // The first 48K is the memory as seen from 0x4000: bank 5, bank 2, then the paged bank.
    for (std::size_t bank : {std::size_t{5}, std::size_t{2}, paged})
        memory.insert(memory.end(), banks[bank].begin(), banks[bank].end());
    auto f = sna_file(r, memory);
    // The 128K form keeps the PC apart: the stack is as it was.
    le16(f, 23, r.sp);
    // Puts back the two bytes that sna_file overwrote with the pushed PC, at 27 plus their offset
    // in `memory`.
    for (std::size_t i = 0; i < 2; ++i) {
        const std::size_t at = 27 + (r.sp - 2 - 0x4000) + i;
        f[at] = memory[r.sp - 2 - 0x4000 + i];
    }
    f.push_back(static_cast<std::uint8_t>(r.pc));
    f.push_back(static_cast<std::uint8_t>(r.pc >> 8));
    f.push_back(port_7ffd);
    f.push_back(0);  // TR-DOS not paged
    // The remaining banks follow in ascending order, skipping 5, 2 and the paged bank.
    for (std::size_t bank = 0; bank < banks.size(); ++bank)
        if (bank != 5 && bank != 2 && bank != paged) f.insert(f.end(), banks[bank].begin(), banks[bank].end());
    return f;
}

bool have_snapdump() {
#ifdef RETRODISK_SNAPDUMP
    return true;
#else
    return false;
#endif
}

// The tool is given the snapshot path and a .mem path, and its stdout goes to .regs. When run
// gives a nonzero result, the snapshot comes back empty.
OracleSnapshot snapdump(const std::string& path) {
    OracleSnapshot o;
#ifdef RETRODISK_SNAPDUMP
    const std::string regs = path + ".regs", mem = path + ".mem";
    if (run(std::string(RETRODISK_SNAPDUMP) + " '" + path + "' '" + mem + "' >'" + regs + "'") != 0) return o;
    std::ifstream in(regs);
    std::string key;
    unsigned value;
    while (in >> key >> value) o.regs[key] = value;
    o.memory = read_file(mem);
    std::remove(regs.c_str());
    std::remove(mem.c_str());
#else
    (void)path;
#endif
    return o;
}

}  // namespace retrodisk::testing
