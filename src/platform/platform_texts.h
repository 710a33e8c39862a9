// The message texts of the system's files and drives, in one place. The
// areas above (disk, atari, the windows) show the same words from here.
#pragma once

#include <string>

#include "core/result.h"

namespace retrodisk::platform_texts {

inline constexpr const char* FILE_OPEN_FAILED = "File open failed.";

// "Error: File open failed." (error icon): a PC file or a drive could not
// be opened or made; `detail` says which and what the system said.
Error file_open_failed(std::string detail);

}  // namespace retrodisk::platform_texts
