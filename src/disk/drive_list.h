// The drive list: what detection found for drives 0 to 9, and the lines
// the list box and `retrodisk drives` show.
#pragma once

#include <string>

#include "disk/block_device.h"
#include "disk/device_state.h"

namespace retrodisk {

struct DriveInfo {
    int number = 0;
    std::string path;          // what the system opens: "\\.\PhysicalDrive1", "/dev/sdb"
    std::uint64_t sectors = 0; // size in 512-byte sectors, 0 when none found
    bool removable = false;
    std::string product;       // at most 30 characters, empty when none
    bool system = false;       // holds the running system (Windows folder, "/")
    bool mounted = false;      // holds a mounted volume
};

constexpr std::size_t DRIVE_LINE_CHARS = 60;

// Above this many sectors a physical drive is taken for a PC disk: writing
// onto it, a tool dialog on it and initialising it ask "Probably PC disk!"
// first. The one limit for every such question.
constexpr std::uint64_t PC_DISK_SECTORS = 4000000;
constexpr bool probably_pc_disk(std::uint64_t drive_sectors) { return drive_sectors > PC_DISK_SECTORS; }

// "1: Removable, 3987456 sectors = 1947 MB", or "1:  - - - -" with no size.
std::string drive_list_line(const DriveInfo& drive);

}  // namespace retrodisk
