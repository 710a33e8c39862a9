/*
 * Turns Unix seconds into a FILETIME and writes it as both the creation and the last-write time,
 * through a handle opened only to write attributes. The access time is passed as null and stays
 * unchanged, and failures report the numeric system error.
 */
#include "platform/file_times.h"

#include <windows.h>

#include "platform/platform_texts.h"

namespace retrodisk {

Result<void> set_file_times(const std::filesystem::path& file, std::int64_t unix_seconds) {
    // File times count 100-nanosecond steps from 1601-01-01 UTC.
    const std::uint64_t ticks = static_cast<std::uint64_t>(unix_seconds + 11644473600LL) * 10000000ULL;
    FILETIME stamp;
    stamp.dwLowDateTime = static_cast<DWORD>(ticks);
    stamp.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return platform_texts::file_time_not_set(file.filename().string(), "error " + std::to_string(GetLastError()));
    const BOOL set = SetFileTime(handle, &stamp, nullptr, &stamp);
    // The error is read before CloseHandle, so the close cannot replace it.
    const DWORD error = GetLastError();
    CloseHandle(handle);
    if (!set)
        return platform_texts::file_time_not_set(file.filename().string(), "error " + std::to_string(error));
    return {};
}

}  // namespace retrodisk
