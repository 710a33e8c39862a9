// "Write PT" and "PT from file": a new Atari root sector from the rows of
// "Seek P", and sector 0 restored from a file.
//
// The root entries written (Atari root sector, big-endian fields):
//
//   0x1C6 + 12k  1  flag, 1
//   + 1          3  "GEM" for a found row; "XGM" for a row in a chain
//   + 4          4  start: part_start, or part_start - 1 (the extended root
//                   sector before the boot sector) for "XGM"
//   + 8          4  size: part_size
//
// Every other byte of the sector stays as it was.
#pragma once

#include <array>
#include <span>

#include "atari/partition_search.h"
#include "atari/partition_table.h"
#include "core/result.h"
#include "disk/device_state.h"
#include "disk/sector_access.h"

namespace retrodisk {

// Fills entries k = 0..3 of `sector0` from rows[k] while rows[k] is not
// empty (part_start 0); a row in a chain fills an "XGM" entry and ends the
// filling. Returns how many entries were filled.
int fill_root_entries(MutableBytes sector0, std::span<const FoundPartition> rows);

// "Write PT" keeps every byte of sector 0 but the entries it fills. Over a
// DOS master boot record the disk would then still read as one, its
// signature kept, with partitions made up from the new entries: such a
// sector 0 is refused, with `where` (the Device) as the detail.
Result<void> check_table_writable(Bytes sector0, const std::string& where);

struct WriteTableOutcome {
    int filled = 0;  // entries filled; 0 means sector 0 was not written
};

// "Write PT" after the file was chosen: first the Device's sector 0 as it
// is stored goes to `backup` (512 bytes, checked and flushed; a failure
// ends the operation before anything else happens); then the entries are
// filled into `sector0` (the dialog's copy) and, when at least one was,
// `sector0` is written to raw sector 0 of `device`, unswapped. A sector 0
// that check_table_writable refuses is refused before anything is written.
Result<WriteTableOutcome> write_partition_table(BlockDevice& device, Sector0& sector0,
                                                std::span<const FoundPartition> rows, BlockDevice& backup);

// What the dialog's short recognition makes of a new sector 0: the
// signature tested first, then the media byte of a FAT16 boot sector.
struct TableKind {
    ContentKind content_kind = CONTENT_UNKNOWN;
    bool gemdos_swapped = false;
};
TableKind recognise_table_sector(Bytes sector0);

// The sector of a partition table file named `name`; a file of any other
// length than 512 bytes is refused (a shorter one would leave bytes of the
// old sector 0, a longer one is no saved sector).
Result<Sector0> read_table_file(BlockDevice& file, const std::string& name);

// "PT from file" after the file was read: `sector0` written to raw sector 0
// of `device` as it is (no question, no swapping).
Result<void> restore_partition_table(BlockDevice& device, const Sector0& sector0);

}  // namespace retrodisk
