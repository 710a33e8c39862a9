/*
 * Checks how the first bytes of a drive or an image file are classified. Small builders write each
 * mark (the GemDos id, the DOS signature, the FAT16 media byte, Vardel letters, the PLUSIDEDOS
 * block) into a zero-filled buffer. Case tables then fix what recognise_drive and recognise_image
 * report for text, content kind, swapped flag, format to select and geometry, and which mark wins
 * when several hold. Images made by real tools are checked where those tools are installed, and
 * classify_sector0 is run in its two orders on the same sectors.
 */
#include "disk/recognition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/bytes.h"
#include "disk/hdf.h"
#include "support/fixtures.h"

namespace retrodisk {
namespace {

using Sector = std::vector<std::uint8_t>;

// Builders for the marks that the recognition looks at.
Sector blank(std::size_t n = 512) { return Sector(n, 0); }
// Copies the text without its terminating zero, so the following byte keeps its value.
void text_at(Sector& s, std::size_t off, const char* t) { std::memcpy(s.data() + off, t, std::strlen(t)); }
// Writes each character on every second byte, the layout of a sector read in the 8-bit form.
void even_text_at(Sector& s, std::size_t off, const char* t) {
    for (std::size_t i = 0; t[i]; ++i) s[off + 2 * i] = static_cast<std::uint8_t>(t[i]);
}
// The id goes at offset 455 of the sector that starts at d. For HDF images d is the data offset.
void atari(Sector& s, const char* id = "GEM", std::size_t d = 0) { text_at(s, d + 455, id); }
void atari_swapped(Sector& s, const char* id = "GEM", std::size_t d = 0) {
    // After swapping words, bytes 455..457 must read the id: 455 is odd, so
    // its partner is 454; 456 pairs with 457.
    s[d + 454] = static_cast<std::uint8_t>(id[0]);
    s[d + 457] = static_cast<std::uint8_t>(id[1]);
    s[d + 456] = static_cast<std::uint8_t>(id[2]);
}
// The 0x55 0xAA boot signature at bytes 510 and 511.
void dos(Sector& s, std::size_t d = 0) { s[d + 510] = 0x55, s[d + 511] = 0xAA; }
// 0xF8 at offset 21, where a FAT boot sector keeps its media descriptor byte.
void fat16(Sector& s, std::size_t d = 0) { s[d + 21] = 0xF8; }
// Three letters 12 bytes apart for the 16-bit form. vardel8 places them 6 apart.
void vardel16(Sector& s, std::size_t d = 0) { s[d] = 'A', s[d + 12] = 'B', s[d + 24] = 'C'; }
void vardel8(Sector& s, std::size_t d = 0) { s[d] = 'A', s[d + 6] = 'B', s[d + 12] = 'C'; }
// The 16-character signature, followed by geometry at bytes 32 to 35: cylinders little-endian
// 0x10, 0x02, giving 0x210, then 16 heads and 63 sectors, as the "plusidedos" case expects.
void plus16(Sector& s, std::size_t d = 0) {
    text_at(s, d, "PLUSIDEDOS      ");
    s[d + 32] = 0x10, s[d + 33] = 0x02, s[d + 34] = 16, s[d + 35] = 63;
}
// The same block on even bytes only, so every offset doubles. Bytes 64 and 66 give 0x120
// cylinders, 68 gives 8 heads and 70 gives 32 sectors.
void plus8(Sector& s) {
    even_text_at(s, 0, "PLUSIDEDOS      ");
    s[64] = 0x20, s[66] = 0x01, s[68] = 8, s[70] = 32;
}

// Empty optionals require recognise_drive to leave format and geometry unset.
struct DriveCase {
    const char* name;
    std::function<void(Sector&)> build;
    const char* text;
    ContentKind kind;
    bool swapped;
    std::optional<ImageFormat> format;
    std::optional<Geometry> geometry;
};

// The cases fix precedence. FAT16 beats every other mark, the DOS signature beats GemDos, and
// Vardel beats DOS. A PLUSIDEDOS geometry is kept while later tests still set the kind.
TEST(RecognitionDrive, EveryTestInItsOrder) {
    const DriveCase cases[] = {
        {"nothing", [](Sector&) {}, "", CONTENT_UNKNOWN, false, {}, {}},
        {"plusidedos", [](Sector& s) { plus16(s); }, "PLUSIDEDOS      ", CONTENT_UNKNOWN, false, {},
         Geometry{0x210, 16, 63}},
        {"plusidedos 8-bit", [](Sector& s) { plus8(s); }, "PLUSIDEDOS 256 byte sect", CONTENT_UNKNOWN, false,
         HDF256, Geometry{0x120, 8, 32}},
        {"gem", [](Sector& s) { atari(s, "GEM"); }, "GemDos", CONTENT_GEMDOS, false, {}, {}},
        {"xgm", [](Sector& s) { atari(s, "XGM"); }, "GemDos", CONTENT_GEMDOS, false, {}, {}},
        {"bgm", [](Sector& s) { atari(s, "BGM"); }, "GemDos", CONTENT_GEMDOS, false, {}, {}},
        {"gem swapped", [](Sector& s) { atari_swapped(s, "BGM"); }, "GemDos SW", CONTENT_GEMDOS, true, {}, {}},
        {"fat16", [](Sector& s) { fat16(s); }, "FAT16 part.", CONTENT_FAT16, false, {}, {}},
        {"fat16 wins over gem and ends", [](Sector& s) { fat16(s), atari(s), dos(s), vardel16(s); }, "FAT16 part.",
         CONTENT_FAT16, false, {}, {}},
        {"dos mbr", [](Sector& s) { dos(s); }, "DOS mbr", CONTENT_DOS_MBR, false, {}, {}},
        {"gem then dos mbr", [](Sector& s) { atari(s), dos(s); }, "DOS mbr", CONTENT_DOS_MBR, false, {}, {}},
        // A later kind reads the sectors as they lie: the swapped mark goes.
        {"gem swapped then dos mbr", [](Sector& s) { atari_swapped(s, "GEM"), dos(s); }, "DOS mbr", CONTENT_DOS_MBR,
         false, {}, {}},
        {"vardel", [](Sector& s) { vardel16(s); }, "Vardel DoS", CONTENT_VARDEL, false, {}, {}},
        {"vardel over dos", [](Sector& s) { vardel16(s), dos(s); }, "Vardel DoS", CONTENT_VARDEL, false, {}, {}},
        {"vardel 8-bit", [](Sector& s) { vardel16(s), s[444] = 'J', s[446] = 'R'; }, "Vardel DoS 8-bit",
         CONTENT_VARDEL, false, HDF256, {}},
        {"vardel big", [](Sector& s) { vardel16(s), s[448] = 'B', s[450] = 'S'; }, "Vardel DoS BigSect.",
         CONTENT_VARDEL, false, {}, {}},
        {"vardel 8-bit big",
         [](Sector& s) { vardel16(s), s[444] = 'J', s[446] = 'R', s[448] = 'B', s[450] = 'S'; },
         "Vardel DoS 8-bit BigSect.", CONTENT_VARDEL, false, HDF256, {}},
        {"plusidedos does not stop later tests", [](Sector& s) { plus16(s), atari(s); }, "GemDos", CONTENT_GEMDOS,
         false, {}, Geometry{0x210, 16, 63}},
    };
    for (const DriveCase& c : cases) {
        Sector s = blank();
        c.build(s);
        const Recognition r = recognise_drive(s);
        EXPECT_EQ(c.text, r.text) << c.name;
        EXPECT_EQ(c.kind, r.content_kind) << c.name;
        EXPECT_EQ(c.swapped, r.gemdos_swapped) << c.name;
        EXPECT_EQ(c.format, r.select_format) << c.name;
        EXPECT_EQ(c.geometry, r.geometry) << c.name;
    }
}

// Input too short to hold any mark must come back unrecognised.
TEST(RecognitionDrive, ShortOrEmptyInputRecognisesNothing) {
    EXPECT_EQ("", recognise_drive({}).text);
    const Sector three{'A', 0, 0};
    EXPECT_EQ(CONTENT_UNKNOWN, recognise_drive(three).content_kind);
}

struct ImageCase {
    const char* name;
    ImageFormat format;
    std::uint8_t flags;
    // The builder gets the offset of the data sector so that its marks land inside sector 0.
    std::function<void(Sector&, std::size_t)> build;  // (bytes, data offset)
    const char* text;
    ContentKind kind;
    bool swapped;
    std::optional<ImageFormat> select;
};

// Unlike the drive, a file's PLUSIDEDOS stops the later tests. FAT16 and DOS leave the format
// choice unset, and the 8-bit Vardel form selects HDF 256 even in a raw file.
TEST(RecognitionImage, EveryTestInItsOrder) {
    const ImageCase cases[] = {
        {"raw nothing", RAW, 0, [](Sector&, std::size_t) {}, "", CONTENT_UNKNOWN, false, {}},
        {"hdf nothing selects hdf", HDF, 0, [](Sector&, std::size_t) {}, "", CONTENT_UNKNOWN, false, HDF},
        {"hdf nothing, flags 1 selects hdf 256", HDF, 1, [](Sector&, std::size_t) {}, "", CONTENT_UNKNOWN, false,
         HDF256},
        {"plusidedos raw", RAW, 0, [](Sector& s, std::size_t d) { plus16(s, d); }, "PLUSIDEDOS      ",
         CONTENT_UNKNOWN, false, {}},
        {"plusidedos hdf", HDF, 0, [](Sector& s, std::size_t d) { plus16(s, d); }, "PLUSIDEDOS      ",
         CONTENT_UNKNOWN, false, HDF},
        {"plusidedos hdf 256", HDF256, 1, [](Sector& s, std::size_t d) { plus16(s, d); },
         "PLUSIDEDOS 256 byte sect", CONTENT_UNKNOWN, false, HDF256},
        {"plusidedos stops the rest", HDF, 0, [](Sector& s, std::size_t d) { plus16(s, d), atari(s); },
         "PLUSIDEDOS      ", CONTENT_UNKNOWN, false, HDF},
        {"gem at file offset 455", RAW, 0, [](Sector& s, std::size_t) { atari(s); }, "GemDos", CONTENT_GEMDOS,
         false, {}},
        {"gem at the data sector's 455 in an hdf", HDF, 0, [](Sector& s, std::size_t d) { atari(s, "GEM", d); },
         "GemDos", CONTENT_GEMDOS, false, HDF},
        {"gem at file offset 455 of an hdf is in no sector 0", HDF, 0, [](Sector& s, std::size_t) { atari(s); }, "",
         CONTENT_UNKNOWN, false, HDF},
        {"gem swapped", RAW, 0, [](Sector& s, std::size_t) { atari_swapped(s); }, "GemDos SW", CONTENT_GEMDOS, true,
         {}},
        {"gem swapped in an hdf", HDF, 0, [](Sector& s, std::size_t d) { atari_swapped(s, "XGM", d); }, "GemDos SW",
         CONTENT_GEMDOS, true, HDF},
        {"fat16 ends, radios unchanged", HDF, 0, [](Sector& s, std::size_t d) { fat16(s, d); }, "FAT16 part.",
         CONTENT_FAT16, false, {}},
        {"a lone fat16 volume in an hdf is no dos mbr", HDF, 0,
         [](Sector& s, std::size_t d) { fat16(s, d), dos(s, d); }, "FAT16 part.", CONTENT_FAT16, false, {}},
        {"dos mbr ends, radios unchanged", HDF, 0, [](Sector& s, std::size_t d) { dos(s, d); }, "DOS mbr",
         CONTENT_DOS_MBR, false, {}},
        {"dos mbr wins over vardel in a file", RAW, 0, [](Sector& s, std::size_t d) { dos(s, d), vardel16(s, d); },
         "DOS mbr", CONTENT_DOS_MBR, false, {}},
        {"vardel 16-bit raw", RAW, 0, [](Sector& s, std::size_t d) { vardel16(s, d); }, "Vardel DoS 16-bit",
         CONTENT_VARDEL, false, {}},
        {"vardel 16-bit hdf big", HDF, 0,
         [](Sector& s, std::size_t d) { vardel16(s, d), s[d + 448] = 'B', s[d + 450] = 'S'; },
         "Vardel DoS 16-bit BigSect.", CONTENT_VARDEL, false, HDF},
        {"vardel 8-bit", HDF256, 1, [](Sector& s, std::size_t d) { vardel8(s, d); }, "Vardel DoS 8-bit",
         CONTENT_VARDEL, false, HDF256},
        {"vardel 8-bit big, even in a raw file", RAW, 0,
         [](Sector& s, std::size_t d) { vardel8(s, d), s[d + 224] = 'B', s[d + 225] = 'S'; },
         "Vardel DoS 8-bit BigSect.", CONTENT_VARDEL, false, HDF256},
    };
    for (const ImageCase& c : cases) {
        // Both HDF forms here use a 128-byte header, so sector 0 begins at 128.
        const std::size_t d = c.format == RAW ? 0 : 128;
        // 640 bytes covers the header plus one 512-byte data sector.
        Sector b = blank(640);
        // Byte 8 of the header carries the flags. For HDF, a value of 1 makes the recognition
        // select HDF 256.
        b[8] = c.flags;
        c.build(b, d);
        const Recognition r = recognise_image(b, c.format, static_cast<std::uint32_t>(d));
        EXPECT_EQ(c.text, r.text) << c.name;
        EXPECT_EQ(c.kind, r.content_kind) << c.name;
        EXPECT_EQ(c.swapped, r.gemdos_swapped) << c.name;
        EXPECT_EQ(c.select, r.select_format) << c.name;
        // No image case reports a geometry, not even a PLUSIDEDOS one.
        EXPECT_FALSE(r.geometry) << c.name;
    }
}

// Images made by the tools people use, recognised as a drive and as a file.
class RecognitionOfRealImages : public ::testing::Test {
protected:
    testing::TempDir dir;
    std::string image = dir.file("disk.img");

    void need(const char* tool) {
        if (!testing::have_tool(tool)) GTEST_SKIP() << tool << " not installed";
    }
    // Truncates or zero-pads the file's bytes to exactly n, so marks past the file's end read as
    // zeros.
    Sector first_bytes(std::size_t n = 640) {
        Sector b = testing::read_file(image);
        b.resize(n);
        return b;
    }
};

TEST_F(RecognitionOfRealImages, MkfsFatSixteenAtSectorZero) {
    need("mkfs.fat");
    // mkfs.fat -C writes no partition table, so sector 0 is the FAT16 boot sector itself.
    ASSERT_EQ(0, testing::run("mkfs.fat -F 16 -C " + image + " 32768 >/dev/null"));
    EXPECT_EQ("FAT16 part.", recognise_drive(first_bytes(512)).text);
    EXPECT_EQ(CONTENT_FAT16, recognise_image(first_bytes(), RAW, 0).content_kind);
}

TEST_F(RecognitionOfRealImages, PartedAtariLabel) {
    need("parted");
    ASSERT_EQ(0, testing::run("truncate -s 64M " + image + " && parted -s " + image +
                              " mklabel atari mkpart primary fat16 1MiB 10MiB mkpart primary fat16 10MiB 60MiB >/dev/null 2>&1"));
    const Sector s = first_bytes(512);
    const Recognition r = recognise_drive(s);
    EXPECT_EQ("GemDos", r.text);
    EXPECT_EQ(CONTENT_GEMDOS, r.content_kind);
    EXPECT_FALSE(r.gemdos_swapped);

    // dd with conv=swab swaps every byte pair of sector 0, giving the swapped GemDos layout.
    ASSERT_EQ(0, testing::run("dd if=" + image + " of=" + dir.file("swab.img") +
                              " bs=512 count=1 conv=swab status=none"));
    const Sector swapped = testing::read_file(dir.file("swab.img"));
    const Recognition rs = recognise_drive(swapped);
    EXPECT_EQ("GemDos SW", rs.text);
    EXPECT_TRUE(rs.gemdos_swapped);
    EXPECT_EQ("GemDos SW", recognise_image(swapped, RAW, 0).text);
}

TEST_F(RecognitionOfRealImages, SfdiskDosMasterBootRecord) {
    need("sfdisk");
    ASSERT_EQ(0, testing::run("truncate -s 16M " + image + " && echo 'start=2048, type=6' | sfdisk -q " + image +
                              " >/dev/null 2>&1"));
    EXPECT_EQ("DOS mbr", recognise_drive(first_bytes(512)).text);
    EXPECT_EQ(CONTENT_DOS_MBR, recognise_image(first_bytes(), RAW, 0).content_kind);
}

TEST_F(RecognitionOfRealImages, CreatehdfFilesSelectTheirForm) {
    need("createhdf");
    ASSERT_EQ(0, testing::run("createhdf -v 1.0 20 4 16 " + image + " >/dev/null"));
    // A -v 1.0 image has its data at 128 and keeps the HDF selection.
    EXPECT_EQ(HDF, recognise_image(first_bytes(), HDF, 128).select_format);
    ASSERT_EQ(0, testing::run("createhdf -c 20 4 16 " + image + " >/dev/null"));
    // The read covers 534 + 512 bytes, enough for read_hdf_info to find the longer header's data
    // offset and to see the data sector after it.
    const Sector b = first_bytes(534 + 512);
    const HdfInfo info = read_hdf_info(b, testing::read_file(image).size());
    EXPECT_EQ(HDF256, recognise_image(b, HDF, info.data_offset).select_format);
}

// The one classifier of sector 0 in the two orders the faces ask it in:
// the main window's recognition lets the media byte win over the DOS
// signature, "PT from file" the other way round.
TEST(Sector0Classifier, TheOrderDecidesBetweenMarksThatAllHold) {
    // The expected kind under RECOGNITION_ORDER and under TABLE_FILE_ORDER for the same sector.
    struct Case {
        const char* name;
        std::function<void(Sector&)> build;
        ContentKind recognition;
        ContentKind table_file;
    };
    // Only the first case separates the orders: with DOS, FAT16 and GemDos marks all present, the
    // recognition order gives FAT16 and the table-file order gives DOS.
    const Case cases[] = {
        {"dos, fat16 and gem", [](Sector& s) { dos(s), fat16(s), atari(s); }, CONTENT_FAT16, CONTENT_DOS_MBR},
        {"dos and gem", [](Sector& s) { dos(s), atari(s); }, CONTENT_DOS_MBR, CONTENT_DOS_MBR},
        {"fat16 and swapped xgm", [](Sector& s) { fat16(s), atari_swapped(s, "XGM"); }, CONTENT_FAT16, CONTENT_FAT16},
        {"bgm alone", [](Sector& s) { atari(s, "BGM"); }, CONTENT_GEMDOS, CONTENT_GEMDOS},
        {"nothing", [](Sector&) {}, CONTENT_UNKNOWN, CONTENT_UNKNOWN},
    };
    for (const Case& c : cases) {
        Sector s = blank();
        c.build(s);
        EXPECT_EQ(c.recognition, classify_sector0(s, RECOGNITION_ORDER).content_kind) << c.name;
        EXPECT_EQ(c.table_file, classify_sector0(s, TABLE_FILE_ORDER).content_kind) << c.name;
    }
}

}  // namespace
}  // namespace retrodisk
