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
    const std::string_view id = atari_id_at(b, ATARI_ID_OFFSET);
    return is_atari_partition_id(id) || is_atari_chain_id(id);
}

bool atari_root_mark_swapped(Bytes b) {
    std::array<std::uint8_t, 512> w{};
    std::copy_n(b.begin(), std::min(b.size(), w.size()), w.begin());
    swap_words(w);
    return atari_root_mark(w);
}

bool holds(Sector0Rule rule, Bytes s, const Sector0Class& c) {
    switch (rule) {
    case Sector0Rule::DosSignature: return s[510] == 0x55 && s[511] == 0xAA;
    case Sector0Rule::MediaByte: return s[MEDIA_BYTE_OFFSET] == 0xF8;
    case Sector0Rule::AtariRoot: return c.atari_mark || c.swapped_atari_mark;
    }
    return false;
}

ContentKind kind_of(Sector0Rule rule) {
    switch (rule) {
    case Sector0Rule::DosSignature: return CONTENT_DOS_MBR;
    case Sector0Rule::MediaByte: return CONTENT_FAT16;
    case Sector0Rule::AtariRoot: return CONTENT_GEMDOS;
    }
    return CONTENT_UNKNOWN;
}

// The Atari, FAT16 and DOS tests, the same in both variants, on the 512
// bytes of sector 0 in `s`: what they make of it goes into `r`. Returns
// true when the FAT16 test matched, which ends the recognition.
bool recognise_atari_fat_and_dos(Bytes s, Recognition& r) {
    const Sector0Class c = classify_sector0(s, RECOGNITION_ORDER);
    switch (c.content_kind) {
    case CONTENT_GEMDOS: r.text = c.swapped_atari_mark ? "GemDos SW" : "GemDos"; break;
    case CONTENT_FAT16: r.text = "FAT16 part."; break;
    case CONTENT_DOS_MBR: r.text = "DOS mbr"; break;
    default: return false;
    }
    r.content_kind = c.content_kind;
    r.gemdos_swapped = c.swapped_atari_mark;
    return c.content_kind == CONTENT_FAT16;
}

// The byte-swapped mark counts only while the disk is taken for a GemDos
// disk: when a later test takes it for something else, its sectors are read
// as they lie.
Recognition settled(Recognition r) {
    if (r.content_kind != CONTENT_GEMDOS) r.gemdos_swapped = false;
    return r;
}

}  // namespace

bool is_atari_partition_id(std::string_view id) { return id == "GEM" || id == "BGM"; }
bool is_atari_chain_id(std::string_view id) { return id == "XGM"; }

std::string_view atari_id_at(Bytes sector, std::size_t at) {
    if (at > sector.size() || sector.size() - at < 3) return {};
    return std::string_view(reinterpret_cast<const char*>(sector.data() + at), 3);
}

Sector0Class classify_sector0(Bytes sector0, std::span<const Sector0Rule> order) {
    const auto buf = padded(sector0, PHYSICAL_SECTOR);
    const Bytes s(buf);
    Sector0Class c;
    c.atari_mark = atari_root_mark(s);
    c.swapped_atari_mark = atari_root_mark_swapped(s);
    for (const Sector0Rule rule : order) {
        if (holds(rule, s, c)) {
            c.content_kind = kind_of(rule);
            break;
        }
    }
    return c;
}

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
    if (recognise_atari_fat_and_dos(s, r)) return settled(r);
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
    if (recognise_atari_fat_and_dos(b.subspan(d, PHYSICAL_SECTOR), r) || r.content_kind == CONTENT_DOS_MBR)
        return settled(r);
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
