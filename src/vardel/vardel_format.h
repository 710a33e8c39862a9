// The Vardel disk: up to 36 volumes ("Vardels") named A to Z and 0 to 9,
// each a run of whole cylinders that starts with its catalogue (CAT) and
// goes on with the data of its files, stored one after the other.
//
// Sector numbers and offsets count logical sectors of the Device's form:
// 512 bytes (RAW, HDF) or 256 useful bytes (HDF 256). All words are
// little-endian.
//
// Vardel table, sector 0 (an identical copy is written to sector 2):
//   offset  size            content
//   0       36 x entry      entries in the order of VARDEL_LETTERS
//   222     2               256-byte form: 8-bit marker 'J' 'R'
//   224     2               256-byte form: big-sector marker 'B' 'S'
//   444,446 1 each          512-byte form: 0
//   448,450 1 each          512-byte form: big-sector marker 'B', 'S' (449 is 0)
//
// Vardel entry (12 bytes in the 512-byte form, 6 in the 256-byte form):
//   0  1  letter
//   1  2  first cylinder
//   3  1  CAT sectors, the header sector included
//   4  2  size in allocation units (65536 units are stored as 65535)
//   6  6  512-byte form only: 0
//
// Kinds: a big-sector marker at the place of the form makes allocation
// units of 1024 bytes (2 sectors of 512, 4 of 256); without it a unit is
// one sector. Unit u of a Vardel is sectors first + u*S .. first + u*S + S-1.
//
// CAT header, the Vardel's first sector:
//   0  2  next free unit
//   2  2  size in units
//   4  1  CAT sectors
//   5  1  letter
//   6  2  first cylinder
//   8  1  first data unit: CAT sectors / S, rounded up
//   9  -  0
//
// CAT entry (32 bytes), slot k at CAT byte offset sector size + 32k:
//   0   1   type (the ZX tape header type: 0 program, 1, 2 arrays, 3 bytes)
//   1   15  name, space padded; a 0 at offset 1 marks the slot free
//   16  2   data length
//   18  2   parameter 1
//   20  2   parameter 2
//   22  2   first allocation unit of the data
//   24  1   allocation unit count
//   25  2   frame address (non-zero high byte: a snapshot)
//   27  5   0
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/bytes.h"

namespace retrodisk {

constexpr int VARDEL_COUNT = 36;
constexpr std::string_view VARDEL_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Where the table's copy lies.
constexpr std::uint64_t TABLE_COPY_SECTOR = 2;

// Table offsets.
constexpr std::size_t TABLE_MARK_8BIT = 222;           // 256-byte form
constexpr std::size_t TABLE_BIG_MARK_256 = 224;        // 'B' at 224, 'S' at 225
constexpr std::size_t TABLE_BIG_MARK_512_B = 448;      // 'B'
constexpr std::size_t TABLE_BIG_MARK_512_S = 450;      // 'S'
// Entry offsets.
constexpr std::size_t ENTRY_LETTER = 0;
constexpr std::size_t ENTRY_FIRST_CYLINDER = 1;
constexpr std::size_t ENTRY_CAT_SECTORS = 3;
constexpr std::size_t ENTRY_SIZE_UNITS = 4;
// CAT header offsets.
constexpr std::size_t HEADER_NEXT_FREE = 0;
constexpr std::size_t HEADER_SIZE_UNITS = 2;
constexpr std::size_t HEADER_CAT_SECTORS = 4;
constexpr std::size_t HEADER_LETTER = 5;
constexpr std::size_t HEADER_FIRST_CYLINDER = 6;
constexpr std::size_t HEADER_FIRST_DATA_UNIT = 8;
// CAT entry offsets.
constexpr std::size_t CAT_ENTRY_SIZE = 32;
constexpr std::size_t SLOT_TYPE = 0;
constexpr std::size_t SLOT_NAME = 1;
constexpr std::size_t SLOT_NAME_LENGTH = 15;
constexpr std::size_t SLOT_LENGTH = 16;
constexpr std::size_t SLOT_PARAM1 = 18;
constexpr std::size_t SLOT_PARAM2 = 20;
constexpr std::size_t SLOT_FIRST_UNIT = 22;
constexpr std::size_t SLOT_UNITS = 24;
constexpr std::size_t SLOT_FRAME = 25;

constexpr std::uint32_t MAX_CAT_SECTORS = 255;
constexpr std::uint32_t MAX_FILE_UNITS = 255;
constexpr std::uint32_t BIG_UNIT_BYTES = 1024;

// The index of a Vardel letter (A-Z 0..25, 0-9 26..35), or none.
std::optional<int> vardel_index(std::uint8_t letter);
char vardel_letter(int index);

struct VardelEntry {
    std::uint8_t letter = 0;
    std::uint16_t first_cylinder = 0;
    std::uint8_t cat_sectors = 0;
    std::uint16_t size_units = 0;
};

struct VardelTable {
    std::uint32_t sector_size = 512;  // the form
    bool big_sectors = false;         // the kind
    std::array<VardelEntry, VARDEL_COUNT> entries{};

    std::size_t entry_size() const { return sector_size == 256 ? 6 : 12; }
    // S: 1, or 2 (512-byte form) / 4 (256-byte form) with big sectors.
    std::uint32_t sectors_per_unit() const { return big_sectors ? BIG_UNIT_BYTES / sector_size : 1; }
    std::uint32_t unit_bytes() const { return sectors_per_unit() * sector_size; }
    // A count of units in KB: /2 or /4 in the plain kind, itself in the big one.
    std::int64_t units_kb(std::int64_t units) const { return units * unit_bytes() / 1024; }
    // The first three entries carry the letters A, B and C, as on every
    // Vardel disk (the recognition's own test, in the form read).
    bool holds_vardels() const {
        return entries[0].letter == 'A' && entries[1].letter == 'B' && entries[2].letter == 'C';
    }
};

// Reads a table from sector 0 (`sector0` holds one sector of the form).
// Nothing is validated: a disk that is no Vardel disk gives whatever its
// bytes say.
VardelTable parse_vardel_table(Bytes sector0, std::uint32_t sector_size);
// The table as disk initialisation writes it: entries, markers, zeros.
std::vector<std::uint8_t> build_vardel_table(const VardelTable& table);

struct CatHeader {
    std::uint16_t next_free_unit = 0;
    std::uint16_t size_units = 0;
    std::uint8_t cat_sectors = 0;
    std::uint8_t letter = 0;
    std::uint16_t first_cylinder = 0;
    std::uint8_t first_data_unit = 0;
};

using VardelName = std::array<std::uint8_t, SLOT_NAME_LENGTH>;

// A name as stored: the text cut or padded with spaces to 15 bytes.
VardelName vardel_name(std::string_view text);
std::string name_text(const VardelName& name);

// What a CAT entry says of the file itself: its type, name, length, the
// two parameters of its tape header and where a snapshot's registers lie.
// A file being added brings these; the Vardel gives it its units.
struct CatFileFields {
    std::uint8_t type = 0;
    VardelName name{};
    std::uint16_t length = 0;
    std::uint16_t param1 = 0;
    std::uint16_t param2 = 0;
    std::uint16_t frame = 0;
};

struct CatEntry : CatFileFields {
    std::uint16_t first_unit = 0;
    std::uint8_t units = 0;

    bool is_snapshot() const { return (frame >> 8) != 0; }
};

// Header sector (`sector_size` bytes) for a new, empty Vardel.
std::vector<std::uint8_t> build_cat_header(const CatHeader& header, std::uint32_t sector_size);
void write_cat_entry(MutableBytes slot, const CatEntry& entry);
CatEntry read_cat_entry(Bytes slot);

// One Vardel's CAT as read from the disk: `cat_sectors` sectors of the
// table entry, the header first. A Vardel with 0 CAT sectors has no CAT:
// no header, no slots, no files.
class Cat {
public:
    Cat() = default;
    Cat(std::vector<std::uint8_t> bytes, std::uint32_t sector_size, bool big_sectors);

    bool has_header() const { return bytes_.size() >= sector_size_; }
    CatHeader header() const;
    // Slots inside the CAT sectors: (sectors - 1) * (sector size / 32).
    std::uint32_t slot_count() const;
    bool slot_used(std::uint32_t k) const;
    CatEntry slot(std::uint32_t k) const;
    // The files: slots 0, 1, ... up to the first free one.
    std::vector<CatEntry> files() const;
    // The first data unit that the free-space figures use: header byte 4
    // in the plain kind, byte 8 in the big-sector kind.
    std::uint32_t data_start_for_figures() const;
    // Used and free allocation units (they may be negative on a broken CAT).
    std::int64_t used_units() const;
    std::int64_t free_units() const;

    // Where slot k lies: its CAT sector and byte offset in the buffer.
    std::uint32_t slot_sector(std::uint32_t k) const { return 1 + k / (sector_size_ / CAT_ENTRY_SIZE); }
    std::size_t slot_offset(std::uint32_t k) const { return sector_size_ + CAT_ENTRY_SIZE * k; }

    std::vector<std::uint8_t>& bytes() { return bytes_; }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    std::uint32_t sector_size() const { return sector_size_; }
    bool big_sectors() const { return big_sectors_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t sector_size_ = 512;
    bool big_sectors_ = false;
};

}  // namespace retrodisk
