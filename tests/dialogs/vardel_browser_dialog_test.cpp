// Dialog 155 under the in-memory UI: opening, the lists, picking, erasing,
// guessing, the span handback and what outlives the dialog.
#include <gtest/gtest.h>

#include "../../resources/resource_ids.h"
#include "dialogs/vardel_browser_dialog.h"
#include "support/memory_drives.h"
#include "dialogs/vardel_browser_session.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_rig.h"

namespace retrodisk {
namespace {

using testing::DiskForm;

// Counts the presses of the two ZX buttons and sees the session they get.
class CountingTransfer final : public VardelFileTransfer {
public:
    // Records how many picks the session carried when Save was pressed, so a test can see the
    // 32-pick cap reach the transfer.
    void save_selection(ui::DialogUi&, VardelBrowserSession& s) override {
        ++saves;
        picks_seen = s.selection.size();
    }
    // Acts like an import that finishes: it starts a new selection and relists the CAT. The test
    // relies on this to see the next pick replace the selection.
    void import_files(ui::DialogUi& ui, VardelBrowserSession& s) override {
        ++imports;
        s.start_new_selection(ui);
        s.list_current_cat(ui);
    }
    int saves = 0, imports = 0;
    std::size_t picks_seen = 0;
};

// Drive 1 holds a disk of 8 x 32 x 64 laid out by init, with files in A.
struct BrowserRig {
    // 8 heads × 32 sectors gives 256 sectors per cylinder, the 256 passed to VardelVolume and used
    // in first_sector; 64 cylinders give 16384 sectors. `big` lays out with big sectors instead of
    // the proposal, and `files` files of 700 bytes each go into Vardel 0.
    explicit BrowserRig(DiskForm form = DiskForm::Raw512, bool big = false, int files = 3) {
        testing::VardelRig disk(form, 8 * 32 * 64);
        layout = std::make_unique<VardelLayout>(disk.sector_size(), 8, 32, 64);
        if (big) layout->set_big_sectors(true);
        else layout->propose();
        EXPECT_TRUE(write_vardel_layout(disk.sectors(), *layout).ok());
        VardelVolume volume(disk.sectors(), 256);
        EXPECT_TRUE(volume.load_table().ok());
        Cat cat;
        for (int i = 0; i < files; ++i)
            EXPECT_TRUE(volume.add_file(0, testing::bytes_file("file" + std::to_string(i), 700), cat).added());
        // Drive 1 gets the laid-out bytes. The state then names it with the geometry the layout
        // used, so the CAT is found where that geometry places it.
        drives.add(1, 8 * 32 * 64, disk.device->data());
        state.device_number = 1;
        state.device_path = "/dev/memory1";  // as selecting it in the window leaves it
        state.image_format = form == DiskForm::Raw512 ? RAW : HDF256;
        state.heads = 8;
        state.sectors_per_track = 32;
        state.sector_count = 8 * 32 * 64;
    }
    // May be called again. Each call makes a new dialog and UI but keeps the drives, memory,
    // handback and transfer, which is how WhatOutlivesTheDialog sees state carry over.
    void open() {
        browser = make_vardel_browser(state, handback, drives, memory, transfer);
        ui = std::make_unique<ui::MemoryUi>(std::set<int>{});
        browser->on_init(*ui);
    }
    void click(int id) { ui->click(*browser, id); }
    void choose(int id, int line) { ui->choose_line(*browser, id, line); }
    std::vector<std::string> lines(int id) { return ui->lists[id].lines; }
    // The first sector of Vardel k is its first cylinder times 256 sectors per cylinder.
    std::int64_t first_sector(int k) { return layout->first_cylinder(k) * 256; }

    std::unique_ptr<VardelLayout> layout;

    testing::MemoryDrives drives;
    DeviceState state;
    DialogHandback handback;
    VardelBrowserMemory memory;
    CountingTransfer transfer;
    std::unique_ptr<ui::DialogController> browser;
    std::unique_ptr<ui::MemoryUi> ui;
};

TEST(VardelBrowser, ADeviceThatCannotBeOpenedEndsIt) {
    // DEVICE_NONE and slot 4, which the rig never adds; both end the dialog with 1 and one
    // warning.
    for (int device : {DEVICE_NONE, 4}) {
        BrowserRig rig;
        rig.state.device_number = device;
        rig.open();
        EXPECT_EQ(rig.ui->ended_with, 1);
        ASSERT_EQ(rig.ui->message_boxes.size(), 1u);
        EXPECT_EQ(rig.ui->last_message().text, "Access to drive denied");
        EXPECT_EQ(rig.ui->last_message().caption, "Admin ?");
        EXPECT_EQ(rig.ui->last_message().icon, MessageIcon::Warning);
    }
}

TEST(VardelBrowser, ListsTheVardelsAndACat) {
    BrowserRig rig;
    rig.open();
    ASSERT_FALSE(rig.ui->ended_with);
    const auto vardels = rig.lines(IDC_VB_VARDELS);
    // 36 lines, running from A to 9.
    ASSERT_EQ(vardels.size(), 36u);
    EXPECT_EQ(vardels[0], "A:  384 KB");  // 3 cylinders of 256 sectors
    EXPECT_EQ(vardels[35].substr(0, 3), "9: ");
    EXPECT_EQ(rig.ui->text(IDC_VB_HEADERLESS), "hl");
    EXPECT_EQ(rig.ui->text(IDC_VB_RENAME), "re");
    EXPECT_TRUE(rig.lines(IDC_VB_CAT).empty());

    // Choosing Vardel A lists its CAT. Each line shows the name, a type letter and two figures,
    // the second being the 700-byte length.
    rig.choose(IDC_VB_VARDELS, 0);
    EXPECT_EQ(rig.lines(IDC_VB_CAT),
              (std::vector<std::string>{"file0            C 16384,700", "file1            C 16384,700",
                                        "file2            C 16384,700"}));
    EXPECT_EQ(rig.ui->text(IDC_VB_UFINFO), "Used: 3 KB, Free: " + std::to_string((768 - 6 - 4) / 2) + " KB");
}

TEST(VardelBrowser, PicksUpToThirtyTwoAndTheNewSelectionFlag) {
    BrowserRig rig;
    rig.open();
    rig.choose(IDC_VB_VARDELS, 0);
    // 33 picks cycle through the three files. A file may be picked more than once, so the list
    // fills and the 33rd pick is dropped.
    for (int i = 0; i < 33; ++i) rig.choose(IDC_VB_CAT, i % 3);
    EXPECT_EQ(rig.lines(IDC_VB_SELECTION).size(), 32u);
    // A selection line is the file name padded with spaces.
    EXPECT_EQ(rig.lines(IDC_VB_SELECTION)[0], "file0          ");
    rig.click(IDC_VB_SAVE);
    EXPECT_EQ(rig.transfer.picks_seen, 32u);

    rig.click(IDC_VB_CLEAR);  // does not set the flag
    EXPECT_TRUE(rig.lines(IDC_VB_SELECTION).empty());
    // After Clear, the next pick adds to an empty list, giving one line.
    rig.choose(IDC_VB_CAT, 1);
    EXPECT_EQ(rig.lines(IDC_VB_SELECTION).size(), 1u);

    rig.click(IDC_VB_IMPORT);  // empties the selection and sets the flag
    EXPECT_EQ(rig.transfer.imports, 1);
    rig.choose(IDC_VB_CAT, 2);
    // After Import, only the new pick is listed.
    EXPECT_EQ(rig.lines(IDC_VB_SELECTION), std::vector<std::string>{"file2          "});
}

TEST(VardelBrowser, ACatNotWhereTheGeometryPlacesItIsSaidAndNotWritten) {
    // Opened with 16 heads on a disk laid out with 8: A's "CAT" is another sector.
    BrowserRig wrong;
    // 16 heads make 512 sectors per cylinder, so A's first cylinder lands on a different sector
    // from the one init wrote.
    wrong.state.heads = 16;
    wrong.open();
    wrong.choose(IDC_VB_VARDELS, 0);
    EXPECT_EQ(wrong.ui->text(IDC_VB_TRINFO), "CAT not at this geometry: try Guess geo.");
    // Guess geo. restores 8 × 32, after which A's CAT lists its three files.
    wrong.click(IDC_VB_GUESS);
    wrong.choose(IDC_VB_VARDELS, 0);
    EXPECT_EQ(wrong.ui->text(IDC_VB_TRINFO), "256 is Sec/tr*Heads ");
    EXPECT_EQ(wrong.lines(IDC_VB_CAT).size(), 3u);

    // A header that no longer carries its letter: "Erase sel." writes nothing.
    BrowserRig rig;
    rig.open();
    rig.choose(IDC_VB_VARDELS, 0);
    rig.choose(IDC_VB_CAT, 2);
    MemoryDevice& disk = *rig.drives.slot(1).device;
    // first_sector(0) × 512 is the byte offset of A's first sector on a Raw512 disk; one byte of
    // that sector is overwritten.
    disk.data()[static_cast<std::size_t>(rig.first_sector(0)) * 512 + 5] = 'X';
    const std::vector<std::uint8_t> before = disk.data();
    rig.click(IDC_VB_ERASE);
    ASSERT_EQ(rig.ui->message_boxes.size(), 1u);
    EXPECT_EQ(rig.ui->last_message().caption, "Vardel A");
    EXPECT_NE(rig.ui->last_message().text.find("Press \"Guess geo.\""), std::string::npos);
    EXPECT_EQ(rig.ui->text(IDC_VB_TRINFO), "0 files erased.");
    EXPECT_TRUE(disk.data() == before) << "the disk was written to";
}

TEST(VardelBrowser, EraseOrderDecides) {
    {
        SCOPED_TRACE("last picked first");
        BrowserRig rig;
        rig.open();
        rig.choose(IDC_VB_VARDELS, 0);
        // Picking file2 and then file1 erases from the end of the CAT backward, so both go and one
        // file remains.
        rig.choose(IDC_VB_CAT, 2);
        rig.choose(IDC_VB_CAT, 1);
        rig.click(IDC_VB_ERASE);
        EXPECT_TRUE(rig.ui->message_boxes.empty());
        EXPECT_EQ(rig.ui->text(IDC_VB_TRINFO), "2 files erased.");
        EXPECT_EQ(rig.lines(IDC_VB_CAT).size(), 1u);
        EXPECT_TRUE(rig.lines(IDC_VB_SELECTION).empty());  // the erased files are no longer listed
        rig.choose(IDC_VB_CAT, 0);                         // the next pick starts afresh
        EXPECT_EQ(rig.lines(IDC_VB_SELECTION).size(), 1u);
    }
    {
        SCOPED_TRACE("the other order");
        BrowserRig rig;
        rig.open();
        rig.choose(IDC_VB_VARDELS, 0);
        // file1 is picked before file2. file1 is refused with a warning captioned with its name,
        // and only one file is erased, leaving two.
        rig.choose(IDC_VB_CAT, 1);
        rig.choose(IDC_VB_CAT, 2);
        rig.click(IDC_VB_ERASE);
        ASSERT_EQ(rig.ui->message_boxes.size(), 1u);
        EXPECT_EQ(rig.ui->last_message().text, "Not last file!");
        EXPECT_EQ(rig.ui->last_message().caption, "file1          ");
        EXPECT_EQ(rig.ui->last_message().icon, MessageIcon::Warning);
        EXPECT_EQ(rig.ui->text(IDC_VB_TRINFO), "1 files erased.");
        EXPECT_EQ(rig.lines(IDC_VB_CAT).size(), 2u);
        EXPECT_TRUE(rig.lines(IDC_VB_SELECTION).empty());
    }
    {
        SCOPED_TRACE("nothing picked");
        BrowserRig rig;
        rig.open();
        rig.choose(IDC_VB_VARDELS, 0);
        // Empties only the UI list. With nothing picked, Erase erases nothing and lists the CAT
        // again.
        rig.ui->lists[IDC_VB_CAT].lines.clear();
        rig.click(IDC_VB_ERASE);
        EXPECT_EQ(rig.ui->text(IDC_VB_TRINFO), "0 files erased.");
        EXPECT_EQ(rig.lines(IDC_VB_CAT).size(), 3u);  // listed again
    }
}

TEST(VardelBrowser, GuessesTheGeometry) {
    BrowserRig rig;
    // 2 × 17 sectors per cylinder does not match the layout.
    rig.state.heads = 2;
    rig.state.sectors_per_track = 17;
    rig.open();
    rig.choose(IDC_VB_VARDELS, 0);
    // A line starting "Used: " is shown even under the wrong geometry; the guess then replaces it.
    EXPECT_EQ(rig.ui->text(IDC_VB_UFINFO).rfind("Used: ", 0), 0u);
    rig.click(IDC_VB_GUESS);
    EXPECT_EQ(rig.ui->text(IDC_VB_TRINFO), "256 is Sec/tr*Heads ");
    EXPECT_EQ(rig.ui->text(IDC_VB_UFINFO), "No Vardel chosen.");  // no figures of a Vardel not shown
    EXPECT_TRUE(rig.handback.geometry_guessed);
    // The guess writes 8 heads and 32 sectors per track back into the state, and clears the chosen
    // Vardel and its CAT.
    EXPECT_EQ(rig.state.heads, 8);
    EXPECT_EQ(rig.state.sectors_per_track, 32);
    EXPECT_TRUE(rig.lines(IDC_VB_CAT).empty());
    EXPECT_TRUE(rig.ui->list_selected(IDC_VB_VARDELS).empty());
    rig.choose(IDC_VB_VARDELS, 0);  // the new geometry finds the CAT
    EXPECT_EQ(rig.lines(IDC_VB_CAT).size(), 3u);

    BrowserRig blank;
    // A zeroed disk gives the guess nothing to go on. The flag set beforehand is cleared by the
    // failed guess.
    blank.drives.slot(1).device->data().assign(blank.drives.slot(1).device->data().size(), 0);
    blank.handback.geometry_guessed = true;
    blank.open();
    blank.click(IDC_VB_GUESS);
    EXPECT_EQ(blank.ui->text(IDC_VB_TRINFO), "Not guessed.");
    EXPECT_FALSE(blank.handback.geometry_guessed);
}

TEST(VardelBrowser, HandsBackTheSpanOfTheCurrentVardel) {
    for (DiskForm form : {DiskForm::Raw512, DiskForm::Halved256Drive}) {
        SCOPED_TRACE(testing::form_name(form));
        // Big sectors, no files, in both disk forms; the span count is Vardel 1's cylinders × 256.
        BrowserRig rig(form, true, 0);
        rig.open();
        rig.choose(IDC_VB_VARDELS, 1);
        rig.click(IDC_VB_SPAN);
        EXPECT_TRUE(rig.handback.span_chosen);
        EXPECT_EQ(rig.handback.span_start, rig.first_sector(1));
        EXPECT_EQ(rig.handback.span_count, rig.layout->vardel(1).cylinders * 256);  // units x S: the whole Vardel
    }
}

TEST(VardelBrowser, WhatOutlivesTheDialog) {
    BrowserRig rig;
    rig.open();
    rig.choose(IDC_VB_VARDELS, 1);
    rig.choose(IDC_VB_CAT, 0);
    // Set in memory directly, as typing in the field would leave it, to see it shown on the next
    // opening.
    rig.memory.headerless_prefix = "xy";
    rig.click(IDC_VB_EXIT);
    EXPECT_EQ(rig.ui->ended_with, 1);

    // Reopened with the same memory: the current Vardel and the prefix come back, but the
    // selection does not.
    rig.open();
    EXPECT_EQ(rig.memory.current_vardel, 1);
    EXPECT_EQ(rig.ui->text(IDC_VB_HEADERLESS), "xy");
    EXPECT_TRUE(rig.lines(IDC_VB_SELECTION).empty());
    rig.click(IDC_VB_SPAN);
    EXPECT_EQ(rig.handback.span_start, rig.first_sector(1));
    rig.click(2);  // Escape
    EXPECT_EQ(rig.ui->ended_with, 1);
}

TEST(VardelBrowser, ALineThatIsNoVardelChoosesNothing) {
    BrowserRig rig;
    // The first Vardel line's letter follows this byte, as the next check shows. A '#' there is no
    // Vardel letter, so choosing the line lists nothing and current_vardel stays 0.
    rig.drives.slot(1).device->data()[0] = '#';
    rig.open();
    EXPECT_EQ(rig.lines(IDC_VB_VARDELS)[0].substr(0, 2), "#:");
    rig.choose(IDC_VB_VARDELS, 0);
    EXPECT_TRUE(rig.lines(IDC_VB_CAT).empty());
    EXPECT_EQ(rig.memory.current_vardel, 0);
}

TEST(VardelBrowser, TheStandardToolsKeepTheirMemory) {
    // One tool set makes both dialogs, so the second sees Vardel 2, chosen in the first, through
    // the memory the set keeps.
    auto tools = standard_tool_dialogs();
    BrowserRig rig;
    auto first = tools->make(DIALOG_VARDEL_BROWSER, rig.state, rig.handback, rig.drives);
    ui::MemoryUi ui1;
    first->on_init(ui1);
    ui1.choose_line(*first, IDC_VB_VARDELS, 2);
    ui1.click(*first, IDC_VB_EXIT);
    auto second = tools->make(DIALOG_VARDEL_BROWSER, rig.state, rig.handback, rig.drives);
    ui::MemoryUi ui2;
    second->on_init(ui2);
    ui2.click(*second, IDC_VB_SPAN);
    EXPECT_EQ(rig.handback.span_start, rig.first_sector(2));
    ui2.click(*second, IDC_VB_SAVE);  // nothing picked: nothing saved
    EXPECT_TRUE(ui2.message_boxes.empty());
    EXPECT_EQ(ui2.text(IDC_VB_TRINFO), "0 TAP, 0 Z80/bin file saved.");
}

}  // namespace
}  // namespace retrodisk
