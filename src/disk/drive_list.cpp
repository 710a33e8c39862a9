/*
 * Formats one drive-list line: the number, then for a drive of known size an optional "Removable,"
 * marker, the sector count and whole megabytes, cut to DRIVE_LINE_CHARS.
 */
#include "disk/drive_list.h"

namespace retrodisk {

std::string drive_list_line(const DriveInfo& drive) {
    std::string line = std::to_string(drive.number) + ": ";
    if (drive.sectors == 0) return line + " - - - -";
    if (drive.removable) line += "Removable, ";
    // Each 2048 sectors of 512 bytes make one MB, rounded down: 3987456 sectors give 1947.
    line += std::to_string(drive.sectors) + " sectors = " + std::to_string(drive.sectors / 2048) + " MB";
    if (line.size() > DRIVE_LINE_CHARS) line.resize(DRIVE_LINE_CHARS);
    return line;
}

}  // namespace retrodisk
