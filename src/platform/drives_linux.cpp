// Linux drives: the whole disks that sysfs lists, numbered in natural order.
#include <array>

#include "platform/drives.h"

#include "platform/platform_texts.h"

namespace retrodisk {
namespace {

class LinuxDriveAccess final : public DriveAccess {
public:
    DriveInfo detect(int n) override {
        const std::vector<DriveInfo> drives = scan();
        if (n >= 0 && static_cast<std::size_t>(n) < drives.size()) return drives[static_cast<std::size_t>(n)];
        DriveInfo none;
        none.number = n;
        return none;
    }

    // The disk that drive n was when it was last detected, so that a stick
    // plugged in meanwhile cannot shift the numbers under the user.
    Result<std::unique_ptr<BlockDevice>> open(int n, OpenMode mode) override {
        if (n < 0 || n >= DRIVE_COUNT) return no_drive(n);
        if (paths_[static_cast<std::size_t>(n)].empty()) scan();
        const std::string& path = paths_[static_cast<std::size_t>(n)];
        if (path.empty()) return no_drive(n);
        return open_device(path, mode);
    }

private:
    std::vector<DriveInfo> scan() {
        std::vector<DriveInfo> drives = scan_sysfs_drives("/sys", "/proc");
        paths_ = {};
        for (const DriveInfo& d : drives) paths_[static_cast<std::size_t>(d.number)] = d.path;
        return drives;
    }

    static Error no_drive(int n) {
        return platform_texts::file_open_failed("no drive " + std::to_string(n));
    }

    std::array<std::string, DRIVE_COUNT> paths_{};
};

}  // namespace

std::unique_ptr<DriveAccess> system_drive_access(DriveSizeEstimate /*estimate*/) { return std::make_unique<LinuxDriveAccess>(); }

}  // namespace retrodisk
