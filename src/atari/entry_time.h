// A new time for an entry of the current directory (what setting a file's
// modification time does on a mounted volume): its DOS time and date, the
// seconds taken as UTC as "Add files" takes them, its sector written back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "atari/directory.h"
#include "atari/fat_volume.h"
#include "core/result.h"

namespace retrodisk {

// Nothing changes when the sector cannot be written.
Result<void> set_entry_time(FatVolume& volume, Directory& directory, std::size_t q, std::int64_t unix_seconds);

}  // namespace retrodisk
