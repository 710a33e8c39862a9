// "Save sel." and "PC > Var." in dialog 155 under the in-memory UI: the
// file dialog, the lists, the status line, the prefixes that outlive the
// dialog, and the files written beside the ones taken.
#include <gtest/gtest.h>

#include "../../resources/resource_ids.h"
#include "dialogs/vardel_browser_dialog.h"
#include "dialogs/zx_file_transfer_dialog.h"
#include "support/fixtures.h"
#include "support/memory_drives.h"
#include "support/zx_fixtures.h"
#include "dialogs/vardel_browser_session.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_rig.h"
#include "zx/tape.h"

namespace retrodisk {
namespace {

using Vec = std::vector<std::uint8_t>;

// Drive 1: 36 Vardels of one cylinder (8 x 32) each from cylinder 1.
struct ZxBrowser {
    ZxBrowser() {
        testing::VardelRig disk(testing::DiskForm::Raw512, 37 * 256);
        const VardelTable t = testing::simple_table(512, false, 256, 36, 1, 1, 5);
        EXPECT_TRUE(write_empty_vardels(disk.sectors(), t, 256).ok());
        drives.add(1, 37 * 256, disk.device->data());
        state.device_number = 1;
        state.device_path = "/dev/memory1";  // as selecting it in the window leaves it
        state.image_format = RAW;
        state.heads = 8;
        state.sectors_per_track = 32;
        state.sector_count = 37 * 256;
    }
    void open() {
        browser = make_vardel_browser(state, handback, drives, memory, *transfer);
        ui = std::make_unique<ui::MemoryUi>(std::set<int>{});
        browser->on_init(*ui);
    }
    void click(int id) { ui->click(*browser, id); }
    void pick(const std::string& letter, int line) {
        ui->choose_line(*browser, IDC_VB_VARDELS, ui->find_line(IDC_VB_VARDELS, letter + ":"));
        ui->choose_line(*browser, IDC_VB_CAT, line);
    }
    std::vector<std::string> lines(int id) { return ui->lists[id].lines; }

    testing::MemoryDrives drives;
    DeviceState state;
    DialogHandback handback;
    VardelBrowserMemory memory;
    std::unique_ptr<VardelFileTransfer> transfer = make_vardel_file_transfer();
    std::unique_ptr<ui::DialogController> browser;
    std::unique_ptr<ui::MemoryUi> ui;
};

Vec manic_tap() {
    Vec body(17, ' ');
    body[0] = 0;
    const std::string name = "Manic";
    std::copy(name.begin(), name.end(), body.begin() + 1);
    put_le16(body, 11, 12), put_le16(body, 13, 10), put_le16(body, 15, 12);
    Vec tap;
    zx::append_tape_block(tap, zx::TAPE_FLAG_HEADER, body);
    zx::append_tape_block(tap, zx::TAPE_FLAG_DATA, Vec(12, 0x2A));
    zx::append_tape_block(tap, zx::TAPE_FLAG_DATA, Vec(40, 0x11));
    return tap;
}

TEST(ZxBrowserButtons, ImportThenSaveBesideThem) {
    ZxBrowser b;
    testing::TempDir dir;
    testing::write_file(dir.file("game.tap"), manic_tap());
    testing::write_file(dir.file("jet.z80"), testing::z80_v1(testing::Registers{}, testing::sample_memory(8), true));
    b.open();
    EXPECT_EQ(b.ui->text(IDC_VB_HEADERLESS), "hl");
    b.ui->type(IDC_VB_HEADERLESS, "abc");
    b.ui->file_results.push_back({dir.file("game.tap"), dir.file("jet.z80")});
    b.click(IDC_VB_IMPORT);

    ASSERT_EQ(b.ui->file_dialogs.size(), 1u);
    EXPECT_TRUE(b.ui->file_dialogs[0].multi_select);
    EXPECT_EQ(b.ui->file_dialogs[0].filters[0].pattern, "*.scr;*.sna;*.tap;*.z80;*.bin");
    EXPECT_TRUE(b.ui->message_boxes.empty());
    EXPECT_EQ(b.lines(IDC_VB_SELECTION),
              (std::vector<std::string>{"Manic          ", "ab1game        ", "jet            "}));
    // The status line ends with what came in, and the CAT shown is the one
    // the last file went into, its Vardel the chosen line.
    EXPECT_EQ(b.ui->text(IDC_VB_TRINFO), "3 files added.");
    EXPECT_EQ(b.memory.current_vardel, 9);
    EXPECT_EQ(b.ui->list_selected(IDC_VB_VARDELS), std::vector<int>{b.ui->find_line(IDC_VB_VARDELS, "J:")});
    ASSERT_EQ(b.lines(IDC_VB_CAT).size(), 1u);
    EXPECT_EQ(b.lines(IDC_VB_CAT)[0].substr(0, 15), "jet            ");
    EXPECT_EQ(b.ui->text(IDC_VB_UFINFO).rfind("Used: ", 0), 0u);
    EXPECT_EQ(b.memory.headerless_prefix, "ab");
    EXPECT_EQ(b.memory.headerless_counter, 1);

    // The next pick starts a new selection.
    b.pick("M", 0);
    b.pick("J", 0);
    EXPECT_EQ(b.lines(IDC_VB_SELECTION), (std::vector<std::string>{"Manic          ", "jet            "}));
    // jet.z80 is the user's own file: it is asked about, and No keeps it.
    const Vec users_jet = testing::read_file(dir.file("jet.z80"));
    b.ui->answers.push_back(ui::Answer::No);
    b.click(IDC_VB_SAVE);
    ASSERT_EQ(b.ui->message_boxes.size(), 1u);
    EXPECT_EQ(b.ui->message_boxes[0].text, ui::REPLACE_QUESTION);
    EXPECT_EQ(b.ui->message_boxes[0].caption, "jet.z80");
    EXPECT_EQ(b.ui->message_boxes[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(b.ui->message_boxes[0].default_button, 1);
    EXPECT_EQ(b.ui->text(IDC_VB_TRINFO), "1 TAP, 0 Z80/bin file saved. 1 skipped (there already).");
    EXPECT_EQ(testing::read_file(dir.file("Manic.tap")).size(), 21u + 16u);
    EXPECT_EQ(testing::read_file(dir.file("jet.z80")), users_jet);
    // Yes replaces both.
    b.ui->answers = {ui::Answer::Yes, ui::Answer::Yes};
    b.click(IDC_VB_SAVE);
    ASSERT_EQ(b.ui->message_boxes.size(), 3u);
    EXPECT_EQ(b.ui->message_boxes[1].caption, "Manic.tap");
    EXPECT_EQ(b.ui->text(IDC_VB_TRINFO), "1 TAP, 1 Z80/bin file saved.");
    EXPECT_EQ(testing::read_file(dir.file("Manic.tap")).size(), 21u + 16u);
    EXPECT_EQ(testing::read_file(dir.file("jet.z80")).size(), 30u + 49152u);
    b.ui->message_boxes.clear();

    // Saved again with "Save bin.": the same selection, as .bin files.
    b.ui->set_checked(IDC_VB_SAVE_BIN, true);
    b.click(IDC_VB_SAVE);
    EXPECT_EQ(b.ui->text(IDC_VB_TRINFO), "0 TAP, 2 Z80/bin file saved.");
    EXPECT_EQ(testing::read_file(dir.file("Manic.bin")), Vec(12, 0x2A));

    // The same snapshot again is refused; the tape's blocks get new names.
    b.ui->file_results.push_back({dir.file("jet.z80"), dir.file("game.tap")});
    testing::write_file(dir.file("jet.z80"), testing::z80_v1(testing::Registers{}, Vec(49152), false));
    b.click(IDC_VB_IMPORT);
    ASSERT_EQ(b.ui->message_boxes.size(), 1u);
    EXPECT_EQ(b.ui->message_boxes[0].text, "Name already exists!");
    EXPECT_EQ(b.ui->message_boxes[0].caption, "jet            ");
    EXPECT_EQ(b.lines(IDC_VB_SELECTION), (std::vector<std::string>{"re1game        ", "ab2game        "}));

    // A cancelled file dialog changes nothing; the prefixes outlive the dialog.
    b.click(IDC_VB_IMPORT);
    EXPECT_EQ(b.lines(IDC_VB_SELECTION).size(), 2u);
    b.click(IDC_VB_EXIT);
    b.open();
    EXPECT_EQ(b.ui->text(IDC_VB_HEADERLESS), "ab");
}

}  // namespace
}  // namespace retrodisk
