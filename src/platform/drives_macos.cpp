// macOS drives: /dev/disk0 to /dev/disk9, read through their raw twins
// /dev/rdiskN. `system` and `mounted` come from the mounted file systems'
// device names (/dev/disk3s1 lies on disk 3).
#if defined(__APPLE__)
#include <fcntl.h>
#include <sys/disk.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/param.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include "platform/drives.h"

#include "platform/platform_texts.h"

namespace retrodisk {
namespace {

std::string disk_path(int n) { return "/dev/disk" + std::to_string(n); }
std::string raw_disk_path(int n) { return "/dev/rdisk" + std::to_string(n); }

// "/dev/disk3s1s1" -> 3; -1 for anything else.
int disk_number_of(const char* device) {
    constexpr const char* PREFIX = "/dev/disk";
    // Returns -1 for any name outside /dev/diskN, including a prefix with no digit after it.
    if (std::strncmp(device, PREFIX, std::strlen(PREFIX)) != 0) return -1;
    const char* p = device + std::strlen(PREFIX);
    if (*p < '0' || *p > '9') return -1;
    int n = 0;
    // Reading stops at the first non-digit, so "/dev/disk3s1s1" gives 3. It also stops once n
    // reaches 1000, which keeps a long run of digits from overflowing.
    for (; *p >= '0' && *p <= '9' && n < 1000; ++p) n = n * 10 + (*p - '0');
    return n;
}

std::set<int> mounted_disks() {
    std::set<int> disks;
    struct statfs* mounts = nullptr;
    const int count = getmntinfo(&mounts, MNT_NOWAIT);
    // A mount that is not on /dev/diskN adds -1, which no drive number matches. If getmntinfo
    // fails, count is not positive and the set stays empty.
    for (int i = 0; i < count; ++i) disks.insert(disk_number_of(mounts[i].f_mntfromname));
    return disks;
}

int root_disk() {
    struct statfs root{};
    // If statfs fails, no drive is marked as the system drive.
    if (statfs("/", &root) != 0) return -1;
    return disk_number_of(root.f_mntfromname);
}

class MacDriveAccess final : public DriveAccess {
public:
    DriveInfo detect(int n) override {
        DriveInfo d;
        d.number = n;
        if (n < 0 || n >= DRIVE_COUNT) return d;
        d.path = disk_path(n);
        // The size is asked through the raw twin. If the open or either ioctl fails, sectors stays
        // 0, which marks the drive as not there.
        const int fd = ::open(raw_disk_path(n).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            std::uint64_t blocks = 0;
            std::uint32_t block_size = 0;
            if (::ioctl(fd, DKIOCGETBLOCKCOUNT, &blocks) == 0 && ::ioctl(fd, DKIOCGETBLOCKSIZE, &block_size) == 0) {
                d.sectors = blocks * block_size / PHYSICAL_SECTOR;
            }
            ::close(fd);
        }
        d.system = root_disk() == n;
        // The mount table is read again on every detect, so the flag follows disks mounted or
        // ejected since the last call.
        d.mounted = mounted_disks().count(n) > 0;
        return d;
    }

    Result<std::unique_ptr<BlockDevice>> open(int n, OpenMode mode) override {
        if (n < 0 || n >= DRIVE_COUNT)
            return platform_texts::file_open_failed("no drive " + std::to_string(n));
        // Unlike detect, which reports the plain /dev/diskN path, open always uses the raw
        // /dev/rdiskN.
        return open_device(raw_disk_path(n), mode);
    }
};

}  // namespace

std::unique_ptr<DriveAccess> system_drive_access(DriveSizeEstimate /*estimate*/) { return std::make_unique<MacDriveAccess>(); }

}  // namespace retrodisk
#endif
