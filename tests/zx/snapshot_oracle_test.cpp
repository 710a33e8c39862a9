// Snapshots judged by libspectrum: files that snapconv writes, and files
// that we write, read by both sides and compared.
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "support/zx_fixtures.h"
#include "zx/snapshot.h"

namespace retrodisk::zx {
namespace {

using Vec = std::vector<std::uint8_t>;
using testing::Registers;

// Our stored snapshot against what libspectrum read: every register in the
// frame, and memory but the 26 bytes below SP where the frame and marker go.
void expect_same(const StoredSnapshot& s, const testing::OracleSnapshot& o) {
    // The oracle's dump covers 0x4000..0xFFFF, which is exactly 49152 bytes.
    ASSERT_EQ(o.memory.size(), 49152u);
    const unsigned sp = o.regs.at("sp");
    // The 24-byte register frame must end right at SP. For example, an SP of 0xFF00 puts the frame
    // at 0xFEE8.
    ASSERT_EQ(s.frame_address, sp - 24);
    // The image starts at address 0x4000, so an address becomes an offset by subtracting 0x4000.
    Bytes f = Bytes(s.image).subspan(s.frame_address - 0x4000, 24);
    EXPECT_EQ(u8(f, frame::A), o.regs.at("a"));
    EXPECT_EQ(u8(f, frame::F), o.regs.at("f"));
    EXPECT_EQ(le16(f, frame::BC), o.regs.at("bc"));
    EXPECT_EQ(le16(f, frame::DE), o.regs.at("de"));
    EXPECT_EQ(le16(f, frame::HL), o.regs.at("hl"));
    EXPECT_EQ(u8(f, frame::A_ALT), o.regs.at("a_"));
    EXPECT_EQ(u8(f, frame::F_ALT), o.regs.at("f_"));
    EXPECT_EQ(le16(f, frame::BC_ALT), o.regs.at("bc_"));
    EXPECT_EQ(le16(f, frame::DE_ALT), o.regs.at("de_"));
    EXPECT_EQ(le16(f, frame::HL_ALT), o.regs.at("hl_"));
    EXPECT_EQ(le16(f, frame::IX), o.regs.at("ix"));
    EXPECT_EQ(le16(f, frame::IY), o.regs.at("iy"));
    EXPECT_EQ(u8(f, frame::I), o.regs.at("i"));
    EXPECT_EQ(le16(f, frame::PC), o.regs.at("pc"));
    // Our frame stores interrupts as a single byte: 0xFF when libspectrum reports iff1 set, 0x00
    // otherwise.
    EXPECT_EQ(u8(f, frame::IFF), o.regs.at("iff1") ? 0xFF : 0x00);
    Vec expected = o.memory;
    // Our bytes are copied over libspectrum's for that range, so only that range may differ. For
    // example, an SP of 0x8000 covers addresses 0x7FE6..0x7FFF, which are offsets 0x3FE6..0x3FFF.
    for (unsigned a = sp - 26; a < sp; ++a) expected[a - 0x4000] = s.image[a - 0x4000];
    EXPECT_BYTES_EQ(expected, s.image);
}

// Every test is skipped unless both the snapdump oracle and snapconv are available. Each test gets
// a new fixture, and so its own temporary directory.
class SnapshotOracle : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testing::have_snapdump() || !testing::have_tool("snapconv"))
            GTEST_SKIP() << "libspectrum or snapconv missing";
    }
    testing::TempDir dir;
};

TEST_F(SnapshotOracle, ReadsWhatSnapconvWrites) {
    // snapconv writes version 3; with -n every page is a plain 0xFFFF block.
    for (const char* option : {"", "-n"}) {
        SCOPED_TRACE(option);
        Registers r;
        r.iff1 = r.iff2 = 0;
        r.i = 0x80;
        const std::string sna = dir.file("in.sna"), z80 = dir.file("out.z80");
        testing::write_file(sna, testing::sna_file(r, testing::sample_memory(11)));
        // snapconv's output is discarded; only its exit status is checked.
        ASSERT_EQ(testing::run("snapconv " + std::string(option) + " '" + sna + "' '" + z80 + "' >/dev/null 2>&1"), 0);
        const Vec file = testing::read_file(z80);
        EXPECT_EQ(file[30], 54) << "snapconv wrote version 3";
        auto s = decode_z80(file);
        ASSERT_TRUE(s.ok()) << s.error().describe();
        // The same file is decoded by our code and by libspectrum, and the two readings must
        // agree.
        expect_same(*s, testing::snapdump(z80));
    }
}

TEST_F(SnapshotOracle, ReadsVersionOneAndTwoAsLibspectrumDoes) {
    const Vec memory = testing::sample_memory(12);
    Registers r;
    r.r = 0xC5;
    const std::pair<const char*, Vec> files[] = {
        {"v1c.z80", testing::z80_v1(r, memory, true)},
        {"v1.z80", testing::z80_v1(r, memory, false)},
        {"v2.z80", testing::z80_v23(2, r, memory)},
        {"v3.z80", testing::z80_v23(3, r, memory, {5, 4, 8})},
    };
    // Each variant is written to disk only so that snapdump can read it; our decoder reads the
    // bytes in memory.
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        testing::write_file(dir.file(name), bytes);
        auto s = decode_z80(bytes);
        ASSERT_TRUE(s.ok()) << s.error().describe();
        expect_same(*s, testing::snapdump(dir.file(name)));
    }
}

// Eight different 128K banks, so that a bank in the wrong place shows.
std::vector<Vec> banks_128k() {
    // Each bank is the first 16K of a different sample, seeded 20..27, so no two banks share
    // content.
    std::vector<Vec> banks;
    for (unsigned b = 0; b < 8; ++b) {
        const Vec m = testing::sample_memory(20 + b);
        banks.emplace_back(m.begin(), m.begin() + 0x4000);
    }
    return banks;
}

TEST_F(SnapshotOracle, A128KSnapshotGivesTheMemoryTheMachineSaw) {
    // Ours, and what snapconv makes of a 128K .sna; bank 3 and bank 7 paged at 0xC000.
    const auto banks = banks_128k();
    Registers r;
    // Only the low three bits of the port pick the bank at 0xC000: 0x03 gives bank 3, and 0x17 & 7
    // gives bank 7.
    for (std::uint8_t port : {std::uint8_t{0x03}, std::uint8_t{0x17}}) {
        SCOPED_TRACE(int{port});
        const std::string ours = dir.file("ours.z80"), sna = dir.file("in.sna"), theirs = dir.file("theirs.z80");
        testing::write_file(ours, testing::z80_128k(r, banks, port));
        testing::write_file(sna, testing::sna_128k(r, banks, port));
        ASSERT_EQ(testing::run("snapconv '" + sna + "' '" + theirs + "' >/dev/null 2>&1"), 0);
        for (const std::string& path : {ours, theirs}) {
            SCOPED_TRACE(path);
            const auto o = testing::snapdump(path);
            ASSERT_EQ(o.regs.at("paged"), 1u);
            // For port 0x17 this expects bank_c000 to be 7, which shows that snapdump masked the
            // port the same way.
            ASSERT_EQ(o.regs.at("bank_c000"), port & 7u);
            auto s = decode_z80(testing::read_file(path));
            ASSERT_TRUE(s.ok()) << s.error().describe();
            expect_same(*s, o);
            // The version 1 file exported from it shows the same 48K to libspectrum.
            const auto header = z80_v1_header(s->image, s->frame_address);
            Vec out(header.begin(), header.end());
            out.insert(out.end(), s->image.begin(), s->image.end());
            testing::write_file(dir.file("export.z80"), out);
            EXPECT_BYTES_EQ(s->image, testing::snapdump(dir.file("export.z80")).memory);
        }
    }
}

// Both a .z80 and a .sna input go through our decoder and then out as a version 1 file.
// libspectrum must read back the memory and the registers that were set in `r`.
TEST_F(SnapshotOracle, ExportedHeaderReadsBackInLibspectrum) {
    const Vec memory = testing::sample_memory(13);
    Registers r;
    r.i = 0x3F;
    struct Case {
        const char* name;
        Vec file;
        bool sna;
    } cases[] = {
        {"game.z80", testing::z80_v23(3, r, memory), false},
        {"game.sna", testing::sna_file(r, memory), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = c.sna ? decode_sna(c.file) : decode_z80(c.file);
        ASSERT_TRUE(s.ok());
        const auto header = z80_v1_header(s->image, s->frame_address);
        // The exported file is the header followed by the raw 48K image, in that order.
        Vec out(header.begin(), header.end());
        out.insert(out.end(), s->image.begin(), s->image.end());
        const std::string path = dir.file("export.z80");
        testing::write_file(path, out);
        const auto o = testing::snapdump(path);
        ASSERT_EQ(o.memory.size(), 49152u);
        EXPECT_BYTES_EQ(s->image, o.memory);
        EXPECT_EQ(o.regs.at("a"), r.a);
        EXPECT_EQ(o.regs.at("f"), r.f);
        EXPECT_EQ(o.regs.at("bc"), r.bc);
        EXPECT_EQ(o.regs.at("de"), r.de);
        EXPECT_EQ(o.regs.at("hl"), r.hl);
        EXPECT_EQ(o.regs.at("a_"), r.a_);
        EXPECT_EQ(o.regs.at("f_"), r.f_);
        EXPECT_EQ(o.regs.at("bc_"), r.bc_);
        EXPECT_EQ(o.regs.at("de_"), r.de_);
        EXPECT_EQ(o.regs.at("hl_"), r.hl_);
        EXPECT_EQ(o.regs.at("ix"), r.ix);
        EXPECT_EQ(o.regs.at("iy"), r.iy);
        EXPECT_EQ(o.regs.at("i"), r.i);
        EXPECT_EQ(o.regs.at("pc"), r.pc);
        // After a .sna the PC has been taken off the stack: SP is the .sna SP + 2.
        EXPECT_EQ(o.regs.at("sp"), r.sp);
        EXPECT_EQ(o.regs.at("r"), 0x37u);
        EXPECT_EQ(o.regs.at("im"), 1u);
    }
}

}  // namespace
}  // namespace retrodisk::zx
