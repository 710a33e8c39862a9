/*
 * Gives times as whole seconds since 1970, rounding down with floor, so a time just before 1970
 * becomes -1, not 0. File times are moved from file_clock to system_clock first, and an unreadable
 * time gives nothing.
 */
#include "platform/file_times.h"

#include <chrono>
#include <system_error>

namespace retrodisk {

std::int64_t current_unix_seconds() {
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()).time_since_epoch().count();
}

std::optional<std::int64_t> last_write_seconds(const std::filesystem::path& file) {
    std::error_code error;
    const auto written = std::filesystem::last_write_time(file, error);
    if (error) return std::nullopt;
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::floor<std::chrono::seconds>(system).time_since_epoch().count();
}

}  // namespace retrodisk
