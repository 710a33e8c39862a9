/*
 * Checks tape blocks and file names. append_tape_block writes the TAP form, with a length, a flag,
 * a body and an XOR checksum. read_tape_item walks such blocks from a position it advances,
 * pairing a header with its data and reporting faults as text and caption. The name functions turn
 * 15-character catalogue names into PC file names with device names and bad characters defused,
 * derive and prefix names for import, and choose a Vardel from a name's first character.
 */
#include <gtest/gtest.h>

#include "support/fixtures.h"
#include "zx/tape.h"
#include "zx/zx_names.h"

namespace retrodisk::zx {
namespace {

using Vec = std::vector<std::uint8_t>;

// Pads with spaces to a full catalogue name, and keeps at most 15 characters.
CatName cat(std::string_view text) {
    CatName n;
    n.fill(' ');
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), 15), n.begin());
    return n;
}

// The length counts the flag and the checksum. The checksum is the XOR of flag and body: 0xFF
// alone, and 0xFF^1^2^4 = 0xF8.
TEST(TapeBlock, LengthFlagBodyChecksum) {
    Vec out;
    append_tape_block(out, TAPE_FLAG_DATA, Vec{});
    EXPECT_EQ(out, (Vec{0x02, 0x00, 0xFF, 0xFF}));
    out.clear();
    append_tape_block(out, TAPE_FLAG_DATA, Vec{0x01, 0x02, 0x04});
    EXPECT_EQ(out, (Vec{0x05, 0x00, 0xFF, 0x01, 0x02, 0x04, 0xF8}));
}

// The entry has the type at 0, the name at 1..15 and the three words at 16, 18 and 20. The header
// keeps only the first 10 name characters and moves the words to 11, 13 and 15.
TEST(TapeBlock, HeaderFromCatEntry) {
    Vec entry(32, 0);
    entry[0] = 3;
    for (int i = 0; i < 15; ++i) entry[1 + i] = static_cast<std::uint8_t>('A' + i);
    put_le16(entry, 16, 6912), put_le16(entry, 18, 16384), put_le16(entry, 20, 32768);
    const auto h = tape_header_for(entry);
    EXPECT_EQ(h[0], 3);
    EXPECT_EQ(std::string(h.begin() + 1, h.begin() + 11), "ABCDEFGHIJ");
    EXPECT_EQ(le16(h, 11), 6912);
    EXPECT_EQ(le16(h, 13), 16384);
    EXPECT_EQ(le16(h, 15), 32768);
}

// A 17-byte header body with the length at 11 and 15 and 10 at 13, written with the header flag.
Vec header_block(std::uint8_t type, std::string_view name, std::uint16_t length) {
    Vec body(17, ' ');
    body[0] = type;
    std::copy(name.begin(), name.end(), body.begin() + 1);
    put_le16(body, 11, length), put_le16(body, 13, 10), put_le16(body, 15, length);
    Vec out;
    append_tape_block(out, TAPE_FLAG_HEADER, body);
    return out;
}

Vec data_block(std::size_t n, std::uint8_t flag = TAPE_FLAG_DATA) {
    Vec out;
    append_tape_block(out, flag, Vec(n, 0x42));
    return out;
}

Vec cat_of(std::initializer_list<Vec> parts) {
    Vec v;
    for (const auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

TEST(TapeRead, ItemsOfATape) {
    Vec short_block(21);
    // A 21-byte block of length 19 with the data flag: its 17-byte body matches no header, which
    // makes it ShortHeaderless.
    short_block[0] = 19, short_block[2] = 0xFF;
    const Vec tap = cat_of({header_block(0, "Manic", 100), data_block(100), data_block(6912), short_block});
    std::size_t pos = 0;
    auto a = read_tape_item(tap, pos);
    ASSERT_TRUE(a.ok());
    EXPECT_EQ(a->kind, TapeItem::Kind::Headed);
    EXPECT_EQ(a->body.size(), 100u);
    // The header block takes 2+1+17+1 = 21 bytes and its data block 2+1+100+1 = 104.
    EXPECT_EQ(pos, 21u + 104u);
    auto b = read_tape_item(tap, pos);
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(b->kind, TapeItem::Kind::Headerless);
    EXPECT_EQ(b->body.size(), 6912u);
    auto c = read_tape_item(tap, pos);
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(c->kind, TapeItem::Kind::ShortHeaderless);
    EXPECT_EQ(c->body.size(), 17u);
    EXPECT_EQ(pos, tap.size());
}

TEST(TapeRead, FaultsOfATape) {
    // A length of 0xC003 = 49155 is one above the largest accepted, 49152 bytes plus the flag and
    // the checksum.
    Vec huge = {0x03, 0xC0};  // 49155
    huge.resize(49157);
    struct Case {
        const char* what;
        Vec tap;
        const char* text;
        const char* caption;
    } cases[] = {
        {"length 0", {0x00, 0x00}, "Faulty TAP file", "Problem"},
        {"length 1", {0x01, 0x00, 0xFF}, "Faulty TAP file", "Problem"},
        {"one stray byte", {0x05}, "Faulty TAP file", "Problem"},
        {"above 49154", huge, "Invalid tape file!", "Save error"},
        {"block cut short", {0x10, 0x00, 0xFF, 0x01}, "Faulty TAP file", "Block cut short"},
        {"header without data", header_block(3, "x", 5), "Faulty TAP file", "Problem"},
        {"header longer than its data", cat_of({header_block(3, "x", 6), data_block(5)}),
         "Header length does not match its data!", "Invalid tape file!"},
        {"header above 49152", cat_of({header_block(3, "x", 49153), data_block(49152)}),
         "Header length does not match its data!", "Invalid tape file!"},
        {"data cut short", cat_of({header_block(3, "x", 5), Vec{0x07, 0x00, 0xFF, 0x01}}), "Faulty TAP file",
         "Block cut short"},
    };
    // Each fault is reported from the first read at position 0. The header declaring 6 bytes fails
    // against 5 bytes of data, as does one declaring 49153.
    for (const auto& c : cases) {
        std::size_t pos = 0;
        auto r = read_tape_item(c.tap, pos);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error().text, c.text) << c.what;
        EXPECT_EQ(r.error().caption, c.caption) << c.what;
    }
}

// Path separators, reserved characters and non-printable bytes become '_'. Trailing padding is
// dropped, though a blank name keeps one space. Device names such as con, COM1 or NUL with an
// extension get a leading '_', while CONSOLE and COM0 pass.
TEST(ZxNames, PcFileNames) {
    struct Case {
        std::string_view cat;
        const char* pc;
    } cases[] = {
        {"GAME", "GAME.tap"},
        {"MY GAME 2", "MY GAME 2.tap"},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO.tap"},
        {"               ", " .tap"},
        {"../../etc/x", ".._.._etc_x.tap"},
        {"a\\b:c*d?\"<>|", "a_b_c_d_____.tap"},
        {"con", "_con.tap"},
        {"COM1", "_COM1.tap"},
        {"NUL.x", "_NUL.x.tap"},
        {"CONSOLE", "CONSOLE.tap"},
        {"COM0", "COM0.tap"},
        {"\x01\x7f\x80\xff", "____.tap"},
    };
    for (const auto& c : cases) EXPECT_EQ(pc_file_name(cat(c.cat), ".tap"), c.pc) << c.cat;
}

TEST(ZxNames, ImportNames) {
    // Long stems are cut to 11 characters. The prefix and number come first and the result is cut
    // to 15, so "hl" + "1" + "a_very_long" leaves one pad space.
    EXPECT_EQ(name_text(derived_name("manic.z80")), "manic          ");
    EXPECT_EQ(name_text(derived_name("a_very_long_name.tap")), "a_very_long    ");
    EXPECT_EQ(name_text(derived_name("x.z")), "               ");
    EXPECT_EQ(name_text(derived_name("game.tap")), "game           ");
    EXPECT_EQ(name_text(prefixed_name("hl", 1, derived_name("a_very_long_name.tap"))), "hl1a_very_long ");
    EXPECT_EQ(name_text(prefixed_name("re", 255, derived_name("game.tap"))), "re255game      ");
    EXPECT_EQ(name_text(prefixed_name("", 7, derived_name("game.tap"))), "7game          ");

    struct Case {
        std::string_view in;
        int vardel;
        const char* out;
    } cases[] = {
        {"manic", 12, "manic          "},
        {"Manic", 12, "Manic          "},
        {"_test", 35, "9test          "},
        {"7up", 33, "7up            "},
        {"a\x01\x80\xff", 0, "a???           "},
        {"\xe9t\xe9", 35, "9t?            "},
    };
    // Letters map to 0..25 regardless of case and digits to 26..35, so '7' gives 33. A leading '_'
    // or a non-ASCII byte becomes '9' (35), and other non-ASCII bytes become '?'.
    for (const auto& c : cases) {
        CatName n = cat(c.in);
        EXPECT_EQ(place_name(n), c.vardel) << c.in;
        EXPECT_EQ(name_text(n), c.out) << c.in;
    }
}

}  // namespace
}  // namespace retrodisk::zx
