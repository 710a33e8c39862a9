/*
 * Resolves the names a user types for a drive to the numbers DriveAccess gives drives, by
 * comparing each name with the path that detection reports for drive 0 up to DRIVE_COUNT - 1.
 * Every lookup detects each drive again and keeps nothing between calls. A name matches either as
 * written or after a /dev symlink is resolved. Windows names are compared without case. A macOS
 * raw name (/dev/rdiskN) matches its plain twin.
 */
#include "platform/drives.h"

#include <algorithm>
#include <cctype>
#include <system_error>

namespace retrodisk {
namespace {

// Each char is cast to unsigned char before tolower, because tolower is undefined for negative
// char values. Strings of different lengths never match.
bool same_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Does `name` name the drive that detection found at `path`?
bool names_drive(const std::string& name, const std::string& path) {
    if (path.empty()) return false;
    if (name == path) return true;
    // Windows device names ignore case, and "//./" is the same as "\\.\".
    if (starts_with(path, "\\\\.\\")) {
        std::string wide = name;
        std::replace(wide.begin(), wide.end(), '/', '\\');
        return same_ignoring_case(wide, path);
    }
    // The raw twin of a macOS disk: /dev/rdisk4 for /dev/disk4.
    if (starts_with(path, "/dev/disk") && starts_with(name, "/dev/rdisk")) return name.substr(6) == path.substr(5);
    return false;
}

// "/dev/disk/by-id/usb-..." and other symlinks to the device node.
std::string resolved_dev_name(const std::string& name) {
    // Only /dev names are resolved. If canonical fails (the name is missing or is no link), the
    // name is kept as written.
    if (!starts_with(name, "/dev/")) return name;
    std::error_code ec;
    const auto real = std::filesystem::canonical(name, ec);
    return ec ? name : real.string();
}

bool all_digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "/dev/sdb1" of "/dev/sdb", "/dev/mmcblk0p1" of "/dev/mmcblk0", "/dev/disk4s1" of "/dev/disk4".
bool is_part_of(const std::string& part, const std::string& disk) {
    // The part must be an absolute name that is strictly longer than the disk name and begins with
    // it, so the rest below is never empty.
    if (disk.empty() || !starts_with(disk, "/") || part.size() <= disk.size() || !starts_with(part, disk))
        return false;
    const std::string_view rest = std::string_view(part).substr(disk.size());
    // "/dev/sdb" + "1" needs only digits after it. "/dev/mmcblk0" + "p1" or "/dev/disk4" + "s1"
    // needs a 'p' or 's' first, so that "/dev/sdb" is not taken as part of "/dev/sd".
    const bool disk_ends_in_digit = std::isdigit(static_cast<unsigned char>(disk.back())) != 0;
    if (!disk_ends_in_digit) return all_digits(rest);
    return (rest[0] == 'p' || rest[0] == 's') && all_digits(rest.substr(1));
}

// The plain macOS name of a raw one: /dev/disk4s1 for /dev/rdisk4s1.
std::string plain_name(std::string name) {
    // Index 5 is the 'r' right after "/dev/", so "/dev/rdisk4s1" becomes "/dev/disk4s1".
    if (starts_with(name, "/dev/rdisk")) name.erase(5, 1);
    return name;
}

}  // namespace

std::vector<DriveInfo> detect_all(DriveAccess& drives) {
    std::vector<DriveInfo> all;
    for (int n = 0; n < DRIVE_COUNT; ++n) all.push_back(drives.detect(n));
    return all;
}

std::optional<int> drive_number_for_name(DriveAccess& drives, const std::string& name) {
    // "drive:7" gives 7 straight away, without asking detection.
    if (name.size() == 7 && starts_with(name, "drive:") && name[6] >= '0' && name[6] <= '9') return name[6] - '0';
    const std::string resolved = resolved_dev_name(name);
    for (int n = 0; n < DRIVE_COUNT; ++n) {
        const std::string path = drives.detect(n).path;
        // The name is tried both as written and resolved. The lowest drive number that matches
        // wins.
        if (names_drive(name, path) || names_drive(resolved, path)) return n;
    }
    return std::nullopt;
}

std::optional<int> drive_holding_part(DriveAccess& drives, const std::string& name) {
    const std::string part = plain_name(resolved_dev_name(name));
    for (int n = 0; n < DRIVE_COUNT; ++n) {
        const std::string path = drives.detect(n).path;
        if (path.empty()) continue;
        // Both sides are resolved and made plain, so "/dev/rdisk4s1", or a link to it, finds the
        // drive detected as "/dev/disk4".
        if (is_part_of(part, plain_name(resolved_dev_name(path)))) return n;
    }
    return std::nullopt;
}

}  // namespace retrodisk
