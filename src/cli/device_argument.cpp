#include "cli/device_argument.h"
#include "disk/disk_texts.h"
#include "platform/file_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace retrodisk::cli {
namespace {

namespace fs = std::filesystem;

bool is_device_node(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::status(path_of(path), ec);
    return !ec && (fs::is_block_file(st) || fs::is_character_file(st));
}

}  // namespace

std::string DeviceArgument::label() const {
    return info ? "drive " + std::to_string(info->number) : path;
}

std::string DeviceArgument::caption_name() const { return info ? std::to_string(info->number) : path; }

std::optional<DeviceArgument> resolve_device(const std::string& argument, DriveAccess& drives, std::string& problem) {
    DeviceArgument device;
    device.argument = argument;
    if (argument.rfind("drive:", 0) == 0) {
        const std::string digit = argument.substr(6);
        if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9') {
            problem = "a drive is drive:0 to drive:9, not '" + argument + "'";
            return std::nullopt;
        }
        device.drive = true;
        device.info = drives.detect(digit[0] - '0');
        device.path = device.info->path;
        return device;
    }
    if (argument.empty()) {
        problem = "the device name is empty";
        return std::nullopt;
    }
    device.path = argument;
    device.drive = is_drive_path(argument) || is_device_node(argument);
    if (!device.drive) return device;
    if (const auto n = drive_number_for_name(drives, argument)) {
        device.info = drives.detect(*n);
        return device;
    }
    if (const auto n = drive_holding_part(drives, argument)) device.holder = drives.detect(*n);
    return device;
}

Result<std::unique_ptr<BlockDevice>> open_argument(const DeviceArgument& device, DriveAccess& drives, OpenMode mode) {
    if (device.info) return drives.open(device.info->number, mode);
    return open_device(device.path, mode);
}

std::uint64_t sectors_of_length(std::uint64_t length) { return length / PHYSICAL_SECTOR; }

std::uint64_t drive_sector_count(const DeviceArgument& device, BlockDevice& opened) {
    if (device.info && device.info->sectors != 0) return device.info->sectors;
    auto size = opened.size();
    return size ? sectors_of_length(*size) : 0;
}

std::optional<Error> refuse_drive_as_target(const std::string& target) {
    if (target.rfind("drive:", 0) == 0 || is_drive_path(target) || is_device_node(target))
        return disk_texts::save_file_failed(target + " is a drive, not an image file; use write to put an image onto a drive");
    return std::nullopt;
}

std::string reason_of(const Error& error) { return error.detail.empty() ? error.text : error.detail; }

Error device_open_refused(const DeviceArgument& device, const Error& error) {
    if (device.drive) return disk_texts::access_denied(device.label() + ": " + reason_of(error));
    return disk_texts::file_open_failed(reason_of(error));
}

}  // namespace retrodisk::cli
