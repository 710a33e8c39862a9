// Folders on the PC.
#pragma once

#include <filesystem>

#include "core/result.h"

namespace retrodisk {

// Creates `folder`; one that exists already is used as it is. Anything else
// of that name (a file, or a link, even to a folder) fails.
Result<void> make_folder(const std::filesystem::path& folder);

}  // namespace retrodisk
