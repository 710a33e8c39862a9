/*
 * Converts between UTF-8 strings and std::filesystem::path by copying the bytes through
 * std::u8string, so the path does the encoding on each platform. same_file compares two such
 * names.
 */
#include "platform/file_names.h"

#include <system_error>

namespace retrodisk {

std::filesystem::path path_of(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_of(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

bool same_file(const std::string& a, const std::string& b) {
    std::error_code ec;
    const bool same = std::filesystem::equivalent(path_of(a), path_of(b), ec);
    // A missing file or a failed query gives false instead of throwing.
    return !ec && same;
}

}  // namespace retrodisk
