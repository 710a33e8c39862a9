// The operations on a Vardel disk, over the logical sectors of the
// composed Device (data offset and halving already applied): open the
// table, locate a Vardel, read its CAT, add a file, erase the last file,
// read a file's data, hand back a Vardel's span.
//
// Before any write, the CAT header found where the table and the geometry
// place a Vardel must carry that Vardel's letter and first cylinder: with a
// wrong geometry the "CAT" is some other sector, and nothing is written.
//
// Every Device transfer is checked, and the writes go in an order that a
// stop or a kill at any moment leaves safe: an add writes the data, then the
// header (the units become allocated), then the slot's CAT sector (the
// entry); an erase writes the slot's sector (the entry goes), then the
// header (the units are given back). So no entry ever lies over units the
// header counts as free; at worst a few units stay allocated to no file.
// When a step fails, the steps after it are not taken and the sectors
// already (or partly) written get their old bytes back, in the reverse
// order, each only when the one before it was put back.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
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

// A file to add: the fields of its CAT entry (a code file unless told
// otherwise), how many bytes its units must hold, and the data (shorter
// data is padded with zeros).
constexpr std::uint8_t CODE_FILE_TYPE = 3;
struct NewVardelFile : CatFileFields {
    NewVardelFile() { type = CODE_FILE_TYPE; }
    std::uint32_t data_bytes = 0;  // the units are counted from this
    Bytes data;
};

enum class AddStatus { Added, NoPlaceInVardel, NameExists, NoPlaceInCat, TooLong, CatMisplaced, DeviceFailed };

struct AddOutcome {
    AddStatus status = AddStatus::Added;
    std::uint32_t slot = 0;  // the slot filled
    CatEntry entry;          // as stored
    Error error;             // the message to show, unless Added

    bool added() const { return status == AddStatus::Added; }
};

// How far the Vardels of a disk reach: how many there are (with a size or
// a CAT) and the sector after the last one.
struct VardelsReach {
    int vardels = 0;
    std::uint64_t end = 0;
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
    // The words a refusal for a misplaced CAT adds: how this face finds the
    // right geometry ("Guess geo.", or the command line's guess and --chs).
    void set_geometry_hint(std::string hint) { geometry_hint_ = std::move(hint); }
    // True when the CAT header carries the letter and first cylinder of
    // Vardel `index`'s table entry.
    bool cat_in_place(int index, const Cat& cat) const;
    // The Vardels with CAT sectors whose header (read one sector each) is
    // not in place; a header that cannot be read counts too.
    std::vector<int> misplaced_vardels();
    // The CAT of Vardel `index`: its entry's CAT sectors from its first
    // sector (refused as misplaced when they lie past the end of the disk).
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
    // Erases the picked files in pick order, each against its CAT read
    // afresh (see erase_file), asking `observer` to stop before each one.
    struct ErasePick {
        int vardel = 0;
        std::uint32_t entry = 0;
    };
    class EraseObserver {
    public:
        virtual ~EraseObserver() = default;
        // A file that stays: "Not last file!", a misplaced CAT, a failed transfer.
        virtual void refused(const Error& /*error*/) {}
        // The poll between files: true ends the run there.
        virtual bool stop_requested() { return false; }
    };
    struct EraseReport {
        unsigned erased = 0;
        unsigned refused = 0;
        std::size_t taken = 0;  // picks looked at before the end or the stop
        bool stopped = false;
    };
    EraseReport erase_files(const std::vector<ErasePick>& picks, EraseObserver& observer, Cat& cat);
    // The reach of the Vardels, each to the end of its last cylinder (a
    // Vardel of 65536 units keeps 65535 in its entry). The CAT headers must
    // be where the geometry places them; when they are not, the geometry
    // "Guess geo." finds is taken (and kept). Nothing when neither places them.
    std::optional<VardelsReach> reach();
    // A file's data: its unit count x S sectors from its first unit.
    Result<std::vector<std::uint8_t>> read_file_data(int index, const CatEntry& entry);

private:
    // add_file's steps. The first free slot of Vardel `index` for a file of
    // `units` units, with the CAT read afresh into `cat`: an outcome that
    // is Added with that slot, or the refusal.
    AddOutcome free_slot_for(int index, const NewVardelFile& file, std::uint32_t units, Cat& cat);
    // The file's units from its first one, `data` padded with zeros.
    Result<void> write_file_data(int index, const CatEntry& entry, Bytes data);
    // The entry into slot `slot` of `cat` and onto the disk, with the header
    // that allocates its units.
    Result<void> write_new_entry(int index, std::uint32_t slot, const CatEntry& entry, Cat& cat);
    Result<void> write_cat_sector(int index, const Cat& cat, std::uint32_t cat_sector);
    // Writes CAT sectors of `cat` again, in order, after a failed write.
    // Stops at the first sector that cannot be put back: the ones after it
    // depend on it (see the write order above).
    void restore_cat_sectors(int index, const Cat& cat, std::initializer_list<std::uint32_t> cat_sectors);
    Error misplaced(int index) const;
    // A CAT past the end of the Device: the geometry places it wrongly.
    bool cat_past_end(const VardelPlace& p);

    SectorView& sectors_;
    std::uint32_t sectors_per_cylinder_;
    VardelTable table_;
    std::string geometry_hint_;
};

}  // namespace retrodisk
