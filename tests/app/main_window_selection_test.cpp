// Drive selection and the geometry buttons.
#include <gtest/gtest.h>

#include <cstring>

#include "../../resources/resource_ids.h"
#include "support/memory_drives.h"

namespace retrodisk {
namespace {

using testing::WindowRig;
using Sector = std::vector<std::uint8_t>;

// Builds a 512-byte sector that the test expects to be read as an 8-bit PLUSIDEDOS disk. Each
// character of the 16-character mark goes into an even byte, with the odd byte left at 0.
// Cylinders are split low byte at 64 and high byte at 66, so 1024 gives 0 and 4. Heads go at 68
// and sectors per track at 70.
Sector plusidedos_8bit(int cylinders, int heads, int sectors) {
    Sector s(512, 0);
    const char* mark = "PLUSIDEDOS      ";
    for (std::size_t i = 0; i < 16; ++i) s[2 * i] = static_cast<std::uint8_t>(mark[i]);
    s[64] = static_cast<std::uint8_t>(cylinders & 0xFF);
    s[66] = static_cast<std::uint8_t>(cylinders >> 8);
    s[68] = static_cast<std::uint8_t>(heads);
    s[70] = static_cast<std::uint8_t>(sectors);
    return s;
}

// Places three letters near the end of the sector, with the pair at 456 and 457 in reversed order;
// the selection test expects CONTENT_GEMDOS with gemdos_swapped set.
Sector gemdos_swapped() {
    Sector s(512, 0);
    s[454] = 'G', s[457] = 'E', s[456] = 'M';
    return s;
}

// Letters are spaced 12 bytes apart at the start and 2 bytes apart near the end. The selection
// test expects this layout to read as CONTENT_VARDEL and to tick IDC_HDF256.
Sector vardel_8bit() {
    Sector s(512, 0);
    s[0] = 'A', s[12] = 'B', s[24] = 'C', s[444] = 'J', s[446] = 'R';
    return s;
}

// One drive in slot 5 and everything the window should show after it is selected. The geometry
// strings are the exact field texts expected.
struct SelectionCase {
    const char* name;
    std::uint32_t sectors;
    // When false, only the slot's sector count is set and no sector 0 is supplied.
    bool readable;
    Sector sector0;
    const char* content;
    std::string heads, sectors_per_track, cylinders;
    ContentKind kind;
    bool swapped;
    bool hdf256;
};

TEST(MainWindowSelection, ShowsTheDriveItsGeometryAndWhatItHolds) {
    // Derived geometries: 50000 / (4 x 32) = 390.6 gives 390 cylinders, and 1000 / (2 x 32) = 15.6
    // gives 15. For 263656 / (16 x 32) = 514.9 the result is 514, and for 263655 / (8 x 32) =
    // 1029.9 it is 1029. At 999 sectors and in the empty slot the fields show 32, 32 and 0. The
    // PLUSIDEDOS case takes 1024/16/63 straight from its sector.
    const SelectionCase cases[] = {
        {"empty slot", 0, false, {}, " ", "32", "32", "0", CONTENT_UNKNOWN, false, false},
        {"unreadable drive", 50000, false, {}, " ", "4", "32", "390", CONTENT_UNKNOWN, false, false},
        {"blank drive of 1000", 1000, true, Sector(512, 0), " ", "2", "32", "15", CONTENT_UNKNOWN, false, false},
        {"blank drive of 999", 999, true, Sector(512, 0), " ", "32", "32", "0", CONTENT_UNKNOWN, false, false},
        {"8-bit PLUSIDEDOS", 600000, true, plusidedos_8bit(1024, 16, 63), "PLUSIDEDOS 256 byte sect", "16", "63",
         "1024", CONTENT_UNKNOWN, false, true},
        {"swapped GemDos", 263656, true, gemdos_swapped(), "GemDos SW", "16", "32", "514", CONTENT_GEMDOS, true, false},
        {"8-bit Vardel", 263655, true, vardel_8bit(), "Vardel DoS 8-bit", "8", "32", "1029", CONTENT_VARDEL, false,
         true},
    };
    for (const SelectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        if (c.readable)
            rig.drives.add(5, c.sectors, c.sector0);
        else
            rig.drives.slot(5).info.sectors = c.sectors;
        rig.drives.slot(5).info.product = "CARD READER";
        rig.start();
        // A non-zero start sector is typed first so that the check at 84 shows selection resets it
        // to 0.
        rig.ui.type(IDC_START_SECTOR, "77");

        rig.select_drive(5);

        const DeviceState& s = rig.state();
        EXPECT_EQ(s.device_number, 5);
        EXPECT_EQ(s.sector_count, c.sectors);
        EXPECT_EQ(rig.ui.text(IDC_SELECTED), "Drive 5 selected");
        EXPECT_EQ(rig.ui.text(IDC_CONTENT), c.content);
        EXPECT_EQ(rig.ui.text(IDC_COUNT_LINE), " ");
        EXPECT_EQ(rig.ui.text(IDC_PRODUCT), "CARD READER");
        EXPECT_EQ(rig.ui.text(IDC_SECTOR_COUNT), std::to_string(c.sectors));
        EXPECT_EQ(rig.ui.text(IDC_START_SECTOR), "0");
        EXPECT_EQ(rig.ui.text(IDC_HEADS), c.heads);
        EXPECT_EQ(rig.ui.text(IDC_SECTORS_PER_TRACK), c.sectors_per_track);
        EXPECT_EQ(rig.ui.text(IDC_CYLINDERS), c.cylinders);
        EXPECT_EQ(s.content_kind, c.kind);
        EXPECT_EQ(s.gemdos_swapped, c.swapped);
        EXPECT_EQ(rig.ui.checked(IDC_HDF256), c.hdf256);
        EXPECT_EQ(rig.ui.checked(IDC_RAW), !c.hdf256);
        EXPECT_FALSE(rig.ui.checked(IDC_HDF));
        EXPECT_TRUE(rig.ui.message_boxes.empty());  // nothing is reported, not even an unreadable drive
    }
}

// Drive 2 is blank, so any GemDos kind or swap flag left after the check must come from drive 1's
// selection.
TEST(MainWindowSelection, ASecondSelectionForgetsWhatTheFirstFound) {
    WindowRig rig;
    rig.drives.add(1, 263656, gemdos_swapped());
    rig.drives.add(2, 263656, Sector(512, 0));
    rig.start();
    rig.select_drive(1);
    rig.select_drive(2);
    EXPECT_EQ(rig.state().content_kind, CONTENT_UNKNOWN);
    EXPECT_FALSE(rig.state().gemdos_swapped);
    EXPECT_EQ(rig.ui.text(IDC_CONTENT), " ");
    EXPECT_EQ(rig.ui.text(IDC_SELECTED), "Drive 2 selected");
}

// The typed geometry, the button pressed and what the window should hold afterwards.
struct GeometryCase {
    int button;
    std::string sectors_per_track, heads, cylinders;  // typed
    std::uint32_t count;
    std::string shown_sectors, shown_heads, shown_cylinders;
    std::string count_field, count_line;
};

// LBA takes the typed 63 x 16 x 1000 = 1008000 as the count. It then shows 32 per track, 8 heads
// and 1008000 / 256 = 3937.5, cut to 3937 cylinders, leaving the count field and start sector
// alone. Size CHS writes the product into the count field and count line and resets the start
// sector. Where a field is empty or not a number, the count comes out 0 and the typed text stays.
TEST(MainWindowGeometry, SizeChsAndLba) {
    const GeometryCase cases[] = {
        {IDC_LBA, "63", "16", "1000", 1008000, "32", "8", "3937", "5", " "},
        {IDC_SIZE_CHS, "63", "16", "1000", 1008000, "63", "16", "1000", "1008000", "Sec. count set: 1008000"},
        {IDC_SIZE_CHS, "32", "", "10", 0, "32", "", "10", "0", "Sec. count set: 0"},
        {IDC_SIZE_CHS, " 32x", "8abc", "x", 0, " 32x", "8abc", "x", "0", "Sec. count set: 0"},
        {IDC_SIZE_CHS, "32", "8", "10", 2560, "32", "8", "10", "2560", "Sec. count set: 2560"},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.button == IDC_LBA ? "LBA" : "Size CHS " + c.heads);
        WindowRig rig;
        rig.start();
        rig.ui.type(IDC_SECTOR_COUNT, "5");
        rig.ui.type(IDC_START_SECTOR, "9");
        rig.ui.set_text(IDC_COUNT_LINE, " ");
        rig.ui.type(IDC_SECTORS_PER_TRACK, c.sectors_per_track);
        rig.ui.type(IDC_HEADS, c.heads);
        rig.ui.type(IDC_CYLINDERS, c.cylinders);

        rig.click(c.button);

        EXPECT_EQ(rig.state().sector_count, c.count);
        EXPECT_EQ(rig.ui.text(IDC_SECTORS_PER_TRACK), c.shown_sectors);
        EXPECT_EQ(rig.ui.text(IDC_HEADS), c.shown_heads);
        EXPECT_EQ(rig.ui.text(IDC_CYLINDERS), c.shown_cylinders);
        EXPECT_EQ(rig.ui.text(IDC_SECTOR_COUNT), c.count_field);
        EXPECT_EQ(rig.ui.text(IDC_COUNT_LINE), c.count_line);
        EXPECT_EQ(rig.ui.text(IDC_START_SECTOR), c.button == IDC_LBA ? "9" : "0");
    }
}

// With nothing typed, Size CHS multiplies the start-up fields 1 x 2 x 3 = 6.
TEST(MainWindowGeometry, SizeChsRightAfterStartUpUsesTheStartFields) {
    WindowRig rig;
    rig.start();
    rig.click(IDC_SIZE_CHS);
    EXPECT_EQ(rig.state().sector_count, 6u);
    EXPECT_EQ(rig.state().sectors_per_track, 1);
    EXPECT_EQ(rig.state().heads, 2);
    EXPECT_EQ(rig.state().cylinders, 3);
}

}  // namespace
}  // namespace retrodisk
