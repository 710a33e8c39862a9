/*
 * Checks the snapshot decoders: the ED-ED run-length code, every .z80 layout, .sna files, and the
 * .z80 header rebuilt from a decoded snapshot. A decoded StoredSnapshot holds a 48K image in which
 * index 0 is address 0x4000. It also holds frame_address, where a 24-byte register frame sits just
 * below the file's SP, with the marker bytes 0x4C 0x3A in the two bytes under it. expect_frame and
 * expect_memory check those two parts apart, so each test compares registers and the rest of
 * memory separately.
 */
#include "zx/snapshot.h"

#include <gtest/gtest.h>

#include "core/bytes.h"
#include "support/fixtures.h"
#include "support/zx_fixtures.h"
#include "zx/z80_rle.h"

namespace retrodisk::zx {
namespace {

using testing::Registers;
using Vec = std::vector<std::uint8_t>;

// One rle_decode case: the coded input, the size of the output buffer (goal), the expected output,
// how many input bytes are consumed, and whether the goal was reached.
struct RleCase {
    const char* what;
    Vec in;
    std::size_t goal;
    Vec out;
    std::size_t consumed;
    bool reached;
};

TEST(Z80Rle, DecodesEachFormOfTheCode) {
    // In "a run crossing the goal is cut", 0x01 fills one byte and the run of five 0x09 is cut to
    // the two that still fit, so 5 bytes are consumed and the trailing 0x02 is never read. With ED
    // ED and no count, consumed stays 1: the unfinished code is not counted.
    const RleCase cases[] = {
        {"ED ED 00 v outputs nothing", {0xED, 0xED, 0x00, 0x44, 0x01}, 1, {0x01}, 5, true},
        {"ED 00 outputs both", {0xED, 0x00}, 2, {0xED, 0x00}, 2, true},
        {"a run", {0xED, 0xED, 0x03, 0x7A}, 3, {0x7A, 0x7A, 0x7A}, 4, true},
        {"a run crossing the goal is cut", {0x01, 0xED, 0xED, 0x05, 0x09, 0x02}, 3, {0x01, 0x09, 0x09}, 5, true},
        {"a lone ED at the end stands alone", {0x01, 0xED}, 2, {0x01, 0xED}, 2, true},
        {"ED ED at the end without count", {0x01, 0xED, 0xED}, 3, {0x01, 0, 0}, 1, false},
        {"input ends before the goal", {0x01, 0x02}, 4, {0x01, 0x02, 0, 0}, 2, false},
        {"ED x then the goal: x consumed", {0xED, 0x05}, 1, {0xED}, 2, true},
    };
    for (const auto& c : cases) {
        // Zero-filled, so positions the decoder never writes read back as 0 in the expected
        // output.
        Vec out(c.goal);
        const RleDecoded r = rle_decode(c.in, out);
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_EQ(r.consumed, c.consumed) << c.what;
        EXPECT_EQ(r.reached_goal, c.reached) << c.what;
    }
}

TEST(Z80Rle, DecodesWhatTheUsualCoderWrites) {
    // A round trip through the fixture coder must use up the coded bytes exactly.
    const Vec memory = testing::sample_memory(7);
    const Vec coded = testing::rle_encode(memory);
    Vec out(memory.size());
    const RleDecoded r = rle_decode(coded, out);
    EXPECT_TRUE(r.reached_goal);
    EXPECT_EQ(r.consumed, coded.size());
    EXPECT_BYTES_EQ(memory, out);
}

// The frame the decoder must leave at SP-24, and the marker below it.
void expect_frame(const StoredSnapshot& s, const Registers& r, std::uint16_t sp_after) {
    // The frame view is taken at frame_address - 0x4000 because the image starts at address
    // 0x4000.
    ASSERT_EQ(s.frame_address, sp_after - 24);
    Bytes f = Bytes(s.image).subspan(s.frame_address - 0x4000, 24);
    EXPECT_EQ(le16(f, frame::IY), r.iy);
    EXPECT_EQ(le16(f, frame::IX), r.ix);
    EXPECT_EQ(le16(f, frame::HL_ALT), r.hl_);
    EXPECT_EQ(le16(f, frame::DE_ALT), r.de_);
    EXPECT_EQ(le16(f, frame::BC_ALT), r.bc_);
    EXPECT_EQ(le16(f, frame::HL), r.hl);
    EXPECT_EQ(le16(f, frame::DE), r.de);
    EXPECT_EQ(le16(f, frame::BC), r.bc);
    EXPECT_EQ(f[frame::F_ALT], r.f_);
    EXPECT_EQ(f[frame::A_ALT], r.a_);
    // The frame keeps only one interrupt byte, 0xFF when iff1 is set and 0x00 otherwise.
    EXPECT_EQ(f[frame::IFF], r.iff1 ? 0xFF : 0x00);
    EXPECT_EQ(f[frame::I], r.i);
    EXPECT_EQ(f[frame::F], r.f);
    EXPECT_EQ(f[frame::A], r.a);
    EXPECT_EQ(le16(f, frame::PC), r.pc);
    EXPECT_EQ(s.image[s.frame_address - 0x4002], 0x4C);
    EXPECT_EQ(s.image[s.frame_address - 0x4001], 0x3A);
}

// The image equals `memory` except the frame and the marker.
void expect_memory(const StoredSnapshot& s, Vec memory) {
    // Copies the 26 bytes from the marker through the end of the frame into the expectation, so
    // only the other memory is compared.
    for (std::size_t k = s.frame_address - 0x4002; k < s.frame_address - 0x4000 + 24u; ++k) memory[k] = s.image[k];
    EXPECT_BYTES_EQ(memory, s.image);
}

// All five layouts carry the same registers and memory and must decode to the same image and
// frame. The last layout also skips page 3.
TEST(Z80Decode, ReadsEveryVersion) {
    const Vec memory = testing::sample_memory(1);
    Registers r;
    r.iff1 = 0;
    struct Case {
        const char* what;
        Vec file;
    } cases[] = {
        {"version 1 compressed", testing::z80_v1(r, memory, true)},
        {"version 1 plain", testing::z80_v1(r, memory, false)},
        {"version 2", testing::z80_v23(2, r, memory)},
        {"version 3", testing::z80_v23(3, r, memory)},
        {"version 2, pages 4, 5, 8 and a skipped page 3", testing::z80_v23(2, r, memory, {4, 3, 5, 8})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = decode_z80(c.file);
        ASSERT_TRUE(s.ok()) << s.error().describe();
        expect_frame(*s, r, r.sp);
        expect_memory(*s, memory);
    }
}

// A PC of 0x8000 has a zero low byte, but the whole 16-bit PC is nonzero, so the file must still
// be read as version 1.
TEST(Z80Decode, VersionOneWithPcLowByteZeroIsVersionOne) {
    Registers r;
    r.pc = 0x8000;
    const Vec memory = testing::sample_memory(2);
    auto s = decode_z80(testing::z80_v1(r, memory, true));
    ASSERT_TRUE(s.ok());
    expect_frame(*s, r, r.sp);
}

// A page block: a little-endian length, the page number, then the data.
Vec block(std::uint16_t length, std::uint8_t page, Vec data) {
    Vec b(3 + data.size());
    put_le16(b, 0, length);
    b[2] = page;
    std::copy(data.begin(), data.end(), b.begin() + 3);
    return b;
}

// A version 2 header with no pages of its own; the given blocks follow it.
Vec v2_with(std::initializer_list<Vec> blocks) {
    Registers r;
    Vec f = testing::z80_v23(2, r, Vec(49152), {});
    for (const auto& b : blocks) f.insert(f.end(), b.begin(), b.end());
    return f;
}

TEST(Z80Decode, BlockEdges) {
    // Four runs of 255 bytes give 1020 bytes, far short of a 16384-byte page.
    const Vec run16k = {0xED, 0xED, 0xFF, 0x01, 0xED, 0xED, 0xFF, 0x01, 0xED, 0xED, 0xFF, 0x01,
                        0xED, 0xED, 0xFF, 0x01};  // 1020 bytes; not a page
    Vec page_of_twos;
    for (int k = 0; k < 64; ++k) page_of_twos.insert(page_of_twos.end(), {0xED, 0xED, 0xFF, 0x02});
    page_of_twos.insert(page_of_twos.end(), {0xED, 0xED, 64, 0x02});  // 64*255 + 64 = 16384
    Vec plain(16384, 0x33);
    Vec plain_ending_ed = plain;
    plain_ending_ed.back() = 0xED;
    Vec coded_ending_ed = page_of_twos;
    // The last run is lowered to 63, and the lone ED adds one more byte: 64*255 + 63 + 1 = 16384.
    coded_ending_ed[coded_ending_ed.size() - 2] = 63;
    coded_ending_ed.push_back(0xED);  // a lone ED ends the page

    // One byte beyond a complete page makes the block too long.
    Vec late = page_of_twos;
    late.push_back(0x00);
    struct Case {
        const char* what;
        Vec file;
        bool ok;
    } cases[] = {
        {"exact page", v2_with({block(static_cast<std::uint16_t>(page_of_twos.size()), 8, page_of_twos)}), true},
        {"block ends early", v2_with({block(static_cast<std::uint16_t>(run16k.size()), 8, run16k)}), false},
        {"block ends late", v2_with({block(static_cast<std::uint16_t>(late.size()), 8, late)}), false},
        {"length 0xFFFF: 16384 plain bytes", v2_with({block(0xFFFF, 5, plain)}), true},
        {"length 0xFFFF, last byte ED", v2_with({block(0xFFFF, 5, plain_ending_ed)}), true},
        {"page ends in a lone ED", v2_with({block(static_cast<std::uint16_t>(coded_ending_ed.size()), 4,
                                                  coded_ending_ed)}),
         true},
        {"block past the end of the file", v2_with({block(5000, 8, page_of_twos)}), false},
        {"block head cut short", v2_with({Vec{0x10, 0x00}}), false},
    };
    // Length 0xFFFF takes 16384 bytes as they stand, so a final ED is data and not a code. A
    // 5000-byte length runs past the 260 bytes that follow it, and a 2-byte block head is cut
    // short.
    for (const auto& c : cases) {
        auto s = decode_z80(c.file);
        EXPECT_EQ(s.ok(), c.ok) << c.what;
        if (!s.ok()) {
            // Every malformed block gives the same text and caption.
            EXPECT_EQ(s.error().text, "Incorrect Z80 file!") << c.what;
            EXPECT_EQ(s.error().caption, "File format error") << c.what;
        }
    }
    auto s = decode_z80(v2_with({block(static_cast<std::uint16_t>(coded_ending_ed.size()), 4, coded_ending_ed)}));
    ASSERT_TRUE(s.ok());
    // Page 4 decoded from coded_ending_ed ends at address 0xBFFF with the lone ED, after a 0x02
    // from the last run.
    EXPECT_EQ(s->image[0x7FFF], 0xED);
    EXPECT_EQ(s->image[0x7FFE], 0x02);
}

TEST(Z80Decode, UnknownAdditionalHeaderLength) {
    Registers r;
    // Offset 30 holds the additional header length. None of 56, 0 or 22 is accepted, and each
    // gives the "Error" caption rather than a format error.
    for (std::uint8_t length : {std::uint8_t{56}, std::uint8_t{0}, std::uint8_t{22}}) {
        Vec f = testing::z80_v23(3, r, Vec(49152));
        f[30] = length;
        auto s = decode_z80(f);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error().text, "Incorrect/unknown Z80 file!");
        EXPECT_EQ(s.error().caption, "Error");
    }
    // 29 bytes is too short for a header and counts as a format error.
    EXPECT_EQ(decode_z80(Vec(29)).error().caption, "File format error");
}

TEST(Z80Decode, TakesTheMemoryEachMachineShows) {
    // Bank b of a 128K machine filled with b + 1; 48K files by page.
    std::vector<Vec> banks;
    // Bank b holds b + 1, so a fill value read back names the bank that was mapped there.
    for (std::uint8_t b = 0; b < 8; ++b) banks.emplace_back(0x4000, static_cast<std::uint8_t>(b + 1));
    Registers r;
    r.sp = 0x7F00;  // the frame lands in bank 5, away from the slots compared
    struct Case {
        const char* machine;
        Vec file;
        std::array<std::uint8_t, 3> fill;  // at 0x4000 (below the frame), 0x8000, 0xC000; 0: refused
    } cases[] = {
        {"128K, bank 3 paged", testing::z80_128k(r, banks, 0x03), {6, 3, 4}},
        {"128K, bank 2 paged twice", testing::z80_128k(r, banks, 0x12), {6, 3, 3}},
        {"+2A, bank 5 paged twice", testing::z80_128k(r, banks, 0x05, 13), {6, 3, 6}},
        {"48K + M.G.T. of version 3 reads pages 8, 4, 5", testing::z80_128k(r, banks, 0x03, 3), {6, 2, 3}},
        {"Scorpion 256K", testing::z80_128k(r, banks, 0x03, 10), {0, 0, 0}},
        {"unknown mode", testing::z80_128k(r, banks, 0x03, 77), {0, 0, 0}},
    };
    // Page 8 is bank 5 (6), page 4 is bank 1 (2) and page 5 is bank 2 (3), which gives {6, 2, 3}
    // for the M.G.T. case. Paging 0x12 selects bank 2 by its low bits, so 0xC000 repeats 0x8000.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        auto s = decode_z80(c.file);
        if (c.fill[0] == 0) {
            ASSERT_FALSE(s.ok());
            EXPECT_EQ(s.error().caption, "Unknown machine");
            continue;
        }
        ASSERT_TRUE(s.ok()) << s.error().describe();
        // Image index 0 is address 0x4000, 0x4000 is 0x8000 and 0xBFFF is 0xFFFF.
        EXPECT_EQ(s->image[0x0000], c.fill[0]);
        EXPECT_EQ(s->image[0x4000], c.fill[1]);
        EXPECT_EQ(s->image[0xBFFF], c.fill[2]);
    }
    // A version 2 file numbers the 128K machine 3.
    Vec v2 = testing::z80_128k(r, banks, 0x01, 3);
    // Shrinks the additional header from 54 to 23 bytes by dropping the 31 bytes between offsets
    // 55 and 86, which makes this a version 2 file.
    v2[30] = 23;
    v2.erase(v2.begin() + 55, v2.begin() + 86);
    auto s = decode_z80(v2);
    ASSERT_TRUE(s.ok()) << s.error().describe();
    // 0x8000 shows bank 2 (3) and 0xC000 bank 1 (2), matching paging 0x01.
    EXPECT_EQ(s->image[0x4000], 3);
    EXPECT_EQ(s->image[0x8000], 2);
    // A version 3 header of 55 bytes (as 128K writers make them) has its
    // blocks one byte later; a +3 in its all-RAM paging cannot be told.
    Vec v55 = testing::z80_128k(r, banks, 0x03, 7);
    v55[30] = 55;
    // The inserted byte at 86 is the 55th header byte. With 0x04, 0xC000 shows bank 3 (4); with
    // 0x01 the file is refused.
    v55.insert(v55.begin() + 86, 0x04);
    auto plus3 = decode_z80(v55);
    ASSERT_TRUE(plus3.ok()) << plus3.error().describe();
    EXPECT_EQ(plus3->image[0x8000], 4);
    v55[86] = 0x01;
    EXPECT_EQ(decode_z80(v55).error().caption, "Unknown machine");
    // A 128K file may be larger than any 48K one.
    EXPECT_EQ(z80_size_limit(testing::z80_128k(r, banks, 0x03)), Z80_128K_MAX_SIZE);
    EXPECT_EQ(z80_size_limit(testing::z80_v23(3, r, Vec(49152))), Z80_MAX_SIZE);
}

TEST(SnapshotStack, LimitsOfBothFormats) {
    const Vec memory(49152, 0x5A);
    struct Case {
        bool sna;
        std::uint16_t sp;  // as stored in the file
        bool ok;
    } cases[] = {
        {false, 0x401A, true}, {false, 0x4019, false}, {false, 0x0000, false}, {false, 0xFFFF, true},
        {true, 0x4018, true},  {true, 0x4017, false},  {true, 0x0000, false},  {true, 0xFFFF, false},
        {true, 0xFFFE, true},
    };
    for (const auto& c : cases) {
        Registers r;
        Vec file;
        if (c.sna) {
            file = testing::sna_file(r, memory);
            // Offset 23 of the .sna header holds SP.
            put_le16(file, 23, c.sp);
        } else {
            r.sp = c.sp;
            file = testing::z80_v1(r, memory, false);
        }
        auto s = c.sna ? decode_sna(file) : decode_z80(file);
        EXPECT_EQ(s.ok(), c.ok) << (c.sna ? "sna " : "z80 ") << c.sp;
        if (s.ok()) {
            // For .sna the frame starts at SP - 22, which is (SP + 2) - 24 once the PC is popped.
            EXPECT_EQ(s->frame_address, c.sna ? c.sp - 22 : c.sp - 24);
        } else {
            EXPECT_EQ(s.error().text, c.sna ? "Incorrect SNA file!" : "Incorrect Z80 file!");
            EXPECT_EQ(s.error().caption, "Stack in ROM...");
        }
    }
    auto lowest = decode_z80(testing::z80_v1(Registers{.sp = 0x401A}, memory, false));
    ASSERT_TRUE(lowest.ok());
    // At the lowest .z80 SP the marker lands on the first two image bytes.
    EXPECT_EQ(lowest->image[0], 0x4C);
    EXPECT_EQ(lowest->image[1], 0x3A);
    // 49178 bytes is one short of a 27-byte header plus 49152 bytes of memory.
    EXPECT_EQ(decode_sna(Vec(49178)).error().caption, "File format error");
}

TEST(SnaDecode, TakesThePcFromTheStack) {
    Registers r;
    const Vec memory = testing::sample_memory(3);
    auto s = decode_sna(testing::sna_file(r, memory));
    ASSERT_TRUE(s.ok());
    // The .sna SP is r.sp - 2 (the PC pushed); the frame ends where the PC stood.
    expect_frame(*s, r, r.sp);
    expect_memory(*s, memory);
}

TEST(Z80Header, BuiltBackFromTheFrame) {
    struct Case {
        std::uint8_t iff;
        std::uint8_t i;
        std::uint8_t iff1, iff2, im;
    } cases[] = {
        {0x00, 0x3F, 0x00, 0x00, 1},
        {0xFF, 0x3F, 0xFF, 0xFF, 1},
        {0xFF, 0x80, 0xFF, 0xFF, 2},
        {0x04, 0x00, 0xFF, 0x04, 2},
    };
    for (const auto& c : cases) {
        Registers r;
        r.i = c.i;
        r.iff1 = c.iff;
        auto s = decode_z80(testing::z80_v1(r, Vec(49152), false));
        ASSERT_TRUE(s.ok());
        // Overwrites the frame's interrupt byte, so the rebuilt header must derive iff1, iff2 and
        // im from it and from I.
        s->image[s->frame_address - 0x4000 + frame::IFF] = c.iff;
        const auto h = z80_v1_header(s->image, s->frame_address);
        EXPECT_EQ(h[27], c.iff1);
        EXPECT_EQ(h[28], c.iff2);
        EXPECT_EQ(h[29], c.im);
        EXPECT_EQ(h[11], 0x37);
        EXPECT_EQ(h[12], 0x0E);
        EXPECT_EQ(le16(h, 8), r.sp);
        EXPECT_EQ(le16(h, 6), r.pc);
    }
    // A frame at 0xFFE8 ends exactly at 0xFFFF. One at 0xFFE9 would pass it, and 0x3FFF lies below
    // the image.
    EXPECT_TRUE(frame_inside_image(0x4000));
    EXPECT_TRUE(frame_inside_image(0xFFE8));
    EXPECT_FALSE(frame_inside_image(0xFFE9));
    EXPECT_FALSE(frame_inside_image(0x3FFF));
}

}  // namespace
}  // namespace retrodisk::zx
