/*
 * Plans and writes a new Vardel disk. VardelLayout holds the geometry, the cylinder where Vardels
 * start, and each Vardel's cylinders and slot sectors. propose() shares the cylinders out, the
 * editing calls adjust one Vardel within the cap, and table() turns the plan into a Vardel table.
 * write_vardel_layout checks the plan, then writes every CAT before the table.
 */
#include "vardel/vardel_layout.h"

#include <algorithm>
#include <vector>

#include "vardel/vardel_texts.h"

namespace retrodisk {

namespace texts = vardel_texts;

// Per-mille shares of the cylinders after data_at_, one per Vardel in letter order; together they
// add up to 1000.
const std::array<std::uint32_t, VARDEL_COUNT> VARDEL_SHARES = {
    60, 60, 40, 35, 30, 40, 35, 30, 10, 20, 20, 40, 45, 30, 10, 35, 10, 45,  // A to R
    90, 60, 15, 30, 30, 10, 10, 10,                                          // S to Z
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15,                                  // 0 to 9
};

VardelLayout::VardelLayout(std::uint32_t sector_size, std::int32_t heads, std::int32_t sectors_per_track,
                           std::int32_t cylinders)
    : sector_size_(sector_size), heads_(heads), sectors_per_track_(sectors_per_track), cylinders_(cylinders) {}

std::int64_t VardelLayout::sectors_per_cylinder() const {
    // Negative geometry fields give 0, which the other calls treat as having no geometry.
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(heads_) * sectors_per_track_);
}

std::int64_t VardelLayout::disk_sectors() const { return sectors_per_cylinder() * std::max(cylinders_, 0); }

std::int64_t VardelLayout::place_sectors() const {
    return disk_sectors() - static_cast<std::int64_t>(data_at_) * sectors_per_cylinder();
}

std::int64_t VardelLayout::total_sectors() const {
    std::int64_t total = 0;
    for (const PlannedVardel& v : vardels_) total += v.cylinders * sectors_per_cylinder();
    return total;
}

void VardelLayout::propose() {
    const std::int64_t spc = sectors_per_cylinder();
    // Cylinders before data_at_ are not shared out; if data_at_ lies past the last cylinder,
    // nothing is.
    const std::int64_t available = std::max<std::int64_t>(0, static_cast<std::int64_t>(cylinders_) - data_at_);
    const std::int64_t cap = cap_sectors();
    std::int64_t carry = 0;
    for (std::size_t k = 0; k < vardels_.size(); ++k) {
        PlannedVardel& v = vardels_[k];
        if (spc == 0) {  // no geometry: nothing to share
            v = PlannedVardel{};
            continue;
        }
        // x is the share in thousandths of a cylinder; size takes the whole cylinders and carry
        // collects the fraction in sectors. Once carry reaches a whole cylinder, the Vardel gets
        // one more. For example, with 990 cylinders and spc 256, A gets x = 59400, size 59 and
        // carry 15206 - 15104 = 102.
        const std::int64_t x = available * VARDEL_SHARES[k];
        std::int64_t size = x / 1000;
        // A Vardel over the cap is cut to it, and its excess sectors go into carry for the Vardels
        // after it.
        if (size * spc > cap) {
            const std::int64_t capped = cap / spc;
            carry += (size - capped) * spc;
            size = capped;
        } else {
            carry += x * spc / 1000 - size * spc;
            while (carry >= spc && (size + 1) * spc <= cap) {
                ++size;
                carry -= spc;
            }
        }
        v.cylinders = size;
        // Proposes one slot sector per SECTORS_PER_SLOT_SECTOR sectors of the Vardel, never more
        // than MAX_SLOT_SECTORS.
        v.slot_sectors = static_cast<std::uint32_t>(std::min<std::int64_t>(size * spc / SECTORS_PER_SLOT_SECTOR, MAX_SLOT_SECTORS));
    }
}

void VardelLayout::set_data_at(std::uint64_t typed) {
    // Only the low byte of the typed value is kept, and 0 becomes 1; for example 256 gives 1 and
    // 300 gives 44.
    data_at_ = static_cast<std::uint32_t>(typed % 256);
    if (data_at_ == 0) data_at_ = 1;
}

std::int64_t VardelLayout::set_big_sectors(bool ticked) {
    const std::int64_t disk = disk_sectors();
    if (ticked) {
        // The big kind uses 8 x 32, which is 256 sectors per cylinder, and keeps the disk size
        // rounded down; 100000 sectors give 390 cylinders.
        heads_ = 8;
        sectors_per_track_ = 32;
        cylinders_ = static_cast<std::int32_t>(std::min<std::int64_t>(disk / 256, INT32_MAX));
        sectors_per_unit_ = BIG_UNIT_BYTES / sector_size_;
    } else {
        sectors_per_unit_ = 1;
    }
    // Every Vardel is proposed again for the new geometry and unit size, so earlier edits are
    // replaced.
    propose();
    return disk;
}

bool VardelLayout::shrink(int k) {
    PlannedVardel& v = vardels_.at(static_cast<std::size_t>(k));
    if (v.cylinders <= 0) return false;
    --v.cylinders;
    return true;
}

bool VardelLayout::grow(int k) {
    PlannedVardel& v = vardels_.at(static_cast<std::size_t>(k));
    // Without a geometry a cylinder holds nothing: no size to give.
    if (sectors_per_cylinder() == 0 || (v.cylinders + 1) * sectors_per_cylinder() > cap_sectors()) return false;
    ++v.cylinders;
    return true;
}

bool VardelLayout::fewer_slots(int k) {
    PlannedVardel& v = vardels_.at(static_cast<std::size_t>(k));
    // Not below 1: a proposal of 0 slot sectors rises to that bound.
    if (v.slot_sectors == MIN_SLOT_SECTORS) return false;
    v.slot_sectors = v.slot_sectors == 0 ? MIN_SLOT_SECTORS : v.slot_sectors - 1;
    return true;
}

bool VardelLayout::more_slots(int k) {
    PlannedVardel& v = vardels_.at(static_cast<std::size_t>(k));
    if (v.slot_sectors >= MAX_SLOT_SECTORS) return false;
    ++v.slot_sectors;
    return true;
}

void VardelLayout::set_cylinders(int k, std::int64_t cylinders) {
    // Steps one cylinder at a time through shrink and grow, so their floor and cap hold; the loop
    // stops at the nearest count it can reach.
    while (vardel(k).cylinders > cylinders && shrink(k)) {}
    while (vardel(k).cylinders < cylinders && grow(k)) {}
}

void VardelLayout::set_slot_sectors(int k, std::uint32_t slots) {
    // Goes through fewer_slots and more_slots, so asking for 0 from a non-zero count ends at
    // MIN_SLOT_SECTORS.
    while (vardel(k).slot_sectors > slots && fewer_slots(k)) {}
    while (vardel(k).slot_sectors < slots && more_slots(k)) {}
}

static std::string right_aligned(std::int64_t value, std::size_t width) {
    std::string text = std::to_string(value);
    if (text.size() < width) text.insert(0, width - text.size(), ' ');
    return text;
}

std::string VardelLayout::line(int k) const {
    const PlannedVardel& v = vardel(k);
    // For example, Vardel C of 2048 KB with 240 slots reads "C -  2048 KB   240".
    return std::string(1, vardel_letter(k)) + " - " + right_aligned(kb(v.cylinders * sectors_per_cylinder()), 5) +
           " KB  " + right_aligned(slot_count(k), 4);
}

std::int64_t VardelLayout::slot_count(int k) const {
    // A slot sector holds sector size / 32 entries: 16 in the 512-byte form and 8 in the 256-byte
    // form.
    return static_cast<std::int64_t>(vardel(k).slot_sectors) * (sector_size_ / CAT_ENTRY_SIZE);
}

std::int64_t VardelLayout::data_kb(int k) const {
    const PlannedVardel& v = vardel(k);
    return kb(v.cylinders * sectors_per_cylinder() - v.slot_sectors - 1);
}

std::int64_t VardelLayout::share(int k) const {
    const std::int64_t place = place_sectors();
    if (place <= 0) return 0;  // no place for Vardels: no share of it
    return vardel(k).cylinders * sectors_per_cylinder() * 1000 / place;
}

std::int64_t VardelLayout::first_cylinder(int k) const {
    // Vardels follow each other from data_at_ with no gap; k = VARDEL_COUNT gives the cylinder
    // after the last Vardel.
    std::int64_t first = data_at_;
    for (int i = 0; i < k; ++i) first += vardel(i).cylinders;
    return first;
}

VardelTable VardelLayout::table() const {
    VardelTable table;
    table.sector_size = sector_size_;
    table.big_sectors = big_sectors();
    for (int k = 0; k < VARDEL_COUNT; ++k) {
        const PlannedVardel& v = vardel(k);
        VardelEntry& e = table.entries[static_cast<std::size_t>(k)];
        e.letter = static_cast<std::uint8_t>(vardel_letter(k));
        e.first_cylinder = static_cast<std::uint16_t>(first_cylinder(k));
        // A Vardel of 0 cylinders gets no CAT; any other has its slot sectors plus the header
        // sector.
        e.cat_sectors = v.cylinders == 0 ? 0 : static_cast<std::uint8_t>(v.slot_sectors + 1);
        // Sizes over 65535 units are stored as 65535; for example, 256 cylinders of 256 sectors in
        // the plain kind would be 65536 units.
        e.size_units = static_cast<std::uint16_t>(
            std::min<std::int64_t>(v.cylinders * sectors_per_cylinder() / sectors_per_unit_, 65535));
    }
    return table;
}

Result<void> VardelLayout::check() const {
    if (sectors_per_cylinder() == 0) return texts::init_refused(texts::NO_GEOMETRY);
    // The message gives the sectors the plan needs, the leading cylinders included, next to the
    // disk's size.
    if (free_sectors() < 0)
        return texts::init_refused(texts::VARDELS_PAST_END,
                                   "they need " + std::to_string(data_at_ * sectors_per_cylinder() + total_sectors()) +
                                       " sectors, the disk has " + std::to_string(disk_sectors()));
    for (int k = 0; k < VARDEL_COUNT; ++k) {
        if (first_cylinder(k) > 65535)
            return texts::init_refused(texts::CYLINDER_TOO_HIGH,
                                       std::string("Vardel ") + vardel_letter(k) + " at cylinder " +
                                           std::to_string(first_cylinder(k)));
        const PlannedVardel& v = vardel(k);
        // The CAT, made of the slot sectors plus the header, must fit inside the Vardel's own
        // sectors.
        if (v.cylinders != 0 && v.slot_sectors + 1 > v.cylinders * sectors_per_cylinder())
            return texts::init_refused(texts::CAT_LARGER_THAN_VARDEL, std::string("Vardel ") + vardel_letter(k));
    }
    return {};
}

Result<void> write_empty_vardels(SectorView& sectors, const VardelTable& table, std::uint64_t sectors_per_cylinder) {
    // The table goes last: until sector 0 holds it, the disk reads as it did
    // (a Vardel of the new table never points at a CAT not yet written).
    // What sector 0 held is kept to put back should its write fail part way.
    std::vector<std::uint8_t> old_table(sectors.sector_size());
    if (auto read = sectors.read(0, 1, old_table); !read) return texts::read_failed(read.error());

    // The CAT fills whole units, so the first data unit rounds up: 5 CAT sectors with S = 2 give
    // 3.
    const std::uint32_t S = table.sectors_per_unit();
    for (const VardelEntry& e : table.entries) {
        if (e.cat_sectors == 0) continue;  // a Vardel of 0 cylinders has no CAT
        CatHeader h;
        h.first_data_unit = static_cast<std::uint8_t>((e.cat_sectors + S - 1) / S);
        h.next_free_unit = h.first_data_unit;
        h.size_units = e.size_units;
        h.cat_sectors = e.cat_sectors;
        h.letter = e.letter;
        h.first_cylinder = e.first_cylinder;
        std::vector<std::uint8_t> cat(static_cast<std::size_t>(e.cat_sectors) * sectors.sector_size(), 0);
        const std::vector<std::uint8_t> header = build_cat_header(h, sectors.sector_size());
        std::copy(header.begin(), header.end(), cat.begin());
        const std::uint64_t first = static_cast<std::uint64_t>(e.first_cylinder) * sectors_per_cylinder;
        if (auto written = sectors.write(first, e.cat_sectors, cat); !written)
            return texts::write_failed(written.error());
    }

    const std::vector<std::uint8_t> table_sector = build_vardel_table(table);
    // The copy is written first, so a failure here leaves sector 0 holding its old table.
    if (auto written = sectors.write(TABLE_COPY_SECTOR, 1, table_sector); !written) return texts::write_failed(written.error());
    if (auto written = sectors.write(0, 1, table_sector); !written) {
        (void)sectors.write(0, 1, old_table);  // best effort; the failure is what is reported
        return texts::write_failed(written.error());
    }
    return {};
}

Result<void> write_vardel_layout(SectorView& sectors, const VardelLayout& layout) {
    if (auto ok = layout.check(); !ok) return ok;
    // first_cylinder(VARDEL_COUNT) is the cylinder after the last Vardel, so this is the sector
    // count the plan reaches.
    const std::int64_t needed = layout.first_cylinder(VARDEL_COUNT) * layout.sectors_per_cylinder();
    auto count = sectors.count();
    if (!count) return texts::read_failed(count.error());
    if (static_cast<std::uint64_t>(needed) > *count)
        return texts::init_refused(texts::VARDELS_PAST_END, "they need " + std::to_string(needed) +
                                                                " sectors, the device holds " + std::to_string(*count));

    if (auto written = write_empty_vardels(sectors, layout.table(), layout.sectors_per_cylinder()); !written)
        return written;
    // A failed flush is reported as a write failure even though every sector write succeeded.
    if (auto flushed = sectors.device().flush(); !flushed) return texts::write_failed(flushed.error());
    return {};
}

}  // namespace retrodisk
