// Disk initialisation: the layout of 36 new Vardels, proposed from a table
// of shares and changed a cylinder or a CAT sector at a time, and writing it.
//
// Sizes are whole cylinders; a Vardel's CAT has its slot sectors + 1
// sectors. S is the sectors per allocation unit (1, or 2 / 4 with big
// sectors), D the cylinder where Vardel A begins (1 to 255).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/result.h"
#include "disk/sector_access.h"
#include "vardel/vardel_format.h"

namespace retrodisk {

// Default shares of the place for Vardels, in thousandths (they sum to 1000).
extern const std::array<std::uint32_t, VARDEL_COUNT> VARDEL_SHARES;

constexpr std::uint32_t MIN_SLOT_SECTORS = 1;  // the CAT buttons' lower bound
constexpr std::uint32_t MAX_SLOT_SECTORS = 254;
constexpr std::uint32_t SECTORS_PER_SLOT_SECTOR = 244;  // the proposal's slot sectors: size / 244
constexpr std::uint32_t UNITS_PER_VARDEL = 65536;

struct PlannedVardel {
    std::int64_t cylinders = 0;
    std::uint32_t slot_sectors = 0;
};

class VardelLayout {
public:
    // The geometry as the main window's fields gave it, and the form.
    VardelLayout(std::uint32_t sector_size, std::int32_t heads, std::int32_t sectors_per_track, std::int32_t cylinders);

    std::uint32_t sector_size() const { return sector_size_; }
    std::int32_t heads() const { return heads_; }
    std::int32_t sectors_per_track() const { return sectors_per_track_; }
    std::int32_t cylinders() const { return cylinders_; }
    std::uint32_t sectors_per_unit() const { return sectors_per_unit_; }
    std::uint32_t data_at() const { return data_at_; }
    bool big_sectors() const { return sectors_per_unit_ != 1; }
    const PlannedVardel& vardel(int k) const { return vardels_.at(static_cast<std::size_t>(k)); }

    std::int64_t sectors_per_cylinder() const;
    std::int64_t disk_sectors() const;
    std::int64_t place_sectors() const;  // disk sectors - D x sectors per cylinder
    std::int64_t total_sectors() const;  // the sum of all Vardel sizes
    std::int64_t free_sectors() const { return place_sectors() - total_sectors(); }
    // Sectors in KB: / 2 or / 4, rounded toward zero.
    std::int64_t kb(std::int64_t sectors) const { return sectors / (sector_size_ == 256 ? 4 : 2); }

    // The proposal from the shares with the current D and S.
    void propose();
    // "Data at:" with `typed` (the edit's number): D = typed mod 256, 0 gives 1.
    void set_data_at(std::uint64_t typed);
    // "Big sectors": ticking makes the geometry 8 heads x 32 sectors with
    // the same disk sectors (returned, for the sector count) and S 2 or 4;
    // unticking gives S 1 and keeps the geometry. Then a new proposal.
    std::int64_t set_big_sectors(bool ticked);

    // The "<" and ">" buttons; false when the limit keeps the value.
    bool shrink(int k);
    bool grow(int k);
    bool fewer_slots(int k);
    bool more_slots(int k);
    // Sets what the buttons would reach (limits kept): for the command line.
    void set_cylinders(int k, std::int64_t cylinders);
    void set_slot_sectors(int k, std::uint32_t slots);

    // The list line: "A -  3840 KB   496".
    std::string line(int k) const;
    std::int64_t slot_count(int k) const;   // slot sectors x 16 (512) or x 8 (256)
    std::int64_t data_kb(int k) const;      // (size - slot sectors - 1) in KB
    std::int64_t share(int k) const;        // thousandths of the place

    // What "Perform Init" writes. A Vardel of 0 cylinders gets 0 CAT
    // sectors: it has no CAT, so no header lands on the next one's sector.
    VardelTable table() const;
    std::int64_t first_cylinder(int k) const;
    // Why this layout cannot be written, if it cannot.
    Result<void> check() const;

private:
    std::int64_t cap_sectors() const { return static_cast<std::int64_t>(sectors_per_unit_) * UNITS_PER_VARDEL; }

    std::uint32_t sector_size_;
    std::int32_t heads_, sectors_per_track_, cylinders_;
    std::uint32_t sectors_per_unit_ = 1;
    std::uint32_t data_at_ = 1;
    std::array<PlannedVardel, VARDEL_COUNT> vardels_{};
};

// "Perform Init": checks the layout and the Device's size, then writes
// each Vardel's CAT header and empty CAT sectors and the table to sectors 2
// and 0. Every write is checked; the first failure ends it.
Result<void> write_vardel_layout(SectorView& sectors, const VardelLayout& layout);
// The writing part alone: for each Vardel with CAT sectors its header (next
// free unit = first data unit = CAT sectors / S rounded up) and CAT sectors
// - 1 zero sectors, then the table to sector 2 and last to sector 0, so a
// failure part way leaves sector 0 as it was (its old bytes are written
// back when its own write fails) and no table points at a missing CAT.
Result<void> write_empty_vardels(SectorView& sectors, const VardelTable& table, std::uint64_t sectors_per_cylinder);

}  // namespace retrodisk
