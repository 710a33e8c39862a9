/*
 * Implements the Vardel disk operations over a sector view. Sector 0 is parsed into the table,
 * each Vardel is placed from its entry and the sectors per cylinder, and its CAT is read from its
 * first sector. Adding and erasing a file read the CAT afresh into the caller's Cat and refuse
 * unless its header carries the entry's letter and first cylinder. They then change the bytes in
 * memory and write CAT sectors in a fixed order, writing the old bytes back on failure. reach()
 * may replace the sectors per cylinder with a guessed value, which moves every later place().
 */
#include "vardel/vardel_volume.h"

#include <algorithm>

#include "vardel/vardel_guess.h"
#include "vardel/vardel_texts.h"

namespace retrodisk {

namespace texts = vardel_texts;

// The table is replaced only after a successful read, so a failed read keeps the previous one.
Result<void> VardelVolume::load_table() {
    std::vector<std::uint8_t> sector(sectors_.sector_size());
    if (auto read = sectors_.read(0, 1, sector); !read) return texts::read_failed(read.error());
    table_ = parse_vardel_table(sector, sectors_.sector_size());
    return {};
}

VardelPlace VardelVolume::place(int index) const {
    const VardelEntry& e = table_.entries.at(static_cast<std::size_t>(index));
    VardelPlace p;
    // With 1008 sectors per cylinder, cylinder 3 starts at sector 3024; a wrong geometry moves
    // every Vardel.
    p.first_sector = static_cast<std::uint64_t>(e.first_cylinder) * sectors_per_cylinder_;
    p.cat_sectors = e.cat_sectors;
    p.size_units = e.size_units;
    p.sectors_per_unit = table_.sectors_per_unit();
    return p;
}

bool VardelVolume::cat_in_place(int index, const Cat& cat) const {
    const VardelEntry& e = table_.entries.at(static_cast<std::size_t>(index));
    if (!cat.has_header()) return false;
    const CatHeader h = cat.header();
    return h.letter == e.letter && h.first_cylinder == e.first_cylinder;
}

bool VardelVolume::cat_past_end(const VardelPlace& p) {
    // Zero CAT sectors means nothing is read, so there is nothing to lie past the end. A device
    // that reports no count also gives false here.
    if (p.cat_sectors == 0) return false;
    auto count = sectors_.count();
    // First sector 1000 with 5 CAT sectors on a 1003-sector device: 1005 > 1003, so the CAT is
    // past the end.
    return count && p.first_sector + p.cat_sectors > *count;
}

Error VardelVolume::misplaced(int index) const { return texts::cat_misplaced(vardel_letter(index), geometry_hint_); }

std::vector<int> VardelVolume::misplaced_vardels() {
    std::vector<int> found;
    const std::uint32_t size = sectors_.sector_size();
    for (int k = 0; k < VARDEL_COUNT; ++k) {
        const VardelPlace p = place(k);
        if (p.cat_sectors == 0) continue;
        std::vector<std::uint8_t> header(size);
        const bool read = sectors_.read(p.first_sector, 1, header).ok();
        // An unreadable header counts as misplaced, the same as a foreign one.
        if (!read || !cat_in_place(k, Cat(std::move(header), size, table_.big_sectors))) found.push_back(k);
    }
    return found;
}

std::optional<VardelsReach> VardelVolume::reach() {
    // The guessed geometry is stored before the recheck, so it is kept even when the recheck still
    // finds misplaced headers and nothing is returned.
    if (!misplaced_vardels().empty()) {
        const auto guessed = guess_geometry(sectors_, table_);
        if (!guessed) return std::nullopt;
        sectors_per_cylinder_ = guessed->sectors_per_cylinder;
        if (!misplaced_vardels().empty()) return std::nullopt;
    }
    VardelsReach reach;
    // Starts just past the table copy, so a disk with no Vardels still reaches that far.
    reach.end = TABLE_COPY_SECTOR + 1;  // the table and its copy
    // The floor of 1 keeps the rounding below from dividing by zero.
    const std::uint64_t cylinder = std::max<std::uint32_t>(sectors_per_cylinder_, 1);
    for (int k = 0; k < VARDEL_COUNT; ++k) {
        const VardelPlace p = place(k);
        // Entries with neither size nor CAT are unused: they are not counted and do not extend the
        // reach.
        if (p.size_units == 0 && p.cat_sectors == 0) continue;
        ++reach.vardels;
        // A Vardel ends at the larger of its unit span and its CAT, rounded up to a whole
        // cylinder: with 1008 per cylinder, an end of 5000 gives (5000+1007)/1008*1008 = 5040.
        const std::uint64_t last = p.first_sector + std::max<std::uint64_t>(p.sector_span(), p.cat_sectors);
        reach.end = std::max(reach.end, (last + cylinder - 1) / cylinder * cylinder);
    }
    return reach;
}

Result<Cat> VardelVolume::read_cat(int index) {
    const VardelPlace p = place(index);
    // Zero CAT sectors gives an empty buffer and no read, returning a Cat over no bytes.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(p.cat_sectors) * sectors_.sector_size());
    if (cat_past_end(p)) return misplaced(index);
    if (p.cat_sectors != 0) {
        if (auto read = sectors_.read(p.first_sector, p.cat_sectors, bytes); !read)
            return texts::read_failed(read.error());
    }
    return Cat(std::move(bytes), sectors_.sector_size(), table_.big_sectors);
}

std::uint32_t VardelVolume::units_for(std::uint32_t bytes) const {
    const std::uint32_t unit = table_.big_sectors ? BIG_UNIT_BYTES : sectors_.sector_size();
    // Rounds up: with 512-byte sectors, 1 byte needs 1 unit, 1025 bytes need 3, and 0 bytes need
    // 0.
    return (bytes + unit - 1) / unit;
}

Result<void> VardelVolume::write_cat_sector(int index, const Cat& cat, std::uint32_t cat_sector) {
    const std::uint32_t size = sectors_.sector_size();
    // The sector is sliced from the in-memory CAT, so the caller must update cat.bytes() first;
    // CAT sector 0 is the header.
    const Bytes sector = Bytes(cat.bytes()).subspan(static_cast<std::size_t>(cat_sector) * size, size);
    if (auto written = sectors_.write(place(index).first_sector + cat_sector, 1, sector); !written)
        return texts::write_failed(written.error());
    return {};
}

namespace {

AddOutcome refused(AddStatus status, Error error) {
    AddOutcome out;
    out.status = status;
    out.error = std::move(error);
    return out;
}

}  // namespace

AddOutcome VardelVolume::add_file(int index, const NewVardelFile& file, Cat& cat) {
    const std::uint32_t units = units_for(file.data_bytes);
    // Refused before any read, and before the unit count is narrowed to std::uint8_t below.
    if (units > MAX_FILE_UNITS)
        return refused(AddStatus::TooLong, Error{texts::FILE_TOO_LONG, texts::CAPTION_ERROR, MessageIcon::Warning, {}});
    AddOutcome out = free_slot_for(index, file, units, cat);
    if (!out.added()) return out;
    // The caller's fields are copied in; the file then starts at the header's next free unit, so
    // files follow each other in slot order.
    static_cast<CatFileFields&>(out.entry) = file;
    out.entry.first_unit = cat.header().next_free_unit;
    out.entry.units = static_cast<std::uint8_t>(units);
    // The data first, then the CAT that points at it.
    if (auto written = write_file_data(index, out.entry, file.data); !written)
        return refused(AddStatus::DeviceFailed, written.error());
    if (auto written = write_new_entry(index, out.slot, out.entry, cat); !written)
        return refused(AddStatus::DeviceFailed, written.error());
    return out;
}

AddOutcome VardelVolume::free_slot_for(int index, const NewVardelFile& file, std::uint32_t units, Cat& cat) {
    const VardelPlace p = place(index);
    // A Vardel without CAT sectors has no CAT to hold the file.
    if (p.cat_sectors == 0) {
        // Clears `cat` so the caller does not keep a CAT from another Vardel.
        cat = Cat({}, sectors_.sector_size(), table_.big_sectors);
        return refused(AddStatus::NoPlaceInVardel, texts::save_error(texts::NO_PLACE_IN_VARDEL));
    }
    if (cat_past_end(p)) return refused(AddStatus::CatMisplaced, misplaced(index));
    auto read = read_cat(index);
    if (!read) return refused(AddStatus::DeviceFailed, read.error());
    cat = std::move(*read);
    if (!cat_in_place(index, cat)) return refused(AddStatus::CatMisplaced, misplaced(index));
    const CatHeader header = cat.header();
    // Widened before adding so the 16-bit field cannot wrap: next free 60000 plus 200 units
    // against a size of 60100 gives 60200 and is refused.
    if (static_cast<std::uint32_t>(header.next_free_unit) + units > header.size_units)
        return refused(AddStatus::NoPlaceInVardel, texts::save_error(texts::NO_PLACE_IN_VARDEL));

    // The slots end at the CAT sectors of the header, and never past what was read.
    const std::uint32_t per_sector = sectors_.sector_size() / CAT_ENTRY_SIZE;
    // Header sector excluded: with 3 CAT sectors, 2 sectors hold slots. The limit also never
    // exceeds the slots in the bytes actually read.
    const std::uint32_t header_slots = header.cat_sectors == 0 ? 0 : (header.cat_sectors - 1u) * per_sector;
    const std::uint32_t limit = std::min(header_slots, cat.slot_count());
    std::uint32_t k = 0;
    // Used slots are contiguous from the front, so the first unused one is the free slot, and
    // names are compared only among the slots before it.
    for (; k < limit && cat.slot_used(k); ++k) {
        if (cat.slot(k).name == file.name)
            return refused(AddStatus::NameExists, texts::named(texts::NAME_EXISTS, name_text(file.name)));
    }
    // Reached when every slot up to the limit is used, including when the limit is 0.
    if (k >= limit) return refused(AddStatus::NoPlaceInCat, texts::save_error(texts::NO_PLACE_IN_CAT));
    AddOutcome out;
    out.slot = k;
    return out;
}

Result<void> VardelVolume::write_file_data(int index, const CatEntry& entry, Bytes data) {
    // A zero-unit file writes nothing.
    if (entry.units == 0) return {};
    const std::uint32_t S = table_.sectors_per_unit();
    // Whole units, zero-filled; data longer than the units is cut at their end.
    std::vector<std::uint8_t> units(static_cast<std::size_t>(entry.units) * S * sectors_.sector_size(), 0);
    std::copy_n(data.begin(), std::min(data.size(), units.size()), units.begin());
    // Units are counted from the Vardel's first sector, where the CAT itself lies.
    const std::uint64_t at = place(index).first_sector + static_cast<std::uint64_t>(entry.first_unit) * S;
    if (auto written = sectors_.write(at, entry.units * S, units); !written) return texts::write_failed(written.error());
    return {};
}

Result<void> VardelVolume::write_new_entry(int index, std::uint32_t slot, const CatEntry& entry, Cat& cat) {
    // The header, which allocates the units, then the slot with the entry.
    // A write that fails may still have put part of its sector on the disk
    // (a short transfer), so a failure puts back what the CAT held, the
    // slot sector before the header.
    const std::vector<std::uint8_t> before = cat.bytes();
    write_cat_entry(MutableBytes(cat.bytes()).subspan(cat.slot_offset(slot), CAT_ENTRY_SIZE), entry);
    // Narrowed to 16 bits; free_slot_for already checked the sum against the Vardel's size.
    put_le16(cat.bytes(), HEADER_NEXT_FREE, static_cast<std::uint16_t>(entry.first_unit + entry.units));
    const std::uint32_t slot_sector = cat.slot_sector(slot);
    // The header goes first, so the units are allocated before any entry names them.
    if (auto written = write_cat_sector(index, cat, 0); !written) {
        cat.bytes() = before;
        restore_cat_sectors(index, cat, {0});
        return written.error();
    }
    if (auto written = write_cat_sector(index, cat, slot_sector); !written) {
        cat.bytes() = before;
        // Puts back the slot sector and then the header, the reverse of the write order.
        restore_cat_sectors(index, cat, {slot_sector, 0});
        return written.error();
    }
    return {};
}

Result<bool> VardelVolume::erase_file(int index, std::uint32_t entry, Cat& cat) {
    auto read = read_cat(index);
    if (!read) return read.error();
    cat = std::move(*read);
    // A missing header means no file to erase: false, not an error.
    if (!cat.has_header()) return false;  // no CAT, no file
    if (!cat_in_place(index, cat)) return misplaced(index);
    if (!cat.slot_used(entry)) return false;
    const CatEntry file = cat.slot(entry);
    // Only the last file may go, because erasing just moves the next free unit back by its units;
    // a later file's units would otherwise count as free.
    if (cat.slot_used(entry + 1)) return texts::named(texts::NOT_LAST_FILE, name_text(file.name));

    const std::vector<std::uint8_t> before = cat.bytes();
    const CatHeader header = cat.header();
    // Next free 120 with a 20-unit file gives 100.
    put_le16(cat.bytes(), HEADER_NEXT_FREE, static_cast<std::uint16_t>(header.next_free_unit - file.units));
    std::fill_n(cat.bytes().begin() + static_cast<std::ptrdiff_t>(cat.slot_offset(entry)), CAT_ENTRY_SIZE, 0);
    // The slot, then the header; a failure puts both back as they were,
    // the header first: the slot comes back only over units still counted
    // as allocated, so the file stays whole.
    if (auto written = write_cat_sector(index, cat, cat.slot_sector(entry)); !written) {
        cat.bytes() = before;
        restore_cat_sectors(index, cat, {cat.slot_sector(entry)});
        return written.error();
    }
    // The header follows the slot, so no entry ever lies over units counted as free.
    if (auto written = write_cat_sector(index, cat, 0); !written) {
        cat.bytes() = before;
        // The header is restored first, so the slot returns only over units still allocated.
        restore_cat_sectors(index, cat, {0, cat.slot_sector(entry)});
        return written.error();
    }
    return true;
}

// A failed rewrite ends the loop; the original error is the one the caller returns.
void VardelVolume::restore_cat_sectors(int index, const Cat& cat, std::initializer_list<std::uint32_t> cat_sectors) {
    // Best effort: the failure that led here is the one reported.
    for (std::uint32_t s : cat_sectors)
        if (!write_cat_sector(index, cat, s)) return;
}

VardelVolume::EraseReport VardelVolume::erase_files(const std::vector<ErasePick>& picks, EraseObserver& observer,
                                                    Cat& cat) {
    EraseReport report;
    for (const ErasePick& p : picks) {
        // Polled before each pick, so `taken` counts only the picks attempted.
        if (observer.stop_requested()) {
            report.stopped = true;
            break;
        }
        ++report.taken;
        // Every pick shares `cat`, which ends up holding the last CAT successfully read.
        auto done = erase_file(p.vardel, p.entry, cat);
        if (!done) {
            ++report.refused;
            // A refusal is reported and the run goes on; a false result (an empty slot) is taken
            // but counted neither as erased nor refused.
            observer.refused(done.error());
            continue;
        }
        if (*done) ++report.erased;
    }
    return report;
}

Result<std::vector<std::uint8_t>> VardelVolume::read_file_data(int index, const CatEntry& entry) {
    const VardelPlace p = place(index);
    const std::uint32_t S = p.sectors_per_unit;
    // Sized as units x S x sector size; zero units gives an empty buffer and no read.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(entry.units) * S * sectors_.sector_size());
    if (entry.units != 0) {
        const std::uint64_t at = p.first_sector + static_cast<std::uint64_t>(entry.first_unit) * S;
        if (auto read = sectors_.read(at, entry.units * S, data); !read) return texts::read_failed(read.error());
    }
    return data;
}

}  // namespace retrodisk
