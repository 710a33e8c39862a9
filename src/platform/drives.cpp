#include "platform/drives.h"
namespace retrodisk {
std::vector<DriveInfo> detect_all(DriveAccess& drives) {
    std::vector<DriveInfo> all;
    for (int n = 0; n < DRIVE_COUNT; ++n) all.push_back(drives.detect(n));
    return all;
}
}  // namespace retrodisk
