// Recognition: what sector 0 of a Device holds.
//
// Two variants: one for a physical drive (on a raw 512-byte sector 0), one
// for an image file (on its first bytes, with the image format chosen and
// the data offset). Each later success overwrites the text of an earlier
// one; the tests and their order are part of the behaviour.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/bytes.h"
#include "disk/device_state.h"

namespace retrodisk {

struct Geometry {
    std::int32_t cylinders = 0;
    std::int32_t heads = 0;
    std::int32_t sectors_per_track = 0;
    bool operator==(const Geometry&) const = default;
};

struct Recognition {
    std::string text;  // shown in the "Info" box; empty for nothing
    ContentKind content_kind = CONTENT_UNKNOWN;
    bool gemdos_swapped = false;
    // PLUSIDEDOS geometry (drive variant only).
    std::optional<Geometry> geometry;
    // The format radio button that the recognition selects, if any.
    std::optional<ImageFormat> select_format;
};

// The identifiers of an Atari partition entry, three characters: "GEM" and
// "BGM" name a partition, "XGM" the first extended root sector of a chain.
bool is_atari_partition_id(std::string_view id);
bool is_atari_chain_id(std::string_view id);
// The three characters at `at` of `sector` (empty past its end).
std::string_view atari_id_at(Bytes sector, std::size_t at);

// What a sector 0 of the Atari and DOS formats holds, by the rules below.
// The faces ask them in different orders: the first rule of the order that
// holds gives the kind.
enum class Sector0Rule {
    DosSignature,  // 0x55 0xAA at 510: a DOS master boot record
    MediaByte,     // 0xF8 at 0x15: a FAT16 boot sector
    AtariRoot,     // the first root entry (identifier at 0x1C7) names a partition or a chain,
                   // as stored or with the bytes of every word exchanged
};
struct Sector0Class {
    ContentKind content_kind = CONTENT_UNKNOWN;
    bool atari_mark = false;          // the Atari root test holds on the sector as stored
    bool swapped_atari_mark = false;  // ... and on the sector with its words swapped
};
// On a 512-byte sector (shorter input reads as zero).
Sector0Class classify_sector0(Bytes sector0, std::span<const Sector0Rule> order);
// The main window's recognition: the media byte, the DOS signature, then
// the Atari root (each later test there overrides an earlier one).
inline constexpr Sector0Rule RECOGNITION_ORDER[] = {Sector0Rule::MediaByte, Sector0Rule::DosSignature,
                                                    Sector0Rule::AtariRoot};
// "PT from file": the DOS signature, the media byte, then the Atari root.
inline constexpr Sector0Rule TABLE_FILE_ORDER[] = {Sector0Rule::DosSignature, Sector0Rule::MediaByte,
                                                   Sector0Rule::AtariRoot};

// Drive variant on a 512-byte sector (shorter input reads as zero).
Recognition recognise_drive(Bytes sector0);

// Image variant on the first bytes of an image file (at least
// data_offset + 512 for the data tests to see the whole first sector;
// missing bytes read as zero), with the chosen format and data offset.
Recognition recognise_image(Bytes first_bytes, ImageFormat format, std::uint32_t data_offset);

}  // namespace retrodisk
