// DEVICE on the command line: an image file, "drive:N", or the system's
// own name of a drive ("/dev/sdb", "\\.\PhysicalDrive1"), mapped to its
// number when detection lists it.
#pragma once

#include "platform/file_names.h"

#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
#include "disk/device_door.h"
#include "disk/drive_list.h"
#include "platform/drives.h"
#include "platform/file_device.h"

namespace retrodisk::cli {

struct DeviceArgument {
    std::string argument;           // as given
    std::string path;               // the file, or the system's path of the drive
    bool drive = false;             // a physical drive, listed or not
    std::optional<DriveInfo> info;  // detection's entry for a listed drive
    // For a part of a listed drive ("/dev/sdb1"), that drive's entry.
    std::optional<DriveInfo> holder;

    bool listed() const { return info.has_value(); }
    // "drive 1", or the path of a drive detection does not list.
    std::string label() const;
    // The digit of the window's captions ("Write to drive 1"), or the path.
    std::string caption_name() const;
};

// Resolves the argument; an empty result with `problem` set is a usage error.
std::optional<DeviceArgument> resolve_device(const std::string& argument, DriveAccess& drives, std::string& problem);

// The DeviceState DEVICE stands for before it is opened: a listed drive by
// its number and path, an unlisted one by its path (with the listed drive
// it is a part of), an image file by its path.
DeviceState named_state(const DeviceArgument& device);

// What selecting DEVICE through the door found.
struct SelectedDevice {
    Recognition recognition;
    ImageFormat opened_format = RAW;     // an image file: the format it was opened in
    std::optional<Error> read_failure;  // a drive whose sector 0 could not be read
};

// Selects DEVICE into `state` as the window selects a drive or opens an
// image file: a drive as the door selects it, an image file in `format`,
// else in the one its first bytes suggest. A drive that does not open fails
// with the opener's error; an image file with "File open failed." or what
// its probe found.
Result<SelectedDevice> select_argument(const DeviceArgument& device, DriveAccess& drives, DeviceState& state,
                                       std::optional<ImageFormat> format = std::nullopt);

// The whole sectors of a file: its length / 512.
std::uint64_t sectors_of_length(std::uint64_t length);

// A target file of read, create, convert and swap must not be a drive: an
// error that says so, or nothing.
std::optional<Error> refuse_drive_as_target(const std::string& target);

// The detail of an open error: the system's reason.
std::string reason_of(const Error& error);

// A DEVICE that did not open, with the system's reason: "Admin ?: Access to
// drive denied" for a drive, "Error: File open failed." for an image file
// (whose trouble is no matter of rights to a drive).
Error device_open_refused(const DeviceArgument& device, const Error& error);

}  // namespace retrodisk::cli
