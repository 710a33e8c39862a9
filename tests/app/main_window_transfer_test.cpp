// "File transfer" and "Init": the question, the dialog chosen, the handback.
#include <gtest/gtest.h>

#include "../../resources/resource_ids.h"
#include "support/fixtures.h"
#include "dialogs/vardel_init_dialog.h"
#include "support/memory_drives.h"

namespace retrodisk {
namespace {

using testing::WindowRig;

// The selection state set by hand before "File transfer" is clicked, and what the click should do.
struct TransferCase {
    const char* name;
    int device;               // a drive number, DEVICE_IMAGE_FILE or DEVICE_NONE
    std::uint32_t drive_sectors;
    ContentKind kind;
    ui::Answer answer;        // to "Probably PC disk!", if asked
    bool asks;
    int dialog;               // 0: none
};

TEST(MainWindowFileTransfer, AsksForPcDisksAndOpensTheDialogOfTheContent) {
    using ui::Answer;
    // Only a real drive above 4,000,000 sectors is questioned, whatever content it holds. At
    // exactly 4,000,000 there is no question, and an image file of 4,000,001 is never asked about.
    // Cancel opens no dialog. CONTENT_VARDEL selects the Vardel browser, even with no device
    // selected. Every other kind selects the GemDos browser.
    const TransferCase cases[] = {
        {"nothing selected", DEVICE_NONE, 0, CONTENT_UNKNOWN, Answer::Ok, false, DIALOG_GEMDOS_BROWSER},
        {"nothing selected, Vardel left over", DEVICE_NONE, 0, CONTENT_VARDEL, Answer::Ok, false,
         DIALOG_VARDEL_BROWSER},
        {"drive of exactly 4,000,000", 3, 4000000, CONTENT_DOS_MBR, Answer::Ok, false, DIALOG_GEMDOS_BROWSER},
        {"drive of 4,000,001, OK", 3, 4000001, CONTENT_GEMDOS, Answer::Ok, true, DIALOG_GEMDOS_BROWSER},
        {"drive of 4,000,001, Cancel", 3, 4000001, CONTENT_GEMDOS, Answer::Cancel, true, 0},
        {"FAT16 drive", 3, 1000, CONTENT_FAT16, Answer::Ok, false, DIALOG_GEMDOS_BROWSER},
        {"Vardel drive", 3, 1000, CONTENT_VARDEL, Answer::Ok, false, DIALOG_VARDEL_BROWSER},
        {"huge image file", DEVICE_IMAGE_FILE, 4000001, CONTENT_UNKNOWN, Answer::Ok, false, DIALOG_GEMDOS_BROWSER},
    };
    for (const TransferCase& c : cases) {
        SCOPED_TRACE(c.name);
        WindowRig rig;
        rig.start();
        DeviceState& s = rig.state();
        s.device_number = c.device;
        s.listed_sectors = c.drive_sectors;
        s.content_kind = c.kind;
        // Set beforehand so that the check at 317 proves the flag is cleared before each dialog
        // runs.
        rig.window.handback().span_chosen = true;  // left by an earlier dialog
        rig.ui.answers = {c.answer};

        rig.click(IDC_FILE_TRANSFER);

        ASSERT_EQ(rig.ui.message_boxes.size(), c.asks ? 1u : 0u);
        if (c.asks) {
            const auto& box = rig.ui.message_boxes[0];
            EXPECT_EQ(box.text, "Probably PC disk!");
            EXPECT_EQ(box.caption, "Warning!");
            EXPECT_EQ(box.icon, MessageIcon::Warning);
            EXPECT_EQ(box.buttons, ui::Buttons::OkCancel);
            EXPECT_EQ(box.default_button, 1);
        }
        EXPECT_EQ(rig.ui.modal_templates, c.dialog ? std::vector<int>{c.dialog} : std::vector<int>{});
        // Each dialog shown must have been built exactly once through the tools.
        EXPECT_EQ(rig.tools.made, rig.ui.modal_templates);
        if (c.dialog) {
            EXPECT_FALSE(rig.window.handback().span_chosen);  // cleared before the dialog
        }
        EXPECT_EQ(rig.ui.picture_log[IDC_FILE_TRANSFER],
                  (std::vector<int>{IDB_FILE_TRANSFER_PRESSED, IDB_FILE_TRANSFER}));
    }
}

// The geometry fields and the two check boxes reach the dialog's state only when the button is
// clicked.
TEST(MainWindowFileTransfer, CopiesTheFieldsInBeforeTheDialog) {
    WindowRig rig;
    rig.start();
    rig.ui.type(IDC_SECTORS_PER_TRACK, "63");
    rig.ui.type(IDC_HEADS, "16");
    rig.ui.type(IDC_CYLINDERS, "100");
    rig.ui.set_checked(IDC_SWAP_LH, true);
    rig.ui.set_checked(IDC_HDF, true);
    DeviceState seen;
    rig.tools.play = [&](int, DeviceState& s, DialogHandback&) { seen = s; };

    rig.click(IDC_FILE_TRANSFER);

    EXPECT_EQ(seen.sectors_per_track, 63);
    EXPECT_EQ(seen.heads, 16);
    EXPECT_EQ(seen.cylinders, 100);
    EXPECT_TRUE(seen.swap_bytes_on_copy);
    EXPECT_EQ(seen.image_format, HDF);
}

// The chosen span goes into the start and count fields and clears the count line. The guessed
// geometry fills the heads and per-track fields and derives the cylinders.
TEST(MainWindowFileTransfer, ShowsTheSpanAndTheGeometryHandedBack) {
    WindowRig rig;
    rig.start();
    rig.state().content_kind = CONTENT_VARDEL;
    rig.ui.set_text(IDC_COUNT_LINE, "Sector count: 5");
    rig.tools.play = [](int, DeviceState& s, DialogHandback& h) {
        h.choose_span(4096, 2048);
        s.heads = 4;
        s.sectors_per_track = 17;
        s.sector_count = 10000;
        s.start_sector = 3;
        h.geometry_guessed = true;
    };

    rig.click(IDC_FILE_TRANSFER);

    EXPECT_EQ(rig.ui.text(IDC_START_SECTOR), "4096");
    EXPECT_EQ(rig.ui.text(IDC_SECTOR_COUNT), "2048");
    EXPECT_EQ(rig.ui.text(IDC_COUNT_LINE), " ");
    EXPECT_EQ(rig.ui.text(IDC_HEADS), "4");
    EXPECT_EQ(rig.ui.text(IDC_SECTORS_PER_TRACK), "17");
    EXPECT_EQ(rig.ui.text(IDC_CYLINDERS), "147");  // 10000 / (4 x 17)
    EXPECT_EQ(rig.state().start_sector, 3);        // the next read takes the span from the fields
    EXPECT_TRUE(rig.window.handback().geometry_guessed);
}

// With heads at 0 the cylinders field shows 0 rather than a quotient.
TEST(MainWindowFileTransfer, AGuessOfNoHeadsGivesNoCylinders) {
    WindowRig rig;
    rig.start();
    rig.state().content_kind = CONTENT_VARDEL;
    rig.tools.play = [](int, DeviceState& s, DialogHandback& h) {
        s.heads = 0;
        s.sectors_per_track = 32;
        h.geometry_guessed = true;
    };
    rig.click(IDC_FILE_TRANSFER);
    EXPECT_EQ(rig.ui.text(IDC_CYLINDERS), "0");
}

// Content is unknown here, so the GemDos browser runs and its geometry is ignored. Heads keeps the
// start-up 2.
TEST(MainWindowFileTransfer, TheGemDosBrowserHandsNoGeometryBack) {
    WindowRig rig;
    rig.start();
    rig.tools.play = [](int, DeviceState& s, DialogHandback& h) {
        s.heads = 4;
        h.geometry_guessed = true;
    };
    rig.click(IDC_FILE_TRANSFER);
    EXPECT_EQ(rig.ui.text(IDC_HEADS), "2");
}

// The dialog sees the start-up geometry 1/2/3 and the ticked HDF256 format. Whatever geometry it
// leaves is written back to the fields.
TEST(MainWindowInit, RunsDialog201AndShowsTheGeometryItLeaves) {
    WindowRig rig;
    rig.start();
    rig.ui.set_checked(IDC_HDF256, true);
    DeviceState seen;
    rig.tools.play = [&](int, DeviceState& s, DialogHandback&) {
        seen = s;
        s.cylinders = 980;
        s.heads = 8;
        s.sectors_per_track = 32;
    };
    rig.click(IDC_INIT);
    EXPECT_EQ(rig.ui.modal_templates, std::vector<int>{DIALOG_VARDEL_INIT});
    EXPECT_EQ(seen.image_format, HDF256);
    EXPECT_EQ(seen.sectors_per_track, 1);
    EXPECT_EQ(seen.heads, 2);
    EXPECT_EQ(seen.cylinders, 3);
    EXPECT_EQ(rig.ui.text(IDC_CYLINDERS), "980");
    EXPECT_EQ(rig.ui.text(IDC_HEADS), "8");
    EXPECT_EQ(rig.ui.text(IDC_SECTORS_PER_TRACK), "32");
    EXPECT_TRUE(rig.ui.message_boxes.empty());
}

// A blank drive of 64 x 8 x 32 = 16384 sectors shows no content until the real Vardel init dialog
// is driven with its own UI. The dialog is confirmed with OK and performs the write. Afterwards
// the main window re-reads the drive and shows Vardel content and the status text.
TEST(MainWindowInit, AWrittenLayoutShowsInTheContentLine) {
    WindowRig rig;
    rig.drives.add(2, 64 * 8 * 32, std::vector<std::uint8_t>(64 * 8 * 32 * 512, 0));
    rig.start();
    rig.select_drive(2);
    EXPECT_EQ(rig.ui.text(IDC_CONTENT), " ");
    rig.ui.type(IDC_CYLINDERS, "64");
    rig.ui.type(IDC_HEADS, "8");
    rig.ui.type(IDC_SECTORS_PER_TRACK, "32");
    ui::MemoryUi dialog_ui{std::set<int>{}};
    rig.tools.play = [&](int, DeviceState& s, DialogHandback& h) {
        auto dialog = make_vardel_init(s, h, rig.drives);
        dialog->on_init(dialog_ui);
        dialog_ui.answers = {ui::Answer::Ok};
        dialog_ui.click(*dialog, IDC_VI_PERFORM);
    };
    rig.click(IDC_INIT);
    EXPECT_EQ(dialog_ui.message_boxes.size(), 1u);  // "Are you sure?"
    EXPECT_EQ(rig.ui.text(IDC_CONTENT), "Vardel DoS");
    EXPECT_EQ(rig.state().content_kind, CONTENT_VARDEL);
    EXPECT_EQ(rig.ui.text(IDC_RWINFO), "Vardel disk initialised.");
}

}  // namespace
}  // namespace retrodisk
