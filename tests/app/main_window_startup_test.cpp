// Start-up, refresh and the window's plain commands.
#include <gtest/gtest.h>

#include "../../resources/resource_ids.h"
#include "support/memory_drives.h"

namespace retrodisk {
namespace {

using testing::WindowRig;

// Sizes are in whole MB of 512-byte sectors: 3987456 x 512 / 1048576 gives 1947, and 1000 sectors
// give 0.
TEST(MainWindowStartUp, FillsTheFieldsTheListAndChecksRaw) {
    WindowRig rig;
    rig.drives.add(1, 3987456);
    rig.drives.slot(1).info.removable = true;
    rig.drives.add(3, 1000);
    rig.start();

    EXPECT_EQ(rig.ui.text(IDC_SECTORS_PER_TRACK), "1");
    EXPECT_EQ(rig.ui.text(IDC_HEADS), "2");
    EXPECT_EQ(rig.ui.text(IDC_CYLINDERS), "3");
    EXPECT_EQ(rig.ui.text(IDC_START_SECTOR), "0");
    EXPECT_TRUE(rig.ui.checked(IDC_RAW));
    EXPECT_TRUE(rig.ui.message_boxes.empty());

    // The list always holds slots 0 to 9, and empty slots show the dash pattern.
    ASSERT_EQ(rig.ui.list_count(IDC_DRIVE_LIST), 10);
    EXPECT_EQ(rig.ui.list_text(IDC_DRIVE_LIST, 0), "0:  - - - -");
    EXPECT_EQ(rig.ui.list_text(IDC_DRIVE_LIST, 1), "1: Removable, 3987456 sectors = 1947 MB");
    EXPECT_EQ(rig.ui.list_text(IDC_DRIVE_LIST, 3), "3: 1000 sectors = 0 MB");
    EXPECT_EQ(rig.ui.list_text(IDC_DRIVE_LIST, 9), "9:  - - - -");
    EXPECT_EQ(rig.window.listed_drive(1).sectors, 3987456u);
    EXPECT_EQ(rig.state().device_number, DEVICE_NONE);
}

// A failed progress bar is reported in an unowned error box. Start-up still goes on to check
// IDC_RAW.
TEST(MainWindowStartUp, GoesOnWithoutAProgressBar) {
    WindowRig rig;
    rig.ui.progress_available = false;
    rig.start();

    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    const auto& box = rig.ui.message_boxes[0];
    EXPECT_EQ(box.text, "Progress Bar Failed.");
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, MessageIcon::Error);
    EXPECT_FALSE(box.owned);
    EXPECT_TRUE(rig.ui.checked(IDC_RAW));  // start-up went on
}

TEST(MainWindowRefresh, RebuildsTheListAndForgetsTheSelection) {
    WindowRig rig;
    rig.drives.add(2, 50000, std::vector<std::uint8_t>(512, 0));
    rig.start();
    rig.select_drive(2);
    ASSERT_EQ(rig.state().device_number, 2);
    // The new drive is added after start-up, so it can only reach the list through the refresh.
    rig.drives.add(4, 2048);

    rig.click(IDC_REFRESH);

    EXPECT_EQ(rig.ui.list_count(IDC_DRIVE_LIST), 10);
    EXPECT_EQ(rig.ui.list_text(IDC_DRIVE_LIST, 4), "4: 2048 sectors = 1 MB");
    for (int id : {IDC_SELECTED, IDC_CONTENT, IDC_COUNT_LINE, IDC_PRODUCT}) EXPECT_EQ(rig.ui.text(id), " ") << id;
    EXPECT_EQ(rig.state().device_number, DEVICE_NONE);
    EXPECT_EQ(rig.ui.list_selected(IDC_DRIVE_LIST), std::vector<int>{});
    // Refresh waits 150 between showing the pressed picture and restoring the normal one.
    EXPECT_EQ(rig.ui.sleeps, std::vector<int>{150});
    EXPECT_EQ(rig.ui.picture_log[IDC_REFRESH], (std::vector<int>{IDB_REFRESH_PRESSED, IDB_REFRESH}));
}

TEST(MainWindowCommands, QuitEscHelpAndHomesite) {
    struct Case {
        int id;
        std::optional<int> quit;
        std::vector<std::string> opened;
    };
    // Id 2 quits with code 0 just as IDC_QUIT does. Help opens a path relative to the program.
    // Radio buttons and edit fields open and quit nothing.
    const Case cases[] = {
        {2, 0, {}},
        {IDC_QUIT, 0, {}},
        {IDC_HELP_BUTTON, std::nullopt, {"help\\help.htm"}},
        {IDC_HOMESITE, std::nullopt, {"https://retrodisk.org/"}},
        {IDC_RAW, std::nullopt, {}},  // radio buttons have no action
        {IDC_START_SECTOR, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        WindowRig rig;
        rig.start();
        rig.click(c.id);
        EXPECT_EQ(rig.ui.quit_code, c.quit) << c.id;
        EXPECT_EQ(rig.ui.shell_opens, c.opened) << c.id;
        EXPECT_TRUE(rig.ui.message_boxes.empty()) << c.id;
    }
}

}  // namespace
}  // namespace retrodisk
