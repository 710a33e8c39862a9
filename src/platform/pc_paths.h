// Names on the PC looked at and removed as they are: a symbolic link (on
// Windows any reparse point, a junction too) is never followed.
#pragma once

#include <string>

#include "core/result.h"

namespace retrodisk {

enum class PcPathKind { Missing, File, Folder, Link, Other };

// What `utf8_path` names, without following a link.
PcPathKind pc_path_kind(const std::string& utf8_path);

// Removes the file or link `utf8_path` itself (never what a link points
// to); a folder is not removed. Failure carries the system's reason in
// Error::detail.
Result<void> remove_pc_name(const std::string& utf8_path);

}  // namespace retrodisk
