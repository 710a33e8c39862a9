/*
 * Sets only a file's modification time with utimensat, in whole seconds. The access entry is
 * UTIME_OMIT, so it stays as it was, and a failure is reported with the file's name and the
 * system's error text.
 */
#include "platform/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/platform_texts.h"

namespace retrodisk {

Result<void> set_file_times(const std::filesystem::path& file, std::int64_t unix_seconds) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(unix_seconds);
    times[1].tv_nsec = 0;
    // AT_FDCWD resolves a relative path against the current directory, and flag 0 follows a
    // symbolic link to its target.
    if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0)
        return platform_texts::file_time_not_set(file.filename().string(), std::strerror(errno));
    return {};
}

}  // namespace retrodisk
