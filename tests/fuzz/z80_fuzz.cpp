// .z80 and .sna decoding into the form a Vardel keeps (a 48K image with a
// register frame), and the version 1 .z80 header built back from it.
//
// Input: a control byte (bit 0: .sna, else .z80), then the file. A .sna
// file is exactly 49179 bytes: shorter input is padded with zeros, longer
// cut, so the decoder's checks past the size are reached too.
// Needs: zx/snapshot.h
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "zx/snapshot.h"

using namespace retrodisk;
using namespace retrodisk::fuzz;
using namespace retrodisk::zx;

namespace {

Seed z80_v1(bool compressed, std::uint16_t pc, std::uint16_t sp) {
    Seed h(Z80_V1_HEADER, 0);
    h[6] = static_cast<std::uint8_t>(pc);
    h[7] = static_cast<std::uint8_t>(pc >> 8);
    h[8] = static_cast<std::uint8_t>(sp);
    h[9] = static_cast<std::uint8_t>(sp >> 8);
    h[12] = compressed ? 0x20 : 0;
    Seed memory(MEMORY_48K, 0);
    for (std::size_t i = 0; i < memory.size(); i += 97) memory[i] = static_cast<std::uint8_t>(i);
    if (!compressed) return joined({h, memory});
    // Runs: ED ED count value; the end marker 00 ED ED 00.
    return joined({h, Seed{0xED, 0xED, 0xFF, 0x00, 0x12, 0x34, 0xED, 0xED, 0x05, 0xAA, 0x00, 0xED, 0xED, 0x00}});
}

Seed z80_v2(std::uint8_t extra, std::uint16_t pc, std::uint16_t sp) {
    Seed h(32 + extra, 0);
    h[8] = static_cast<std::uint8_t>(sp);
    h[9] = static_cast<std::uint8_t>(sp >> 8);
    h[30] = extra;
    h[32] = static_cast<std::uint8_t>(pc);
    h[33] = static_cast<std::uint8_t>(pc >> 8);
    Seed out = h;
    for (std::uint8_t page : {8, 4, 5}) {
        const Seed block = {0xED, 0xED, 0xFF, page, 0xED, 0xED, 0xFF, 0x00, 0xED, 0xED, 0x02, 0x01};
        out = joined({out, le_bytes(block.size(), 2), Seed{page}, block});
    }
    return joined({out, le_bytes(0xFFFF, 2), Seed{5}, Seed(16384, 0x55)});
}

SeedList seeds() {
    Seed sna(SNA_SIZE, 0);
    sna[23] = 0x00;
    sna[24] = 0x80;  // SP 0x8000
    return {
        joined({Seed{0}, z80_v1(false, 0x8000, 0xFF00)}),
        joined({Seed{0}, z80_v1(true, 0x8000, 0x6000)}),
        joined({Seed{0}, z80_v1(false, 0x1234, 0x4010)}),  // stack in ROM
        joined({Seed{0}, z80_v2(23, 0x8000, 0xFFF0)}),
        joined({Seed{0}, z80_v2(54, 0x9000, 0x8000)}),
        joined({Seed{1}, sna}),
    };
}

}  // namespace

RETRODISK_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const bool sna = (in.u8() & 1) != 0;
    std::vector<std::uint8_t> file = in.rest();
    if (sna && size % 2 == 0) file.resize(SNA_SIZE, 0);

    const auto snap = sna ? decode_sna(file) : decode_z80(file);
    if (!snap) {
        FUZZ_CHECK(!snap.error().text.empty());
        return 0;
    }
    FUZZ_CHECK(snap->image.size() == MEMORY_48K);
    FUZZ_CHECK(frame_inside_image(snap->frame_address));
    const std::size_t frame = snap->frame_address - MEMORY_BASE;
    FUZZ_CHECK(frame >= 2 && snap->image[frame - 2] == 0x4C && snap->image[frame - 1] == 0x3A);

    // Exported as version 1 and read again, the snapshot is the same (a PC
    // of 0 would read as a later version: version 1 cannot say it).
    const auto header = z80_v1_header(snap->image, snap->frame_address);
    if (header[6] == 0 && header[7] == 0) return 0;
    std::vector<std::uint8_t> exported(header.begin(), header.end());
    exported.insert(exported.end(), snap->image.begin(), snap->image.end());
    const auto again = decode_z80(exported);
    FUZZ_CHECK(again.ok());
    FUZZ_CHECK(again->frame_address == snap->frame_address);
    FUZZ_CHECK(again->image == snap->image);
    return 0;
}
