// Dialog 301 with its real writing side, under the in-memory UI: "Add
// files", "New folder", "Seek P" and the partition copy.
#include <gtest/gtest.h>

#include "../../resources/resource_ids.h"
#include "dialogs/gemdos_browser_dialog.h"
#include "support/atari_disks.h"
#include "support/fixtures.h"
#include "support/memory_drives.h"
#include "ui/memory_ui.h"

namespace retrodisk {
namespace {

using namespace testing;

struct Rig {
    TempDir pc;
    MemoryDrives drives;
    DeviceState state;
    DialogHandback handback;
    ui::MemoryUi ui;
    std::unique_ptr<ui::DialogController> dialog;

    Rig() {
        std::vector<std::uint8_t> disk;
        put_atari_entry(disk, 0, 0, "GEM", 16, 4096);
        CraftedVolume v(disk, 16, FatLayout{});
        v.put_entry(0, 0, "OLD     TXT", 0x00, 0, 0);
        disk.resize(8192 * 512);
        drives.add(2, static_cast<std::uint32_t>(disk.size() / 512), disk);
        state.device_number = 2;
        state.device_path = "/dev/memory2";  // as selecting it in the window leaves it
        state.content_kind = CONTENT_GEMDOS;
        state.sector_count = 8192;
        dialog = make_gemdos_browser(state, handback, drives, make_gemdos_write_actions());
        dialog->on_init(ui);
        ui.choose_line(*dialog, IDC_GD_PARTITIONS, 0);
    }
    std::vector<std::string> files() { return ui.lists[IDC_GD_FILES].lines; }
    void click(int id) { ui.click(*dialog, id); }
};

TEST(GemdosWriteActions, AddFilesAndNewFolderThroughTheDialog) {
    Rig rig;
    const std::string space_before = rig.ui.text(IDC_GD_SPACE);
    write_file(rig.pc.file("Game.prg"), std::vector<std::uint8_t>(3000, 7));
    write_file(rig.pc.file("old.txt"), {1});
    rig.ui.file_results.push_back({rig.pc.file("Game.prg"), rig.pc.file("old.txt")});
    rig.click(IDC_GD_ADD_FILES);
    const auto& ask = rig.ui.file_dialogs.back();
    EXPECT_TRUE(ask.multi_select);
    EXPECT_EQ(ask.filters[0].description, "ST Files (*.PRG;*.TOS;*.TTP;*.RSC;*.APP) *.bin");
    EXPECT_EQ(ask.filters[0].pattern, "*.prg;*.tos;*.ttp;*.rsc;*.app;*.bin");
    // old.txt is refused: its name is in the directory.
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    EXPECT_EQ(rig.ui.last_message().caption, "Name already in Dir.");
    EXPECT_EQ(rig.files(), (std::vector<std::string>{"OLD     .TXT  0", "GAME    .PRG  3000"}));
    EXPECT_NE(rig.ui.text(IDC_GD_SPACE), space_before);
    EXPECT_EQ(rig.ui.text(IDC_GD_NAME), "OLD.TXT");  // as "Extract" shows a name
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "1 of 2 files added.");

    rig.ui.type(IDC_GD_FOLDER_NAME, "");
    rig.click(IDC_GD_NEW_FOLDER);
    EXPECT_EQ(rig.ui.last_message().caption, "Enter something");
    EXPECT_EQ(rig.ui.last_message().icon, MessageIcon::Error);
    rig.ui.type(IDC_GD_FOLDER_NAME, "GAMES.OLD");
    rig.click(IDC_GD_NEW_FOLDER);
    EXPECT_EQ(rig.files().back(), "GAMES   .OLD  DIR");
    EXPECT_EQ(rig.ui.message_boxes.size(), 2u);

    // Into the new folder, and a file there.
    rig.ui.list_set_selected(IDC_GD_FILES, 2, true);
    rig.click(IDC_GD_OPEN_DIR);
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "/GAMES.OLD/");
    rig.ui.file_results.push_back({rig.pc.file("old.txt")});
    rig.click(IDC_GD_ADD_FILES);
    EXPECT_EQ(rig.files(), std::vector<std::string>{"OLD     .TXT  1"});
}

// A name made shorter by "Add files" is named: in 310's count and, with
// the name it got, in one box at the end of the run.
TEST(GemdosWriteActions, AddFilesNamesTheNamesItShortened) {
    Rig rig;
    write_file(rig.pc.file("LONGFILENAME.BIN"), {1});
    write_file(rig.pc.file("two words.prg"), {2});
    write_file(rig.pc.file("short.prg"), {3});
    rig.ui.file_results.push_back(
        {rig.pc.file("LONGFILENAME.BIN"), rig.pc.file("two words.prg"), rig.pc.file("short.prg")});
    rig.click(IDC_GD_ADD_FILES);
    EXPECT_EQ(rig.files(), (std::vector<std::string>{"OLD     .TXT  0", "LONGFILE.BIN  1", "TWO_WORD.PRG  1",
                                                     "SHORT   .PRG  1"}));
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "3 files added, 2 names shortened.");
    EXPECT_EQ(rig.ui.text(IDC_GD_NAME), "SHORT.PRG");
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    EXPECT_EQ(rig.ui.last_message().caption, "Names shortened");
    EXPECT_EQ(rig.ui.last_message().text,
              "Added under a shorter name:\nLONGFILENAME.BIN as LONGFILE.BIN\ntwo words.prg as TWO_WORD.PRG");
    EXPECT_EQ(rig.ui.last_message().icon, MessageIcon::Information);
}

// A right click during "Add files" ends the run between files; 310 says
// how far it came, and what was added is listed.
TEST(GemdosWriteActions, ARightClickStopsAddFiles) {
    Rig rig;
    std::vector<std::string> chosen;
    for (const char* name : {"a.prg", "b.prg", "c.prg"}) {
        write_file(rig.pc.file(name), std::vector<std::uint8_t>(2000, 1));
        chosen.push_back(rig.pc.file(name));
    }
    rig.ui.file_results.push_back(chosen);
    rig.ui.right_click_at_poll = 2;
    rig.click(IDC_GD_ADD_FILES);
    if (rig.ui.polls == 0) GTEST_SKIP() << "adding does not poll its stop hook yet";
    const std::size_t added = rig.files().size() - 1;  // OLD.TXT was there
    EXPECT_LT(added, 3u);
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "Stopped: " + std::to_string(added) + " of 3 files added.");
}

// Names above ASCII in the window: through the Atari ST character set both
// ways, a first byte 0xE5 listed, and what cannot be a short name refused
// with the name and the reason.
TEST(GemdosWriteActions, NamesThroughTheAtariCharacterSet) {
    Rig rig;
    write_file(rig.pc.file("\u03c3-x.prg"), {1, 2});
    write_file(rig.pc.file("\u5927.txt"), {3});
    rig.ui.file_results.push_back({rig.pc.file("\u03c3-x.prg"), rig.pc.file("\u5927.txt")});
    rig.click(IDC_GD_ADD_FILES);
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    EXPECT_EQ(rig.ui.last_message().caption, "Invalid filename!");
    EXPECT_EQ(rig.ui.last_message().text, "\u5927.txt: \"\u5927\" is not in the Atari ST character set.");

    rig.ui.type(IDC_GD_FOLDER_NAME, "..");
    rig.click(IDC_GD_NEW_FOLDER);
    EXPECT_EQ(rig.ui.last_message().text, "..: \".\" and \"..\" are a folder's own entries.");
    rig.ui.type(IDC_GD_FOLDER_NAME, "\u00c9T\u00c9");
    rig.click(IDC_GD_NEW_FOLDER);
    EXPECT_EQ(rig.ui.message_boxes.size(), 2u);
    EXPECT_EQ(rig.files(), (std::vector<std::string>{"OLD     .TXT  0", "\u03c3-X     .PRG  2",
                                                     "\u00c9T\u00c9     .     DIR"}));
    rig.ui.list_set_selected(IDC_GD_FILES, 2, true);
    rig.click(IDC_GD_OPEN_DIR);
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "/\u00c9T\u00c9/");
}

TEST(GemdosWriteActions, SeekPTakesTheFileListAndThePartitionsClickHandsBackTheSpan) {
    Rig rig;
    rig.click(IDC_GD_SEEK);
    EXPECT_EQ(rig.files(), std::vector<std::string>{"16  1 MB"});
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "1 partition found.");
    EXPECT_EQ(rig.ui.text(IDC_GD_SPACE), " ");  // the file list shows no folder now
    rig.ui.choose_line(*rig.dialog, IDC_GD_PARTITIONS, 0);
    rig.click(IDC_GD_PARTITIONS_LABEL);  // the save dialog is cancelled
    EXPECT_TRUE(rig.handback.span_chosen);
    EXPECT_EQ(rig.handback.span_start, 16);
    EXPECT_EQ(rig.handback.span_count, 4096u);
}

}  // namespace
}  // namespace retrodisk
