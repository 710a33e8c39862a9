// Renaming a file or folder of an open volume, within its folder or into
// another folder of the same volume (what rename does on a mounted volume).
// The entry keeps its attributes, time, first cluster and size; only its
// name and the folder that holds it change, and a moved folder's ".." is
// made to name its new parent.
//
// Within one folder the name is rewritten in place: one sector, so a stop
// leaves the old name or the new one. Across folders the order is: the old
// entry is marked deleted, then (for a folder) its ".." is rewritten, then
// the new entry is written. A stop between the steps leaves the chain owned
// by no entry, which fsck.fat frees as lost clusters; it never leaves two
// entries owning one chain (a cross-link that fsck.fat can only mend by
// cutting one of the two files), nor a folder whose ".." names a parent
// that does not hold it.
#pragma once

#include <cstddef>

#include "atari/directory.h"
#include "atari/fat_volume.h"
#include "core/result.h"

namespace retrodisk {

// Gives the entry at position q of `from` the name `name` in `to` (which
// may be the same folder as `from`: then pass the same Directory twice).
// Refused, with nothing changed: a name already in `to` (name_exists_file),
// or no free entry in `to` (dir_full_file). The caller sees to it that a
// folder is not moved into itself or below itself.
Result<void> rename_entry(FatVolume& volume, Directory& from, std::size_t q, Directory& to, const ShortName& name);

}  // namespace retrodisk
