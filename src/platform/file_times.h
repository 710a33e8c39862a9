// The times of PC files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/result.h"

namespace retrodisk {

// Sets the creation time (where the system keeps one that can be set: not
// on Linux or macOS, whose files have none to set) and the last-write time
// of an existing file, to `unix_seconds` UTC. The last-access time is left.
Result<void> set_file_times(const std::filesystem::path& file, std::int64_t unix_seconds);

// The system's clock now, in whole seconds since 1970 (UTC).
std::int64_t current_unix_seconds();

// The last-write time of a file in seconds since 1970 (UTC), if known.
std::optional<std::int64_t> last_write_seconds(const std::filesystem::path& file);

}  // namespace retrodisk
