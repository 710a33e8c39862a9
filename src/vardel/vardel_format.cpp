/*
 * Converts Vardel structures to and from their disk bytes: the sector 0 table, the CAT header and
 * the 32-byte CAT slots. Parsing and building use the same offset constants. The entry width and
 * marker places depend on the 256- or 512-byte form. Cat wraps one Vardel's raw CAT bytes, reads
 * its header and slots on demand, and derives used and free unit figures from that header.
 */
#include "vardel/vardel_format.h"

#include <algorithm>

namespace retrodisk {

std::optional<int> vardel_index(std::uint8_t letter) {
    // Letters give 0..25 and digits follow at 26..35, in the order of VARDEL_LETTERS; for example
    // '3' gives 29.
    if (letter >= 'A' && letter <= 'Z') return letter - 'A';
    if (letter >= '0' && letter <= '9') return letter - '0' + 26;
    return std::nullopt;
}

char vardel_letter(int index) {
    return index >= 0 && index < VARDEL_COUNT ? VARDEL_LETTERS[static_cast<std::size_t>(index)] : '?';
}

VardelTable parse_vardel_table(Bytes sector0, std::uint32_t sector_size) {
    VardelTable table;
    table.sector_size = sector_size;
    // Only the marker place of the given form is tested. In the 512-byte form, 'B' and 'S' sit two
    // bytes apart, at 448 and 450.
    if (sector_size == 256)
        table.big_sectors = u8(sector0, TABLE_BIG_MARK_256) == 'B' && u8(sector0, TABLE_BIG_MARK_256 + 1) == 'S';
    else
        table.big_sectors = u8(sector0, TABLE_BIG_MARK_512_B) == 'B' && u8(sector0, TABLE_BIG_MARK_512_S) == 'S';
    for (std::size_t k = 0; k < table.entries.size(); ++k) {
        // Entries lie back to back at entry_size() steps, so sector0 must hold 36 of them: 432
        // bytes in the 512-byte form, 216 in the 256-byte form.
        const Bytes e = sector0.subspan(k * table.entry_size(), table.entry_size());
        VardelEntry& entry = table.entries[k];
        entry.letter = u8(e, ENTRY_LETTER);
        entry.first_cylinder = le16(e, ENTRY_FIRST_CYLINDER);
        entry.cat_sectors = u8(e, ENTRY_CAT_SECTORS);
        entry.size_units = le16(e, ENTRY_SIZE_UNITS);
    }
    return table;
}

std::vector<std::uint8_t> build_vardel_table(const VardelTable& table) {
    std::vector<std::uint8_t> sector(table.sector_size, 0);
    const MutableBytes s(sector);
    for (std::size_t k = 0; k < table.entries.size(); ++k) {
        const MutableBytes e = s.subspan(k * table.entry_size(), table.entry_size());
        const VardelEntry& entry = table.entries[k];
        put_u8(e, ENTRY_LETTER, entry.letter);
        put_le16(e, ENTRY_FIRST_CYLINDER, entry.first_cylinder);
        put_u8(e, ENTRY_CAT_SECTORS, entry.cat_sectors);
        put_le16(e, ENTRY_SIZE_UNITS, entry.size_units);
    }
    // The 256-byte form always carries 'J' 'R'. The 'B' 'S' marker is written only for the big
    // kind, in either form; otherwise those bytes stay 0 from the zeroed sector.
    if (table.sector_size == 256) {
        put_u8(s, TABLE_MARK_8BIT, 'J');
        put_u8(s, TABLE_MARK_8BIT + 1, 'R');
        if (table.big_sectors) {
            put_u8(s, TABLE_BIG_MARK_256, 'B');
            put_u8(s, TABLE_BIG_MARK_256 + 1, 'S');
        }
    } else if (table.big_sectors) {
        put_u8(s, TABLE_BIG_MARK_512_B, 'B');
        put_u8(s, TABLE_BIG_MARK_512_S, 'S');
    }
    return sector;
}

VardelName vardel_name(std::string_view text) {
    VardelName name;
    // Spaces fill the name first, so a short text is space padded and text past 15 bytes is
    // dropped; "HELLO" gives HELLO and 10 spaces.
    name.fill(' ');
    for (std::size_t i = 0; i < name.size() && i < text.size(); ++i) name[i] = static_cast<std::uint8_t>(text[i]);
    return name;
}

std::string name_text(const VardelName& name) { return std::string(name.begin(), name.end()); }

std::vector<std::uint8_t> build_cat_header(const CatHeader& header, std::uint32_t sector_size) {
    std::vector<std::uint8_t> sector(sector_size, 0);
    const MutableBytes s(sector);
    put_le16(s, HEADER_NEXT_FREE, header.next_free_unit);
    put_le16(s, HEADER_SIZE_UNITS, header.size_units);
    put_u8(s, HEADER_CAT_SECTORS, header.cat_sectors);
    put_u8(s, HEADER_LETTER, header.letter);
    put_le16(s, HEADER_FIRST_CYLINDER, header.first_cylinder);
    put_u8(s, HEADER_FIRST_DATA_UNIT, header.first_data_unit);
    return sector;
}

void write_cat_entry(MutableBytes slot, const CatEntry& entry) {
    check_range(slot.size(), 0, CAT_ENTRY_SIZE);
    std::fill(slot.begin(), slot.begin() + CAT_ENTRY_SIZE, 0);
    put_u8(slot, SLOT_TYPE, entry.type);
    // The name is copied exactly as given, so a first byte of 0 would make the slot read as free.
    std::copy(entry.name.begin(), entry.name.end(), slot.begin() + SLOT_NAME);
    put_le16(slot, SLOT_LENGTH, entry.length);
    put_le16(slot, SLOT_PARAM1, entry.param1);
    put_le16(slot, SLOT_PARAM2, entry.param2);
    put_le16(slot, SLOT_FIRST_UNIT, entry.first_unit);
    put_u8(slot, SLOT_UNITS, entry.units);
    put_le16(slot, SLOT_FRAME, entry.frame);
}

CatEntry read_cat_entry(Bytes slot) {
    check_range(slot.size(), 0, CAT_ENTRY_SIZE);
    CatEntry entry;
    entry.type = u8(slot, SLOT_TYPE);
    std::copy(slot.begin() + SLOT_NAME, slot.begin() + SLOT_NAME + SLOT_NAME_LENGTH, entry.name.begin());
    entry.length = le16(slot, SLOT_LENGTH);
    entry.param1 = le16(slot, SLOT_PARAM1);
    entry.param2 = le16(slot, SLOT_PARAM2);
    entry.first_unit = le16(slot, SLOT_FIRST_UNIT);
    entry.units = u8(slot, SLOT_UNITS);
    entry.frame = le16(slot, SLOT_FRAME);
    return entry;
}

Cat::Cat(std::vector<std::uint8_t> bytes, std::uint32_t sector_size, bool big_sectors)
    : bytes_(std::move(bytes)), sector_size_(sector_size), big_sectors_(big_sectors) {}

CatHeader Cat::header() const {
    CatHeader h;
    if (!has_header()) return h;
    const Bytes b(bytes_);
    h.next_free_unit = le16(b, HEADER_NEXT_FREE);
    h.size_units = le16(b, HEADER_SIZE_UNITS);
    h.cat_sectors = u8(b, HEADER_CAT_SECTORS);
    h.letter = u8(b, HEADER_LETTER);
    h.first_cylinder = le16(b, HEADER_FIRST_CYLINDER);
    h.first_data_unit = u8(b, HEADER_FIRST_DATA_UNIT);
    return h;
}

std::uint32_t Cat::slot_count() const {
    if (!has_header()) return 0;
    // The header sector is not counted. For example, 4 CAT sectors of 512 bytes give (2048 - 512)
    // / 32 = 48 slots.
    return static_cast<std::uint32_t>((bytes_.size() - sector_size_) / CAT_ENTRY_SIZE);
}

// A slot is used when it is in range and its name's first byte is non-zero; any k past the end
// reads as unused.
bool Cat::slot_used(std::uint32_t k) const { return k < slot_count() && bytes_[slot_offset(k) + SLOT_NAME] != 0; }

CatEntry Cat::slot(std::uint32_t k) const { return read_cat_entry(Bytes(bytes_).subspan(slot_offset(k), CAT_ENTRY_SIZE)); }

std::vector<CatEntry> Cat::files() const {
    std::vector<CatEntry> files;
    // Listing stops at the first free slot, so files after a gap are not returned.
    for (std::uint32_t k = 0; slot_used(k); ++k) files.push_back(slot(k));
    return files;
}

std::uint32_t Cat::data_start_for_figures() const {
    const CatHeader h = header();
    // In the plain kind a unit is one sector, so data starts after cat_sectors. The big kind uses
    // the header's rounded-up unit count instead.
    return big_sectors_ ? h.first_data_unit : h.cat_sectors;
}

std::int64_t Cat::used_units() const {
    if (!has_header()) return 0;
    // For example, big kind with first data unit 2 and next free 10 gives 8 used units. A broken
    // header can make this negative.
    return static_cast<std::int64_t>(header().next_free_unit) - data_start_for_figures();
}

std::int64_t Cat::free_units() const {
    if (!has_header()) return 0;
    const CatHeader h = header();
    // For example, size 500 and next free 10 leave 490 units.
    return static_cast<std::int64_t>(h.size_units) - h.next_free_unit;
}

}  // namespace retrodisk
