// The recognition of sector 0, in its drive and its image variant.
//
// Input: a control byte (bit 0: image variant; bits 1-2: the chosen image
// format), 2 bytes of data offset for the image variant, then the bytes.
#include <string>
#include <string_view>

#include "disk/recognition.h"
#include "fuzz/fuzz_support.h"

using namespace retrodisk;
using namespace retrodisk::fuzz;

namespace {

// A blank 512-byte sector for the seed bodies to be built on.
Seed sector() { return Seed(512, 0); }

// Places text characters `stride` bytes apart starting at `at`. Callers keep the last position
// inside the sector, for example stride 2 puts "BS" at 448 and 450.
Seed put_text(Seed s, std::size_t at, std::string_view text, std::size_t stride = 1) {
    for (std::size_t i = 0; i < text.size(); ++i) s[at + i * stride] = static_cast<std::uint8_t>(text[i]);
    return s;
}

// Swaps each adjacent byte pair. With an odd size, the last byte stays where it was.
Seed swapped(Seed s) {
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) std::swap(s[i], s[i + 1]);
    return s;
}

SeedList seeds() {
    Seed mbr = sector();
    mbr[510] = 0x55;
    mbr[511] = 0xAA;
    Seed fat = mbr;
    fat[21] = 0xF8;
    Seed vardel16 = put_text(put_text(put_text(sector(), 0, "A"), 12, "B"), 24, "C");
    // Builds on vardel16, adding J at 444, R at 446, and B and S at 448 and 450.
    Seed vardel8 = put_text(put_text(put_text(vardel16, 444, "J"), 446, "R"), 448, "BS", 2);
    Seed vardel8_packed = put_text(put_text(put_text(sector(), 0, "A"), 6, "B"), 12, "C");
    const Seed bodies[] = {
        put_text(sector(), 455, "GEM"),
        swapped(put_text(sector(), 455, "XGM")),
        mbr,
        fat,
        vardel16,
        vardel8,
        put_text(vardel8_packed, 224, "BS"),
        put_text(sector(), 0, "PLUSIDEDOS      "),
        put_text(sector(), 0, "PLUSIDEDOS      ", 2),
    };
    SeedList out;
    // Each body yields three seeds. Control 0 runs recognise_drive. Control 1 runs the image
    // variant with format (1>>1)%3 = 0. Control 3 runs the image variant with format (3>>1)%3 = 1,
    // with data offset 128 and 128 zero bytes in front, so the body starts at that offset.
    for (const Seed& body : bodies) {
        out.push_back(joined({Seed{0}, le_bytes(0, 2), body}));            // drive
        out.push_back(joined({Seed{1}, le_bytes(0, 2), body}));            // RAW image
        out.push_back(joined({Seed{3}, le_bytes(128, 2), Seed(128, 0), body}));  // HDF image
    }
    return out;
}

// The match is exact, and the empty text is accepted too.
bool known_text(const std::string& t) {
    static const std::string_view texts[] = {"",
                                             "PLUSIDEDOS      ",
                                             "PLUSIDEDOS 256 byte sect",
                                             "GemDos",
                                             "GemDos SW",
                                             "FAT16 part.",
                                             "DOS mbr",
                                             "Vardel DoS",
                                             "Vardel DoS BigSect.",
                                             "Vardel DoS 8-bit",
                                             "Vardel DoS 8-bit BigSect.",
                                             "Vardel DoS 16-bit",
                                             "Vardel DoS 16-bit BigSect."};
    for (std::string_view k : texts)
        if (t == k) return true;
    return false;
}

}  // namespace

RETRODISK_FUZZ_SEEDS(seeds)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    const std::uint8_t control = in.u8();
    // With too few input bytes, the missing ones read as zero, so even an empty input runs.
    const std::uint16_t data_offset = in.u16();
    const auto bytes = in.rest();
    // Bits 1-2 give values 0 to 3, and the modulo folds 3 back to 0: control 7 gives 3 % 3 = 0.
    const auto format = static_cast<ImageFormat>((control >> 1) % 3);

    // The data offset is used only by the image variant.
    const Recognition r = (control & 1) ? recognise_image(bytes, format, data_offset) : recognise_drive(bytes);
    FUZZ_CHECK(known_text(r.text));
    FUZZ_CHECK(r.content_kind == CONTENT_UNKNOWN || r.content_kind == CONTENT_DOS_MBR ||
               r.content_kind == CONTENT_VARDEL || r.content_kind == CONTENT_GEMDOS || r.content_kind == CONTENT_FAT16);
    FUZZ_CHECK(!r.gemdos_swapped || r.content_kind == CONTENT_GEMDOS);
    // The only format the recognition may ask to switch to is HDF or HDF256.
    FUZZ_CHECK(!r.select_format || *r.select_format == HDF || *r.select_format == HDF256);
    FUZZ_CHECK(!r.geometry || (r.geometry->cylinders >= 0 && r.geometry->cylinders <= 0xFFFF));
    return 0;
}
