// Dialog 201 under the in-memory UI: the proposal shown, the fields of a
// selected Vardel, the buttons, "Data at:", "Big sectors" and "Perform Init".
#include <gtest/gtest.h>

#include <algorithm>

#include "../../resources/resource_ids.h"
#include "dialogs/vardel_init_dialog.h"
#include "support/memory_drives.h"
#include "vardel/vardel_volume.h"

namespace retrodisk {
namespace {

// Builds a zeroed drive 2 of cylinders × heads × sectors, sets the state to that geometry and
// opens the init dialog at once, so each test starts from the shown proposal.
struct InitRig {
    // The drive holds the sectors of the geometry; detection may report more.
    InitRig(std::int32_t cylinders, std::int32_t heads, std::int32_t sectors, std::uint32_t drive_sectors = 0) {
        const auto bytes = static_cast<std::size_t>(cylinders) * static_cast<std::size_t>(heads * sectors) * 512u;
        // A nonzero drive_sectors sets the reported size apart from the memory; 0 takes the
        // memory's own size.
        const std::uint32_t size = drive_sectors ? drive_sectors : static_cast<std::uint32_t>(bytes / 512);
        drives.add(2, size, std::vector<std::uint8_t>(bytes, 0));
        state.device_number = 2;
        state.device_path = "/dev/memory2";  // as selecting it in the window leaves it
        state.listed_sectors = size;
        state.cylinders = cylinders;
        state.heads = heads;
        state.sectors_per_track = sectors;
        dialog = make_vardel_init(state, handback, drives);
        dialog->on_init(ui);
    }
    void click(int id) { ui.click(*dialog, id); }
    void select(int k) { ui.choose_line(*dialog, IDC_VI_LIST, k); }
    std::string line(int k) { return ui.lists[IDC_VI_LIST].lines.at(static_cast<std::size_t>(k)); }
    // True while no byte of drive 2 has been written.
    bool disk_blank() {
        const auto& d = drives.slot(2).device->data();
        return std::all_of(d.begin(), d.end(), [](auto b) { return b == 0; });
    }

    testing::MemoryDrives drives;
    DeviceState state;
    DialogHandback handback;
    std::unique_ptr<ui::DialogController> dialog;
    ui::MemoryUi ui{std::set<int>{}};
};

TEST(VardelInitDialog, ShowsTheProposal) {
    InitRig rig(512, 8, 32);
    // 512 × 8 × 32 = 131072 sectors of 512 bytes, which is 65536 KB.
    EXPECT_EQ(rig.ui.text(IDC_VI_CAPACITY), "65536 KB");
    // With data at cylinder 1, 511 cylinders × 256 sectors / 2 = 65408 KB are left for the
    // Vardels.
    EXPECT_EQ(rig.ui.text(IDC_VI_PLACE), "65408 KB");
    EXPECT_EQ(rig.ui.text(IDC_VI_DATA_AT_EDIT), "1");
    EXPECT_FALSE(rig.ui.checked(IDC_VI_BIG));
    ASSERT_EQ(rig.ui.lists[IDC_VI_LIST].lines.size(), 36u);
    // A holds 3840 KB, which is 30 cylinders of 128 KB, with 496 slots.
    EXPECT_EQ(rig.line(0), "A -  3840 KB   496");
    EXPECT_EQ(rig.line(1), "B -  3968 KB   512");
    EXPECT_EQ(rig.ui.text(IDC_VI_TOTAL), "65280");
    // Free is place less total: 65408 − 65280 = 128.
    EXPECT_EQ(rig.ui.text(IDC_VI_FREE), "128");
}

TEST(VardelInitDialog, TheFieldsAndButtonsOfASelectedVardel) {
    InitRig rig(512, 8, 32);
    // Bigger acts only on a selected Vardel.
    rig.click(IDC_VI_BIGGER);  // nothing selected: nothing happens
    EXPECT_EQ(rig.line(0), "A -  3840 KB   496");

    rig.select(0);
    EXPECT_EQ(rig.ui.text(IDC_VI_DATA_KB), "3824");  // (7680 - 31 - 1) / 2
    EXPECT_EQ(rig.ui.text(IDC_VI_SHARE), "58");      // 7680 * 1000 / 130816
    EXPECT_EQ(rig.ui.text(IDC_VI_SLOTS), "496");
    rig.click(IDC_VI_BIGGER);
    EXPECT_EQ(rig.line(0), "A -  3968 KB   496");
    EXPECT_EQ(rig.ui.list_selected(IDC_VI_LIST), std::vector<int>{0});
    EXPECT_EQ(rig.ui.text(IDC_VI_FREE), "0");
    rig.click(IDC_VI_BIGGER);
    EXPECT_EQ(rig.ui.text(IDC_VI_FREE), "-128");  // negative when the Vardels do not fit
    // After the second Bigger, A is 4096 KB; More slots changes only the slot count.
    rig.click(IDC_VI_MORE_SLOTS);
    EXPECT_EQ(rig.ui.text(IDC_VI_SLOTS), "512");
    EXPECT_EQ(rig.line(0), "A -  4096 KB   512");
    rig.click(IDC_VI_FEWER_SLOTS);
    rig.click(IDC_VI_SMALLER);
    // Fewer slots and then Smaller bring A back to one cylinder above the proposal.
    EXPECT_EQ(rig.line(0), "A -  3968 KB   496");
}

TEST(VardelInitDialog, DataAt) {
    struct Case {
        const char* typed;
        const char* shown;
        const char* place;
    };
    // An empty or 0 entry is shown as 1. Entering 2 moves the data one cylinder on: 65408 − 128 =
    // 65280 KB.
    const Case cases[] = {{"", "1", "65408 KB"}, {"0", "1", "65408 KB"}, {"300", "300", "59904 KB"}, {"2", "2", "65280 KB"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        InitRig rig(512, 8, 32);
        rig.select(3);
        rig.ui.type(IDC_VI_DATA_AT_EDIT, c.typed);
        rig.click(IDC_VI_DATA_AT);
        EXPECT_EQ(rig.ui.text(IDC_VI_DATA_AT_EDIT), c.shown);
        EXPECT_EQ(rig.ui.text(IDC_VI_PLACE), c.place);
        // Data at drops the list selection, so the Bigger after it leaves D as proposed.
        EXPECT_TRUE(rig.ui.list_selected(IDC_VI_LIST).empty());
        rig.click(IDC_VI_BIGGER);  // no Vardel selected any more
        EXPECT_EQ(rig.line(3), "D -  2304 KB   288");
    }
}

TEST(VardelInitDialog, BigSectorsChangeTheGeometry) {
    InitRig rig(10, 16, 63);
    // 1000 × 16 × 63 = 1008000 sectors, far more than the 10 cylinders in memory. The dialog is
    // made again so that it reads this state.
    rig.state.cylinders = 1000;  // a drive bigger than its memory here; nothing is written
    rig.dialog = make_vardel_init(rig.state, rig.handback, rig.drives);
    rig.dialog->on_init(rig.ui);
    rig.ui.set_checked(IDC_VI_BIG, true);
    rig.click(IDC_VI_BIG);
    EXPECT_EQ(rig.state.heads, 8);
    EXPECT_EQ(rig.state.sectors_per_track, 32);
    // 8 × 32 = 256 sectors per cylinder, and 1008000 / 256 = 3937.5, taken down to 3937.
    EXPECT_EQ(rig.state.cylinders, 3937);
    EXPECT_EQ(rig.state.sector_count, 1008000u);
    EXPECT_EQ(rig.ui.text(IDC_VI_CAPACITY), "503936 KB");  // 3937 x 256 / 2
    rig.ui.set_checked(IDC_VI_BIG, false);
    rig.click(IDC_VI_BIG);
    // Unchecking leaves the changed geometry in place.
    EXPECT_EQ(rig.state.cylinders, 3937);
}

TEST(VardelInitDialog, PerformInitAsksAndWrites) {
    {
        SCOPED_TRACE("Cancel");
        InitRig rig(512, 8, 32);
        // Cancel at the confirmation leaves every byte of the drive zero.
        rig.ui.answers = {ui::Answer::Cancel};
        rig.click(IDC_VI_PERFORM);
        EXPECT_FALSE(rig.handback.vardel_written);
        ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
        const auto& box = rig.ui.message_boxes[0];
        EXPECT_EQ(box.text, "Are you sure?");
        EXPECT_EQ(box.caption, "DATA LOSS DANGER!");
        EXPECT_EQ(box.icon, MessageIcon::Question);
        EXPECT_EQ(box.buttons, ui::Buttons::OkCancel);
        EXPECT_EQ(box.default_button, 1);
        EXPECT_TRUE(rig.disk_blank());
    }
    {
        SCOPED_TRACE("OK");
        InitRig rig(512, 8, 32);
        rig.ui.answers = {ui::Answer::Ok};
        rig.click(IDC_VI_PERFORM);
        EXPECT_EQ(rig.ui.message_boxes.size(), 1u);
        EXPECT_FALSE(rig.ui.ended_with);  // the dialog stays open
        MemoryDevice& disk = *rig.drives.slot(2).device;
        SectorView view(disk, 512);
        VardelVolume volume(view, 256);
        ASSERT_TRUE(volume.load_table().ok());
        // After data at 1, A takes cylinders 1 to 30, so B's first cylinder is 31.
        EXPECT_EQ(volume.table().entries[1].first_cylinder, 31);
        EXPECT_EQ(volume.read_cat(0)->header().next_free_unit, 32);
        EXPECT_EQ(rig.ui.cursor_log, (std::vector<ui::Cursor>{ui::Cursor::Wait, ui::Cursor::Arrow}));
        EXPECT_TRUE(rig.handback.vardel_written);  // the main window shows the new content
        EXPECT_EQ(rig.ui.text(IDC_VI_RESULT), "Vardels created.");  // and the dialog says so
        rig.select(0);
        rig.click(IDC_VI_BIGGER);  // a layout not written yet: the line goes
        EXPECT_EQ(rig.ui.text(IDC_VI_RESULT), "");
        rig.click(IDC_VI_EXIT);
        EXPECT_EQ(rig.ui.ended_with, 1);
    }
}

TEST(VardelInitDialog, ThePcDiskQuestion) {
    // A size reported above 4000000 sectors brings a second question, and Cancel to it writes
    // nothing. At exactly 4000000 sectors, the first OK writes.
    for (auto [sectors, asked] : {std::pair<std::uint32_t, bool>{4000000, false}, {4000001, true}}) {
        SCOPED_TRACE(sectors);
        InitRig rig(64, 8, 32, sectors);
        rig.ui.answers = {ui::Answer::Ok, ui::Answer::Cancel};
        rig.click(IDC_VI_PERFORM);
        ASSERT_EQ(rig.ui.message_boxes.size(), asked ? 2u : 1u);
        if (asked) {
            EXPECT_EQ(rig.ui.message_boxes[1].text, "Probably PC disk!");
            EXPECT_EQ(rig.ui.message_boxes[1].caption, "Warning!");
            EXPECT_TRUE(rig.disk_blank());
        } else {
            EXPECT_FALSE(rig.disk_blank());
        }
    }
}

TEST(VardelInitDialog, RefusalsWriteNothing) {
    {
        SCOPED_TRACE("past the end: refused before anything is asked");
        InitRig rig(512, 8, 32);
        rig.select(0);
        // Two Biggers leave free at −128, so the layout runs past the end of the disk. Perform
        // Init refuses before asking and before opening the drive.
        rig.click(IDC_VI_BIGGER);
        rig.click(IDC_VI_BIGGER);
        rig.ui.answers = {ui::Answer::Ok};
        rig.click(IDC_VI_PERFORM);
        ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
        EXPECT_EQ(rig.ui.last_message().caption, "Init refused");
        EXPECT_TRUE(rig.disk_blank());
        EXPECT_TRUE(rig.drives.opened.empty());
        EXPECT_FALSE(rig.handback.vardel_written);
        EXPECT_EQ(rig.ui.text(IDC_VI_RESULT), "");
        EXPECT_FALSE(rig.ui.ended_with);
    }
    {
        SCOPED_TRACE("cannot be opened");
        InitRig rig(512, 8, 32);
        // The drive refuses to be opened for writing; the dialog warns and ends with 1.
        rig.drives.slot(2).refuse_write = true;
        rig.ui.answers = {ui::Answer::Ok};
        rig.click(IDC_VI_PERFORM);
        EXPECT_EQ(rig.ui.last_message().text, "Access to drive denied");
        EXPECT_EQ(rig.ui.last_message().caption, "Admin ?");
        EXPECT_EQ(rig.ui.ended_with, 1);
    }
}

}  // namespace
}  // namespace retrodisk
