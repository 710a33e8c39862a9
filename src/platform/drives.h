// The physical drives of this machine, numbered 0 to 9.
//
// Windows: drive n is "\\.\PhysicalDriveN"; its size and product come from
// the disk driver (partition information and storage descriptor), or, when
// the driver gives none, from what its contents suggest (the estimate the
// caller supplies: the Atari partition chain on its sector 0).
// Linux: the whole-disk block devices of /sys/block (no partitions, loop,
// ram, zram, device-mapper or optical devices), in a stable order by name,
// numbered 0 to 9. macOS: /dev/diskN for N = 0 to 9, read as /dev/rdiskN.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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

// The size in 512-byte sectors that a drive's contents suggest when the
// system gives none (0: none found). The layers above know the formats.
using DriveSizeEstimate = std::function<std::uint64_t(BlockDevice&)>;

// The real drives of this machine; `estimate` sizes a drive whose system
// gives no size (Windows only; none: such a drive shows no size).
std::unique_ptr<DriveAccess> system_drive_access(DriveSizeEstimate estimate);

// Drive numbers 0 to 9 with their info, in order.
std::vector<DriveInfo> detect_all(DriveAccess& drives);

// The drive number that `name` stands for: "drive:N" (N = 0 to 9), or the
// system's own name of a detected drive ("/dev/sdb", a /dev symlink to it,
// "\\.\PhysicalDrive1" in any case, "/dev/disk4" or "/dev/rdisk4").
// Empty when the name is no drive that detection numbers.
// The one resolver of drive names: the window, the command line and the
// tests all go through it.
std::optional<int> drive_number_for_name(DriveAccess& drives, const std::string& name);

// The detected drive that `name` is a part (a partition) of: "/dev/sdb1" of
// "/dev/sdb", "/dev/mmcblk0p1" of "/dev/mmcblk0", "/dev/disk4s1" of
// "/dev/disk4" (and of their raw or linked names). Empty when none.
std::optional<int> drive_holding_part(DriveAccess& drives, const std::string& name);

// Linux: the whole disks of `sys_root`/block in natural order by name
// (sda < sdz < sdaa, nvme1n1 < nvme10n1), without loop, ram, zram,
// device-mapper, md, optical, floppy or unconnected nbd devices; the first
// ten, numbered 0 to 9. `system` and `mounted` come from
// `proc_root`/self/mountinfo and `proc_root`/swaps. The roots are /sys and
// /proc on a running system, a folder of fake files in tests.
std::vector<DriveInfo> scan_sysfs_drives(const std::filesystem::path& sys_root,
                                         const std::filesystem::path& proc_root);

}  // namespace retrodisk
