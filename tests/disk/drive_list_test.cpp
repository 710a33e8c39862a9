/*
 * Checks the line drive_list_line builds for one drive: its number, "Removable" when set, the
 * sector count and whole megabytes, or a dashed placeholder when the size is zero.
 */
#include "disk/drive_list.h"

#include <gtest/gtest.h>

namespace retrodisk {
namespace {

DriveInfo drive(int number, std::uint32_t sectors, bool removable = false) {
    DriveInfo d;
    d.number = number;
    d.sectors = sectors;
    d.removable = removable;
    return d;
}

TEST(DriveListLine, ShowsSizeInSectorsAndMegabytes) {
    struct Case {
        DriveInfo drive;
        const char* line;
    };
    // Megabytes are sectors / 2048 rounded down: 2047 gives 0, and 4294967295 / 2048 = 2097151.99
    // gives 2097151.
    const Case cases[] = {
        {drive(1, 3987456, true), "1: Removable, 3987456 sectors = 1947 MB"},
        {drive(0, 2047), "0: 2047 sectors = 0 MB"},
        {drive(2, 2048), "2: 2048 sectors = 1 MB"},
        {drive(3, 0), "3:  - - - -"},
        {drive(4, 0, true), "4:  - - - -"},  // no size, no "Removable"
        {drive(9, 4294967295u, true), "9: Removable, 4294967295 sectors = 2097151 MB"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, drive_list_line(c.drive));
}

TEST(DriveListLine, TheLongestLineFitsTheListLimit) {
    // The widest drive number, the largest count and "Removable" together.
    EXPECT_LE(drive_list_line(drive(-2147483647 - 1, 4294967295u, true)).size(), DRIVE_LINE_CHARS);
}

}  // namespace
}  // namespace retrodisk
