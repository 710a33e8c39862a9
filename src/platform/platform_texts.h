// The message texts of the system's files and drives, in one place. The
// areas above (disk, atari, the windows) show the same words from here.
#pragma once

#include <string>

#include "core/result.h"

namespace retrodisk::platform_texts {

inline constexpr const char* FILE_OPEN_FAILED = "File open failed.";
inline constexpr const char* READ_FAILED = "Read failed.";
inline constexpr const char* WRITE_FAILED = "Write failed.";
inline constexpr const char* FILE_TIME_NOT_SET = "File time not set.";
inline constexpr const char* FOLDER_CREATE_ERROR = "Folder create error.";

// "Error: File open failed." (error icon): a PC file or a drive could not
// be opened or made; `detail` says which and what the system said.
Error file_open_failed(std::string detail);
// "Error: Read failed." and "Error: Write failed." (error icon): a transfer
// of a file or drive failed; `detail` says where and what the system said.
Error read_failed(std::string detail);
Error write_failed(std::string detail);
// "File time not set." (warning icon), captioned with the file's name.
Error file_time_not_set(std::string file_name, std::string detail);
// "Folder create error." (error icon): `detail` says why.
Error folder_create_error(std::string detail);

}  // namespace retrodisk::platform_texts
