#include "disk/recognition.h"

#include <algorithm>
#include <array>
#include <vector>

#include "disk/block_device.h"

namespace retrodisk {
namespace {

constexpr std::string_view PLUSIDEDOS = "PLUSIDEDOS      ";
constexpr std::size_t ATARI_ID_OFFSET = 455;  // identifier of the first root entry
constexpr std::size_t MEDIA_BYTE_OFFSET = 21;  // FAT boot sector media descriptor

// A zero-padded copy, so every test can look at its offsets safely.
std::vector<std::uint8_t> padded(Bytes b, std::size_t size) {
    std::vector<std::uint8_t> out(std::max(size, b.size()), 0);
    std::copy(b.begin(), b.end(), out.begin());
    return out;
}

bool even_bytes_spell(Bytes b, std::size_t off, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (b[off + 2 * i] != static_cast<std::uint8_t>(text[i])) return false;
    return true;
}

bool atari_root_mark(Bytes b) {
    return has_text(b, ATARI_ID_OFFSET, "GEM") || has_text(b, ATARI_ID_OFFSET, "XGM") ||
           has_text(b, ATARI_ID_OFFSET, "BGM");
}

bool atari_root_mark_swapped(Bytes b) {
    std::array<std::uint8_t, 512> w{};
    std::copy_n(b.begin(), w.size(), w.begin());
    swap_words(w);
    return atari_root_mark(w);
}

bool dos_signature(Bytes b, std::size_t off) { return b[off + 510] == 0x55 && b[off + 511] == 0xAA; }

// The GemDos and FAT16 tests, the same in both variants, on the 512 bytes
// of sector 0 in `s`. Returns true when the FAT16 test matched, which ends
// the recognition.
bool recognise_atari_and_fat(Bytes s, Recognition& r) {
    if (atari_root_mark(s)) {
        r.text = "GemDos";
        r.content_kind = CONTENT_GEMDOS;
    }
    if (atari_root_mark_swapped(s)) {
        r.text = "GemDos SW";
        r.content_kind = CONTENT_GEMDOS;
        r.gemdos_swapped = true;
    }
    if (s[MEDIA_BYTE_OFFSET] == 0xF8) {
        r.text = "FAT16 part.";
        r.content_kind = CONTENT_FAT16;
        return true;
    }
    return false;
}

// The byte-swapped mark counts only while the disk is taken for a GemDos
// disk: when a later test takes it for something else, its sectors are read
// as they lie.
Recognition settled(Recognition r) {
    if (r.content_kind != CONTENT_GEMDOS) r.gemdos_swapped = false;
    return r;
}

}  // namespace

Recognition recognise_drive(Bytes sector0) {
    const auto buf = padded(sector0, 512);
    const Bytes s(buf);
    Recognition r;
    if (has_text(s, 0, PLUSIDEDOS)) {
        r.text = std::string(PLUSIDEDOS);
        r.geometry = Geometry{s[32] + 256 * s[33], s[34], s[35]};
    }
    if (even_bytes_spell(s, 0, PLUSIDEDOS)) {
        r.text = "PLUSIDEDOS 256 byte sect";
        r.geometry = Geometry{s[64] + 256 * s[66], s[68], s[70]};
        r.select_format = HDF256;
    }
    if (recognise_atari_and_fat(s, r)) return settled(r);
    if (dos_signature(s, 0)) {
        r.text = "DOS mbr";
        r.content_kind = CONTENT_DOS_MBR;
    }
    if (s[0] == 'A' && s[12] == 'B' && s[24] == 'C') {
        std::string text = "Vardel DoS";
        r.content_kind = CONTENT_VARDEL;
        if (s[444] == 'J' && s[446] == 'R') {
            text += " 8-bit";
            r.select_format = HDF256;
        }
        if (s[448] == 'B' && s[450] == 'S') text += " BigSect.";
        r.text = text;
    }
    return settled(r);
}

Recognition recognise_image(Bytes first_bytes, ImageFormat format, std::uint32_t data_offset) {
    const auto buf = padded(first_bytes, static_cast<std::size_t>(data_offset) + 512);
    const Bytes b(buf);
    const std::size_t d = data_offset;
    const std::uint8_t flags = b[8];
    const bool formatted = format != RAW;
    Recognition r;
    if (has_text(b, d, PLUSIDEDOS)) {
        if (formatted && flags == 1) {
            r.text = "PLUSIDEDOS 256 byte sect";
            r.select_format = HDF256;
        } else {
            r.text = std::string(PLUSIDEDOS);
            if (formatted) r.select_format = HDF;
        }
        return settled(r);
    }
    // The Atari and DOS formats read an image from its data offset, as every
    // other sector path does: an HDF header is no part of the disk.
    if (recognise_atari_and_fat(b.subspan(d, PHYSICAL_SECTOR), r)) return settled(r);
    if (dos_signature(b, d)) {
        r.text = "DOS mbr";
        r.content_kind = CONTENT_DOS_MBR;
        return settled(r);
    }
    if (b[d] == 'A' && b[d + 12] == 'B' && b[d + 24] == 'C') {
        r.text = "Vardel DoS 16-bit";
        if (b[d + 448] == 'B' && b[d + 450] == 'S') r.text += " BigSect.";
        r.content_kind = CONTENT_VARDEL;
        if (formatted) r.select_format = HDF;
        return settled(r);
    }
    if (b[d] == 'A' && b[d + 6] == 'B' && b[d + 12] == 'C') {
        r.text = "Vardel DoS 8-bit";
        if (b[d + 224] == 'B' && b[d + 225] == 'S') r.text += " BigSect.";
        r.content_kind = CONTENT_VARDEL;
        r.select_format = HDF256;
        return settled(r);
    }
    if (formatted) r.select_format = flags == 1 ? HDF256 : HDF;
    return settled(r);
}

}  // namespace retrodisk
