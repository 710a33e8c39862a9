// DEVICE on the command line: an image file, "drive:N", or the system's
// own name of a drive ("/dev/sdb", "\\.\PhysicalDrive1"), mapped to its
// number when detection lists it.
#pragma once

#include "platform/file_names.h"

#include <memory>
#include <optional>
#include <string>

#include "core/result.h"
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

// Opens it: a listed drive through DriveAccess, anything else by its path.
// Errors are the opener's own; callers put the system's texts on them.
Result<std::unique_ptr<BlockDevice>> open_argument(const DeviceArgument& device, DriveAccess& drives, OpenMode mode);

// The size of a drive in 512-byte sectors: detection's, else the device's own.
std::uint64_t drive_sector_count(const DeviceArgument& device, BlockDevice& opened);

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
