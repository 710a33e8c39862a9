// The physical drives of this machine, numbered 0 to 9.
//
// Windows: drive n is "\\.\PhysicalDriveN"; its size and product come from
// the disk driver (partition information and storage descriptor), or, when
// the driver gives none, from the Atari partition chain on its sector 0.
// Linux: the whole-disk block devices of /sys/block (no partitions, loop,
// ram, zram, device-mapper or optical devices), in a stable order by name,
// numbered 0 to 9. macOS: /dev/diskN for N = 0 to 9, read as /dev/rdiskN.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disk/drive_list.h"
#include "platform/file_device.h"

namespace retrodisk {

// How the program reaches drives; the main window and the command line get
// one, tests give them a fake with memory devices.
class DriveAccess {
public:
    virtual ~DriveAccess() = default;
    // Detect drive n: number, path, size, removable, product, system/mounted.
    // Never fails: a drive that is not there has size 0.
    virtual DriveInfo detect(int n) = 0;
    // Opens drive n (as detected last) in the given mode.
    virtual Result<std::unique_ptr<BlockDevice>> open(int n, OpenMode mode) = 0;
};

// The real drives of this machine.
std::unique_ptr<DriveAccess> system_drive_access();

// Drive numbers 0 to 9 with their info, in order.
std::vector<DriveInfo> detect_all(DriveAccess& drives);

}  // namespace retrodisk
