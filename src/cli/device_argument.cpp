/*
 * Turns the DEVICE argument into a DeviceArgument, then into a DeviceState for a drive or an image
 * file, and opens it through the door. resolve_device runs first. named_state describes its result
 * before anything is opened, and select_argument fills that same state by selecting it. The
 * remaining functions refuse a drive where an image file is wanted, and word an open failure as a
 * drive's access message or a file's open message.
 */
#include "cli/device_argument.h"
#include "disk/device_door.h"
#include "disk/disk_texts.h"
#include "platform/file_names.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace retrodisk::cli {
namespace {

namespace fs = std::filesystem;

// A status error counts as "not a device", so a path that does not exist falls through to being
// treated as an image file.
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
    // Exactly one digit must follow "drive:": "drive:12" and a bare "drive:" are both refused.
    if (argument.rfind("drive:", 0) == 0) {
        const std::string digit = argument.substr(6);
        if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9') {
            problem = "a drive is drive:0 to drive:9, not '" + argument + "'";
            return std::nullopt;
        }
        device.drive = true;
        // The digit's character code minus '0' gives the number: "drive:3" becomes 3. The path is
        // then taken from detection's entry.
        device.info = drives.detect(digit[0] - '0');
        device.path = device.info->path;
        return device;
    }
    if (argument.empty()) {
        problem = "the device name is empty";
        return std::nullopt;
    }
    device.path = argument;
    // A path is a drive when the platform recognises it as a drive name or when the filesystem
    // reports a block or character device.
    device.drive = is_drive_path(argument) || is_device_node(argument);
    if (!device.drive) return device;
    if (const auto n = drive_number_for_name(drives, argument)) {
        device.info = drives.detect(*n);
        return device;
    }
    // A drive that detection does not list stays without info, so named_state treats it as
    // unlisted. It records the listed drive it is part of, if any.
    if (const auto n = drive_holding_part(drives, argument)) device.holder = drives.detect(*n);
    return device;
}

DeviceState named_state(const DeviceArgument& device) {
    DeviceState state;
    state.device_path = device.path;
    if (device.info) {
        state.device_number = device.info->number;
        state.listed_sectors = device.info->sectors;
    } else if (device.drive) {
        state.device_number = DEVICE_UNLISTED_DRIVE;
        if (device.holder) state.holding_drive = device.holder->number;
    } else {
        state.device_number = DEVICE_IMAGE_FILE;
    }
    return state;
}

Result<SelectedDevice> select_argument(const DeviceArgument& device, DriveAccess& drives, DeviceState& state,
                                       std::optional<ImageFormat> format) {
    SelectedDevice selected;
    // A listed drive is selected by its entry, an unlisted one by its path and its holder's
    // number. Only an open failure is an error; an unreadable sector 0 is passed back in
    // read_failure.
    if (device.drive) {
        const DriveSelection found =
            device.info ? select_drive(state, drives, *device.info)
                        : select_unlisted_drive(state, device.path,
                                                device.holder ? std::optional<int>(device.holder->number) : std::nullopt);
        if (found.open_failure) return *found.open_failure;
        selected.recognition = found.recognition;
        selected.read_failure = found.read_failure;
        return selected;
    }
    // Without --format, the format comes from probing the file, and a failed probe is returned as
    // is.
    if (!format) {
        auto guessed = guessed_image_format(device.path);
        if (!guessed) return guessed.error();
        format = *guessed;
    }
    auto recognised = select_image_file(state, device.path, *format);
    if (!recognised) return recognised.error();
    selected.recognition = *recognised;
    // Only image files set opened_format; for a drive it stays RAW.
    selected.opened_format = *format;
    return selected;
}

// Integer division drops a partial last sector: with 512-byte sectors, 1000 bytes give 1.
std::uint64_t sectors_of_length(std::uint64_t length) { return length / PHYSICAL_SECTOR; }

// The same tests as resolve_device, run on the text alone without asking detection, so an unlisted
// drive is refused too.
std::optional<Error> refuse_drive_as_target(const std::string& target) {
    if (target.rfind("drive:", 0) == 0 || is_drive_path(target) || is_device_node(target))
        return disk_texts::save_file_failed(target + " is a drive, not an image file; use write to put an image onto a drive");
    return std::nullopt;
}

// Falls back to the error's text when it carries no detail.
std::string reason_of(const Error& error) { return error.detail.empty() ? error.text : error.detail; }

Error device_open_refused(const DeviceArgument& device, const Error& error) {
    // A drive's message begins with its label, e.g. "drive 1: REASON".
    if (device.drive) return disk_texts::access_denied(device.label() + ": " + reason_of(error));
    return disk_texts::file_open_failed(reason_of(error));
}

}  // namespace retrodisk::cli
