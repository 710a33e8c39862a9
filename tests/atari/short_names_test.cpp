// Short names from PC names and typed folder names, through the code page
// of each disk kind, and back to PC names.
#include "atari/short_names.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "atari/pc_names.h"
#include "support/atari_disks.h"

namespace retrodisk {
namespace {

using testing::name11;

// Gives the 11 stored bytes, or the refusal's text after "refused: ", so a refused case fails its
// comparison with a readable message instead of a dereferenced error.
std::string made(std::string_view pc, CodePage page = CodePage::AtariSt) {
    auto name = short_name_of_pc_name(pc, page);
    return name ? stored_name(*name) : "refused: " + name.error().text;
}

// Letters a-z are upper-cased, a space becomes '_', the base is cut to eight bytes and the
// extension to three. For example, "verylongname.c" gives "VERYLONG" then "C" padded to eleven,
// and "archive.tar.gz" keeps only "tar".
TEST(ShortNameOfPcName, MapsAndCuts) {
    const std::pair<const char*, const char*> cases[] = {
        {"MyGame.prog", "MYGAME  PRO"},
        {"read me.txt", "READ_ME TXT"},
        {"verylongname.c", "VERYLONGC  "},
        {"noextensionatall", "NOEXTENS   "},
        {"9 lives.prg", "9_LIVES PRG"},
        {"x`{}~", "X`{}~      "},  // only a-z change case
        {"archive.tar.gz", "ARCHIVE TAR"},
    };
    for (auto [pc, name] : cases) EXPECT_EQ(made(pc), name) << pc;
}

// Names above ASCII, one byte each through the disk's code page, and back
// under the same name (a-z upper-cased, as every name is).
TEST(ShortNameOfPcName, RoundTripsThroughEitherCodePage) {
    struct Case {
        CodePage page;
        const char* pc;
        const char* stored;  // the 11 bytes
        const char* back;    // the PC name made from them
    };
    // The literal "\x9a" "BERSICH..." is split so that the hex escape does not swallow the B after
    // it. The é lands on byte 0x82 under both pages, and "Übersicht" is cut to eight as
    // "ÜBERSICH".
    const Case cases[] = {
        {CodePage::AtariSt, "caf\u00e9.txt", "CAF\x82    TXT", "CAF\u00e9.TXT"},
        {CodePage::Dos850, "caf\u00e9.txt", "CAF\x82    TXT", "CAF\u00e9.TXT"},
        {CodePage::AtariSt, "\u00dcbersicht.doc", "\x9a" "BERSICHDOC", "\u00dcBERSICH.DOC"},
        {CodePage::AtariSt, "\u03b1\u03b2\u0393.\u05d0", "\xe0\xe1\xe2     \xc2  ", "\u03b1\u03b2\u0393.\u05d0"},
        {CodePage::Dos850, "\u00d8re\u00b1.\u00bd", "\x9dRE\xf1    \xab  ", "\u00d8RE\u00b1.\u00bd"},
        // A first byte 0xE5 is stored as 0x05 and read back as 0xE5.
        {CodePage::AtariSt, "\u03c3.txt", "\x05       TXT", "\u03c3.TXT"},
        {CodePage::Dos850, "\u00d5.txt", "\x05       TXT", "\u00d5.TXT"},
    };
    for (const Case& c : cases) {
        auto name = short_name_of_pc_name(c.pc, c.page);
        // ASSERT stops the test at the first refusal, because the lines after it read the name.
        ASSERT_TRUE(name.ok()) << c.pc << ": " << name.error().describe();
        EXPECT_EQ(stored_name(*name), c.stored) << c.pc;
        // Reading back must give the same text with a-z upper-cased, and a stored first byte 0x05
        // must turn back into the page's character for 0xE5.
        EXPECT_EQ(pc_name(*name, c.page), c.back) << c.pc;
    }
}

TEST(ShortNameOfPcName, RefusesWhatCannotStandInAShortNameAndSaysWhy) {
    struct Case {
        CodePage page;
        const char* pc;
        const char* reason;
    };
    // Each reason repeats the PC name and names the offending character. σ and א are accepted by
    // the Atari ST page above but refused under 850, and a lone 0xFF byte is refused as not UTF-8.
    const Case cases[] = {
        {CodePage::AtariSt, "\u5927.txt", "\u5927.txt: \"\u5927\" is not in the Atari ST character set."},
        {CodePage::Dos850, "\u03c3.txt", "\u03c3.txt: \"\u03c3\" is not in code page 850."},
        {CodePage::Dos850, "\u05d0.txt", "\u05d0.txt: \"\u05d0\" is not in code page 850."},
        {CodePage::AtariSt, "a|b.txt", "a|b.txt: \"|\" cannot stand in a short name."},
        {CodePage::AtariSt, "a+b.txt", "a+b.txt: \"+\" cannot stand in a short name."},
        {CodePage::AtariSt, "x[1].st", "x[1].st: \"[\" cannot stand in a short name."},
        {CodePage::AtariSt, "a\x01.txt", "a\x01.txt: the control character 0x01 cannot stand in a short name."},
        {CodePage::AtariSt, "a.b.c", "a.b.c: \".\" cannot stand in a short name."},
        {CodePage::AtariSt, ".profile", ".profile: a short name cannot begin with a space or a dot."},
        {CodePage::AtariSt, "\xff.txt", "\xff.txt: the name is not UTF-8 text."},
    };
    for (const Case& c : cases) {
        auto name = short_name_of_pc_name(c.pc, c.page);
        ASSERT_FALSE(name.ok()) << c.pc;
        // Every refusal carries the same caption; only the text differs.
        EXPECT_EQ(name.error().caption, "Invalid filename!") << c.pc;
        EXPECT_EQ(name.error().text, c.reason) << c.pc;
    }
}

// Typed text keeps a space as a space ("MY DIR"), where a PC name turns it into '_'. σ still takes
// the 0x05 first byte.
TEST(ShortNameOfTypedText, TakesTheTextAsTypedAndRefusesTheFolderEntries) {
    const std::pair<const char*, const char*> made_cases[] = {
        {"GAMES.OLD", "GAMES   OLD"}, {"MY DIR", "MY DIR     "}, {"\u03c3", "\x05          "}};
    for (auto [text, stored] : made_cases) {
        auto name = short_name_of_typed_text(text, CodePage::AtariSt);
        ASSERT_TRUE(name.ok()) << text << ": " << name.error().describe();
        EXPECT_EQ(stored_name(*name), stored) << text;
    }
    // The folder's own entries get their own reason rather than the dot rule.
    const std::pair<const char*, const char*> refused[] = {
        {".", ".: \".\" and \"..\" are a folder's own entries."},
        {"..", "..: \".\" and \"..\" are a folder's own entries."},
        {" LEAD", " LEAD: a short name cannot begin with a space or a dot."},
        {"A*B", "A*B: \"*\" cannot stand in a short name."},
    };
    for (auto [text, reason] : refused) {
        auto name = short_name_of_typed_text(text, CodePage::AtariSt);
        ASSERT_FALSE(name.ok()) << text;
        EXPECT_EQ(name.error().text, reason);
    }
    // What was refused before stays refused with the words it had.
    auto long_name = short_name_of_typed_text("VERYLONGNAME", CodePage::AtariSt);
    ASSERT_FALSE(long_name.ok());
    // A long typed name without a dot is refused under this caption, while a PC name such as
    // "noextensionatall" is cut to eight.
    EXPECT_EQ(long_name.error().caption, "Must have dot before ext.");
}

TEST(ShortNames, ReadBackWithTheirFirstByte0x05As0xE5) {
    const ShortName stored = name11("\x05" "BC     TXT");
    // The leading 0x05 reads back as the page's character for 0xE5: σ on the Atari ST, Õ under
    // 850.
    EXPECT_EQ(dotted_name(stored, CodePage::AtariSt), "\u03c3BC.TXT");
    EXPECT_EQ(dotted_name(stored, CodePage::Dos850), "\u00d5BC.TXT");
    DirEntry e;
    e.name = stored;
    e.size = 3;
    // The listing line pads the base to eight columns before the dotted extension, then gives the
    // size.
    EXPECT_EQ(entry_line(e, CodePage::AtariSt), "\u03c3BC     .TXT  3");
    // shown_name keeps the eleven-column layout with no dot.
    EXPECT_EQ(shown_name(stored, CodePage::Dos850), "\u00d5BC     TXT");
}

TEST(CodePages, EveryByteStandsForOneCharacterAndBack) {
    for (CodePage page : {CodePage::AtariSt, CodePage::Dos850})
        for (int b = 0; b < 256; ++b) {
            // Each of the 256 bytes must reach a character and come back as itself, so no two
            // bytes share a character; the round trips above rely on this.
            const auto back = byte_of(page, unicode_of(page, static_cast<std::uint8_t>(b)));
            ASSERT_TRUE(back.has_value()) << b;
            EXPECT_EQ(*back, b);
        }
}

// Code page 850 as the system's converter has it.
TEST(CodePages, Cp850AgreesWithIconv) {
    std::string command = "printf '";
    std::string bytes;
    // Only bytes 0x80 to 0xFF are compared. Each is passed to printf as a three-digit octal
    // escape, and "\377" with its terminator fits the eight-byte buffer.
    for (int b = 0x80; b < 0x100; ++b) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "\\%03o", b);
        command += octal;
        bytes += static_cast<char>(b);
    }
    command += "' | iconv -f CP850 -t UTF-8 2>/dev/null";
    std::FILE* out = popen(command.c_str(), "r");
    if (!out) GTEST_SKIP() << "no shell";
    std::string text;
    char piece[256];
    for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, out)) > 0;) text.append(piece, n);
    // iconv's errors are discarded, so a missing iconv or CP850 shows up as a failed status or
    // empty output and skips the test rather than failing it.
    if (pclose(out) != 0 || text.empty()) GTEST_SKIP() << "iconv or its CP850 missing";
    EXPECT_EQ(utf8_of_bytes(CodePage::Dos850, bytes), text);
}

TEST(CodePages, ByDiskKind) {
    // GEMDOS and unrecognised disks read through the Atari ST page, and DOS-partitioned and lone
    // FAT16 disks through 850.
    EXPECT_EQ(code_page_of(CONTENT_GEMDOS), CodePage::AtariSt);
    EXPECT_EQ(code_page_of(CONTENT_UNKNOWN), CodePage::AtariSt);
    EXPECT_EQ(code_page_of(CONTENT_DOS_MBR), CodePage::Dos850);
    EXPECT_EQ(code_page_of(CONTENT_FAT16), CodePage::Dos850);
}

}  // namespace
}  // namespace retrodisk
