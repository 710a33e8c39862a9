// The operations on a Vardel disk, over the logical sectors of the
// composed Device (data offset and halving already applied): open the
// table, locate a Vardel, read its CAT, add a file, erase the last file,
// read a file's data, hand back a Vardel's span.
//
// Every Device transfer is checked. An add writes the data, then the slot's
// CAT sector, then the header; an erase writes the slot's sector, then the
// header. When a step fails, the steps after it are not taken and the CAT
// sectors already (or partly) written get their old bytes back, so the CAT
// header always matches its slots and never counts data that did not reach
// the disk.
#pragma once

#include <initializer_list>
#include <vector>

#include "core/result.h"
#include "disk/sector_access.h"
#include "vardel/vardel_format.h"

namespace retrodisk {

// The browser's selection holds at most this many files; "Erase sel." and
// "Save sel." work on it.
constexpr std::size_t MAX_PICKS = 32;

// Where a Vardel lies, from its table entry and the sectors per cylinder.
struct VardelPlace {
    std::uint64_t first_sector = 0;
    std::uint32_t cat_sectors = 0;
    std::uint32_t size_units = 0;
    std::uint32_t sectors_per_unit = 1;
    // The sectors the Vardel covers: size in units x S.
    std::uint64_t sector_span() const { return static_cast<std::uint64_t>(size_units) * sectors_per_unit; }
};

// A file to add: the fields of its CAT entry, how many bytes its units
// must hold, and the data (shorter data is padded with zeros).
struct NewVardelFile {
    std::uint8_t type = 3;
    VardelName name{};
    std::uint16_t length = 0;
    std::uint16_t param1 = 0;
    std::uint16_t param2 = 0;
    std::uint16_t frame = 0;
    std::uint32_t data_bytes = 0;  // the units are counted from this
    Bytes data;
};

enum class AddStatus { Added, NoPlaceInVardel, NameExists, NoPlaceInCat, TooLong, DeviceFailed };

struct AddOutcome {
    AddStatus status = AddStatus::Added;
    std::uint32_t slot = 0;  // the slot filled
    CatEntry entry;          // as stored
    Error error;             // the message to show, unless Added

    bool added() const { return status == AddStatus::Added; }
};

class VardelVolume {
public:
    VardelVolume(SectorView& sectors, std::uint32_t sectors_per_cylinder)
        : sectors_(sectors), sectors_per_cylinder_(sectors_per_cylinder) {}

    // Reads sector 0 as the Vardel table.
    Result<void> load_table();
    const VardelTable& table() const { return table_; }
    SectorView& sectors() { return sectors_; }
    std::uint32_t sectors_per_cylinder() const { return sectors_per_cylinder_; }
    // A new geometry (a guessed one) places the Vardels anew.
    void set_sectors_per_cylinder(std::uint32_t n) { sectors_per_cylinder_ = n; }

    VardelPlace place(int index) const;
    // The CAT of Vardel `index`: its entry's CAT sectors from its first sector.
    Result<Cat> read_cat(int index);

    // Allocation units the data needs: bytes / sector size (plain) or / 1024
    // (big sectors), rounded up.
    std::uint32_t units_for(std::uint32_t bytes) const;

    // Adds a file by the format's rules, reading the CAT afresh into `cat`
    // (which keeps the updated CAT, or the one read when refused).
    AddOutcome add_file(int index, const NewVardelFile& file, Cat& cat);
    // Erases the file in slot `entry` of Vardel `index` if it is the last
    // one ("Not last file!" with its name as caption otherwise). Returns
    // false, with nothing changed, when that slot holds no file.
    Result<bool> erase_file(int index, std::uint32_t entry, Cat& cat);
    // A file's data: its unit count x S sectors from its first unit.
    Result<std::vector<std::uint8_t>> read_file_data(int index, const CatEntry& entry);

private:
    Result<void> write_cat_sector(int index, const Cat& cat, std::uint32_t cat_sector);
    // Writes CAT sectors of `cat` again, in order, after a failed write.
    void restore_cat_sectors(int index, const Cat& cat, std::initializer_list<std::uint32_t> cat_sectors);

    SectorView& sectors_;
    std::uint32_t sectors_per_cylinder_;
    VardelTable table_;
};

}  // namespace retrodisk
