// Dialog 301 under the in-memory UI: partitions, lines, folders, selection,
// extraction, and the hook of the writing buttons.
#include "dialogs/gemdos_browser_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

#include "../../resources/resource_ids.h"
#include "disk/hdf.h"
#include "support/atari_disks.h"
#include "support/fixtures.h"
#include "support/memory_drives.h"
#include "ui/memory_ui.h"

namespace retrodisk {
namespace {

using testing::CraftedVolume;
using testing::FatLayout;

// Writing buttons that record which was pressed and what they saw.
struct RecordingActions final : GemdosWriteActions {
    // The hook names in the order they were called, checked against the buttons clicked.
    std::vector<std::string> calls;
    // The session depth when add_files ran; 1 inside AUTO.
    std::size_t depth_seen = 0;
    void add_files(ui::DialogUi& ui, GemdosBrowserView& view) override {
        calls.push_back("add");
        depth_seen = view.session().depth();
        // Relists the folder and the free space, as the add would after writing.
        view.list_directory(ui);
        view.show_free_space(ui);
    }
    void new_folder(ui::DialogUi&, GemdosBrowserView&) override { calls.push_back("folder"); }
    void seek_partitions(ui::DialogUi& ui, GemdosBrowserView& view) override {
        calls.push_back("seek");
        // Puts one search-result line in the file list and tells the view the list is taken, so
        // that Open Dir and Extract then leave it alone.
        ui.list_reset(IDC_GD_FILES);
        ui.list_add(IDC_GD_FILES, "16  1 MB");
        view.file_list_taken(ui);
    }
    void write_table(ui::DialogUi&, GemdosBrowserView&) override { calls.push_back("write"); }
    void table_from_file(ui::DialogUi& ui, GemdosBrowserView& view) override {
        calls.push_back("restore");
        // Lists whatever partitions the session holds; the no-table test pushes one in before
        // clicking.
        view.show_partitions(ui);
    }
    void partition_to_image(ui::DialogUi&, GemdosBrowserView& view) override {
        // Records the selected partition's index, so the first partition gives "image 0".
        calls.push_back("image " + std::to_string(view.session().selected_partition));
    }
};

// An Atari disk on drive 2: one GEM partition at sector 16 holding
// a label, AUTO/ (with GAMES.OLD/ and a file), DESKTOP.INF and a long-name slot.
struct BrowserRig {
    testing::MemoryDrives drives;
    DeviceState state;
    DialogHandback handback;
    ui::MemoryUi ui;
    // Points into the RecordingActions owned by dialog; it is taken before ownership moves, and is
    // meant for use only while that dialog lives.
    RecordingActions* actions = nullptr;
    std::unique_ptr<ui::DialogController> dialog;

    BrowserRig() {
        std::vector<std::uint8_t> disk;
        // One GEM partition from sector 16 with 4096 sectors: 4096 * 512 bytes is the 2048 KB the
        // partition line shows.
        testing::put_atari_entry(disk, 0, 0, "GEM", 16, 4096);
        CraftedVolume v(disk, 16, FatLayout{});
        // Attribute 0x08 is a volume label and 0x10 a folder. AUTO starts at cluster 2,
        // DESKTOP.INF at cluster 4 with 5 bytes, and START.PRG at cluster 5 with 3 bytes.
        v.put_entry(0, 0, "HARDDISK   ", 0x08, 0, 0);
        v.put_entry(0, 1, "AUTO", 0x10, 2, 0, 0x53C2, 0x1869);
        v.put_entry(0, 2, "DESKTOP INF", 0x00, 4, 5, 0x53C2, 0x1869);
        v.chain(2, 1);
        v.make_folder(2, 0);
        v.put_entry(2, 2, "GAMES   OLD", 0x10, 3, 0);
        v.put_entry(2, 3, "START   PRG", 0x00, 5, 3);
        v.chain(3, 1);
        v.make_folder(3, 2);
        v.chain(4, 1);
        // The contents that extraction must reproduce: five 'D' bytes for DESKTOP.INF and three
        // 'S' bytes for START.PRG.
        v.fill_cluster(4, 'D');
        v.chain(5, 1);
        v.fill_cluster(5, 'S');
        // The drive's size is given in 512-byte sectors.
        drives.add(2, static_cast<std::uint32_t>(disk.size() / 512), disk);
        state.device_number = 2;
        state.device_path = "/dev/memory2";  // as selecting it in the window leaves it
        state.content_kind = CONTENT_GEMDOS;
        auto recording = std::make_unique<RecordingActions>();
        actions = recording.get();
        dialog = make_gemdos_browser(state, handback, drives, std::move(recording));
        dialog->on_init(ui);
    }
    std::vector<std::string> files() { return ui.lists[IDC_GD_FILES].lines; }
    void click(int id) { ui.click(*dialog, id); }
    void select_only(int line) {
        // Clears the selection over the whole list, then selects the one line.
        ui.list_select_range(IDC_GD_FILES, 0, ui.list_count(IDC_GD_FILES) - 1, false);
        ui.list_set_selected(IDC_GD_FILES, line, true);
    }
};

TEST(GemdosBrowser, StartsWithThePartitionsAndAnEmptyFileList) {
    BrowserRig rig;
    EXPECT_EQ(rig.ui.lists[IDC_GD_PARTITIONS].lines, (std::vector<std::string>{"Primary: 2048 KB"}));
    EXPECT_TRUE(rig.files().empty());
    // A single space is the blank the dialog writes.
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), " ");
    EXPECT_FALSE(rig.ui.ended_with);
    // The first open of the drive asks for read-write.
    EXPECT_EQ(rig.drives.opened.front().second, OpenMode::ReadWrite);
}

TEST(GemdosBrowser, ADiskWithoutATableSaysSoUntilATableIsBack) {
    // Sector 0 all zero or all 0xE5: neither holds a table.
    for (std::uint8_t fill : {std::uint8_t{0x00}, std::uint8_t{0xE5}}) {
        SCOPED_TRACE(int{fill});
        BrowserRig rig;
        auto& disk = rig.drives.slot(2).device->data();
        // The first dialog has already read the table, so the wiped sector is read by the fresh
        // dialog made next.
        std::fill(disk.begin(), disk.begin() + 512, fill);
        rig.dialog = make_gemdos_browser(rig.state, rig.handback, rig.drives, std::make_unique<RecordingActions>());
        rig.dialog->on_init(rig.ui);
        EXPECT_TRUE(rig.ui.lists[IDC_GD_PARTITIONS].lines.empty());
        EXPECT_TRUE(rig.files().empty());
        EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "No partition table found.");
        EXPECT_EQ(rig.ui.text(IDC_GD_SPACE), "\"Seek P\" searches for partitions.");
        // Once a table lists a partition again the hint goes.
        ListedPartition restored;
        restored.line = "Primary: 2048 KB";
        // Stands in for a table read from a file; the recording table_from_file only calls
        // show_partitions.
        dynamic_cast<GemdosBrowserView&>(*rig.dialog).session().partitions.push_back(restored);
        rig.click(IDC_GD_PT_FROM_FILE);
        EXPECT_EQ(rig.ui.lists[IDC_GD_PARTITIONS].lines, (std::vector<std::string>{"Primary: 2048 KB"}));
        EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), " ");
        EXPECT_EQ(rig.ui.text(IDC_GD_SPACE), " ");
    }
}

TEST(GemdosBrowser, ChoosingAPartitionOpenDirAndDirUp) {
    BrowserRig rig;
    rig.ui.choose_line(*rig.dialog, IDC_GD_PARTITIONS, 0);
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "ROOT");
    // Names appear in 8.3 form padded with spaces; a label shows VOL, a folder DIR, and a file its
    // size in bytes.
    const std::vector<std::string> root{"HARDDISK.     VOL", "AUTO    .     DIR", "DESKTOP .INF  5"};
    EXPECT_EQ(rig.files(), root);
    // Only the Used prefix is fixed; the free figure is not checked.
    EXPECT_EQ(rig.ui.text(IDC_GD_SPACE).rfind("Used: 4 KB  Free: ", 0), 0u);

    rig.select_only(2);  // a file: nothing happens
    rig.click(IDC_GD_OPEN_DIR);
    EXPECT_EQ(rig.files(), root);

    rig.ui.list_set_selected(IDC_GD_FILES, 1, true);  // AUTO with the file: the first selected line counts
    rig.select_only(1);
    rig.ui.list_set_selected(IDC_GD_FILES, 2, true);
    rig.click(IDC_GD_OPEN_DIR);
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "/AUTO/");
    EXPECT_EQ(rig.files(), (std::vector<std::string>{"GAMES   .OLD  DIR", "START   .PRG  3"}));

    rig.select_only(0);
    // Notification 2 on the file list opens the selected folder, as a double click does.
    rig.dialog->on_command(rig.ui, IDC_GD_FILES, 2);  // a double click
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "/AUTO/GAMES.OLD/");
    // Nothing is listed in GAMES.OLD, which the rig gave no entries.
    EXPECT_TRUE(rig.files().empty());

    rig.click(IDC_GD_SELECT_ALL);  // on an empty list: nothing
    rig.click(IDC_GD_DIR_UP);
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "/AUTO/");
    rig.click(IDC_GD_DIR_UP);
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "ROOT");
    EXPECT_EQ(rig.files(), root);
    rig.click(IDC_GD_DIR_UP);  // in the root: nothing
    EXPECT_EQ(rig.files(), root);

    rig.click(IDC_GD_SELECT_ALL);
    EXPECT_EQ(rig.ui.list_selected(IDC_GD_FILES), (std::vector<int>{0, 1, 2}));
}

TEST(GemdosBrowser, ExtractIntoTheChosenFolderAndComeBackToTheStartingFolder) {
    BrowserRig rig;
    testing::TempDir dir;
    // The queued result is what the next file dialog returns; its folder becomes the extraction
    // target, as the second Dest Dir call shows.
    rig.ui.file_results.push_back({dir.file("d")});
    rig.click(IDC_GD_DEST_DIR);
    ASSERT_EQ(rig.ui.file_dialogs.size(), 1u);
    EXPECT_EQ(rig.ui.file_dialogs[0].initial_name, "d");
    EXPECT_EQ(rig.ui.file_dialogs[0].initial_folder, "");
    EXPECT_TRUE(rig.ui.file_dialogs[0].hide_read_only);

    rig.ui.choose_line(*rig.dialog, IDC_GD_PARTITIONS, 0);
    // Two files come out, DESKTOP.INF and START.PRG; folders are made but not counted.
    rig.click(IDC_GD_SELECT_ALL);  // the label is passed over
    rig.click(IDC_GD_EXTRACT);
    namespace fs = std::filesystem;
    EXPECT_TRUE(fs::is_directory(dir.path() / "AUTO/GAMES.OLD"));
    EXPECT_EQ(testing::read_file(dir.file("AUTO/START.PRG")), (std::vector<std::uint8_t>{'S', 'S', 'S'}));
    EXPECT_EQ(testing::read_file(dir.file("DESKTOP.INF")), std::vector<std::uint8_t>(5, 'D'));
    EXPECT_FALSE(fs::exists(dir.path() / "HARDDISK"));
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "2 files extracted.");  // the run ends with its result
    // After the walk the starting root is listed again with its three lines.
    EXPECT_EQ(rig.files().size(), 3u);
    EXPECT_EQ(rig.ui.text(IDC_GD_NAME), "DESKTOP.INF");
    EXPECT_EQ(rig.ui.text(IDC_GD_RESULT), " ");
    // A run with no error does not pause; compare the 1000 ms sleep after an error.
    EXPECT_TRUE(rig.ui.sleeps.empty());

    // The next "Dest Dir" starts in the folder chosen last.
    rig.click(IDC_GD_DEST_DIR);
    EXPECT_EQ(rig.ui.file_dialogs[1].initial_folder, dir.path().string() + "/");
}

TEST(GemdosBrowser, AFileThatCannotBeCreatedSaysSoAndPausesOnError) {
    BrowserRig rig;
    testing::TempDir dir;
    // A folder already at the target path makes creating the file fail.
    std::filesystem::create_directories(dir.path() / "DESKTOP.INF");  // a folder where the file would go
    rig.ui.file_results.push_back({dir.file("d")});
    rig.click(IDC_GD_DEST_DIR);
    rig.ui.choose_line(*rig.dialog, IDC_GD_PARTITIONS, 0);
    rig.select_only(2);
    rig.click(IDC_GD_EXTRACT);
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    EXPECT_EQ(rig.ui.message_boxes[0].text, "File open error.");
    EXPECT_EQ(rig.ui.message_boxes[0].caption, "DESKTOP.INF");
    EXPECT_FALSE(rig.ui.message_boxes[0].owned);
    EXPECT_EQ(rig.ui.text(IDC_GD_RESULT), "Error!");
    // One pause of 1000 after the error.
    EXPECT_EQ(rig.ui.sleeps, (std::vector<int>{1000}));
}

// A file that is there already is asked about (No keeps it and counts it);
// a right click stops the walk between files, and 310 says how far it came.
TEST(GemdosBrowser, ExtractAsksBeforeReplacingAndStopsOnARightClick) {
    namespace fs = std::filesystem;
    BrowserRig rig;
    testing::TempDir dir;
    testing::write_file(dir.file("DESKTOP.INF"), {'m', 'i', 'n', 'e'});
    rig.ui.file_results.push_back({dir.file("d")});
    rig.click(IDC_GD_DEST_DIR);
    rig.ui.choose_line(*rig.dialog, IDC_GD_PARTITIONS, 0);
    rig.click(IDC_GD_SELECT_ALL);
    // The answer for the existing DESKTOP.INF, which keeps the user's copy.
    rig.ui.answers.push_back(ui::Answer::No);
    rig.click(IDC_GD_EXTRACT);
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    EXPECT_EQ(rig.ui.message_boxes[0].text, ui::REPLACE_QUESTION);
    EXPECT_EQ(rig.ui.message_boxes[0].caption, "DESKTOP.INF");
    EXPECT_EQ(rig.ui.message_boxes[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(testing::read_file(dir.file("DESKTOP.INF")), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(testing::read_file(dir.file("AUTO/START.PRG")), (std::vector<std::uint8_t>{'S', 'S', 'S'}));
    // START.PRG is written and DESKTOP.INF is counted as skipped.
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "1 file extracted, 1 skipped.");
    rig.ui.answers.push_back(ui::Answer::Yes);  // START.PRG now: Yes replaces it
    rig.ui.answers.push_back(ui::Answer::Yes);
    rig.click(IDC_GD_SELECT_ALL);  // the listing after a folder's walk is a new one
    rig.click(IDC_GD_EXTRACT);
    // The first run's one box plus two replace questions, for START.PRG and DESKTOP.INF, which
    // both exist now.
    EXPECT_EQ(rig.ui.message_boxes.size(), 3u);
    EXPECT_EQ(testing::read_file(dir.file("DESKTOP.INF")), std::vector<std::uint8_t>(5, 'D'));
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "2 files extracted.");  // nothing skipped, nothing stopped

    // Polls: before AUTO, before GAMES.OLD, before START.PRG, before
    // DESKTOP.INF. A right click at the fourth keeps START.PRG only.
    testing::TempDir fresh;
    rig.ui.file_results.push_back({fresh.file("d")});
    rig.click(IDC_GD_DEST_DIR);
    // The earlier runs have advanced the poll counter, so it is reset for the right click to fall
    // on the fourth poll.
    rig.ui.polls = 0;
    rig.ui.right_click_at_poll = 4;
    rig.click(IDC_GD_SELECT_ALL);
    rig.click(IDC_GD_EXTRACT);
    EXPECT_EQ(rig.ui.text(IDC_GD_WHERE), "Stopped: 1 file extracted.");
    EXPECT_TRUE(fs::exists(fresh.path() / "AUTO/START.PRG"));
    // The stop came before DESKTOP.INF, so only AUTO's contents exist.
    EXPECT_FALSE(fs::exists(fresh.path() / "DESKTOP.INF"));
    EXPECT_EQ(rig.files().size(), 3u);  // the starting folder listed again
}

TEST(GemdosBrowser, WritingButtonsGoThroughTheHook) {
    BrowserRig rig;
    rig.ui.choose_line(*rig.dialog, IDC_GD_PARTITIONS, 0);
    rig.select_only(1);
    rig.click(IDC_GD_OPEN_DIR);
    // Clicking the partitions label reaches partition_to_image, which is why "image 0" comes
    // before "seek" in the record.
    for (int id : {IDC_GD_ADD_FILES, IDC_GD_NEW_FOLDER, IDC_GD_WRITE_PT, IDC_GD_PARTITIONS_LABEL, IDC_GD_SEEK})
        rig.click(id);
    EXPECT_EQ(rig.actions->calls, (std::vector<std::string>{"add", "folder", "write", "image 0", "seek"}));
    // add_files ran inside AUTO, one level below the root.
    EXPECT_EQ(rig.actions->depth_seen, 1u);
    // The file list now holds the search results: Open Dir and Extract leave it.
    rig.select_only(0);
    rig.click(IDC_GD_OPEN_DIR);
    rig.click(IDC_GD_EXTRACT);
    // Seek took the file list, so neither button replaced its one line.
    EXPECT_EQ(rig.files(), (std::vector<std::string>{"16  1 MB"}));
    rig.click(IDC_GD_PT_FROM_FILE);
    // table_from_file relists the partitions; there is still one.
    EXPECT_EQ(rig.ui.lists[IDC_GD_PARTITIONS].lines.size(), 1u);
    rig.click(IDC_GD_CLOSE);
    // Close ends the dialog with 1.
    EXPECT_EQ(rig.ui.ended_with, 1);
}

TEST(GemdosBrowser, RefusalsAreShown) {
    {  // the Device cannot be opened
        testing::MemoryDrives drives;
        drives.add(4, 100);
        // Slot 4 is left without a device, so opening drive 4 fails.
        drives.slot(4).device.reset();
        DeviceState state;
        DialogHandback handback;
        state.device_number = 4;
        ui::MemoryUi ui;
        auto dialog = make_gemdos_browser(state, handback, drives, std::make_unique<RecordingActions>());
        dialog->on_init(ui);
        ASSERT_EQ(ui.message_boxes.size(), 1u);
        EXPECT_EQ(ui.message_boxes[0].text, "Access to drive denied");
        EXPECT_EQ(ui.message_boxes[0].caption, "Admin ?");
        EXPECT_EQ(ui.ended_with, 1);
    }
    {  // a partition whose boot sector has no sectors per cluster
        BrowserRig rig;
        // Offset 0x0D of the partition's boot sector (sector 16) is the FAT sectors-per-cluster
        // byte; with 0 the volume is refused with a FAT16 message.
        rig.drives.slot(2).device->data()[16 * 512 + 0x0D] = 0;
        rig.ui.choose_line(*rig.dialog, IDC_GD_PARTITIONS, 0);
        ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
        EXPECT_NE(rig.ui.message_boxes[0].text.find("FAT16"), std::string::npos);
        EXPECT_TRUE(rig.files().empty());
        // With no volume open, Extract and Open Dir add no further box.
        rig.click(IDC_GD_EXTRACT);
        rig.click(IDC_GD_OPEN_DIR);
        EXPECT_EQ(rig.ui.message_boxes.size(), 1u);
    }
}

// An HDF image opened in the main window browses as the disk it holds: the
// header is no part of sector 0.
TEST(GemdosBrowser, AnHdfImageBrowsesAsItsRawTwin) {
    std::vector<std::uint8_t> disk;
    testing::put_atari_entry(disk, 0, 0, "GEM", 16, 4096);
    CraftedVolume v(disk, 16, FatLayout{});
    v.put_entry(0, 0, "README  TXT", 0x00, 2, 4, 0x53C2, 0x1869);
    v.chain(2, 1);
    testing::TempDir dir;
    const HdfHeader header = make_hdf_header(false, 16, 8, 32);
    std::vector<std::uint8_t> hdf(header.size() + disk.size());
    std::copy(header.begin(), header.end(), hdf.begin());
    std::copy(disk.begin(), disk.end(), hdf.begin() + static_cast<std::ptrdiff_t>(header.size()));
    // The same disk bytes go into both files, raw and behind the HDF header.
    testing::write_file(dir.file("disk.img"), disk);
    testing::write_file(dir.file("disk.hdf"), hdf);
    std::vector<std::vector<std::string>> seen;
    for (const auto& [file, format, offset] :
         {std::tuple{"disk.img", RAW, 0u}, std::tuple{"disk.hdf", HDF, 128u}}) {
        testing::MemoryDrives drives;
        DeviceState state;
        DialogHandback handback;
        state.device_number = DEVICE_IMAGE_FILE;
        state.device_path = dir.file(file);
        state.image_format = format;
        // Where the disk starts in the file: 0 for the raw image, 128 for the HDF.
        state.data_offset = offset;
        state.content_kind = CONTENT_GEMDOS;
        ui::MemoryUi ui;
        auto dialog = make_gemdos_browser(state, handback, drives, std::make_unique<RecordingActions>());
        dialog->on_init(ui);
        ASSERT_TRUE(ui.message_boxes.empty()) << file << ": " << ui.last_message().caption;
        ui.choose_line(*dialog, IDC_GD_PARTITIONS, 0);
        seen.push_back(ui.lists[IDC_GD_PARTITIONS].lines);
        seen.push_back(ui.lists[IDC_GD_FILES].lines);
        ui.click(*dialog, IDC_GD_CLOSE);
    }
    // Each of the two runs pushes its partition lines and then its file lines.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{"Primary: 2048 KB"}));
    EXPECT_EQ(seen[1], (std::vector<std::string>{"README  .TXT  4"}));
    // The HDF run must list exactly what the raw run listed.
    EXPECT_EQ(seen[2], seen[0]);
    EXPECT_EQ(seen[3], seen[1]);
}

// An image file that cannot be opened is no matter of rights to a drive:
// the box says which file and why.
TEST(GemdosBrowser, AnImageThatDoesNotOpenSaysWhichAndWhy) {
    testing::TempDir dir;
    testing::MemoryDrives drives;
    DeviceState state;
    DialogHandback handback;
    state.device_number = DEVICE_IMAGE_FILE;
    // A path in a fresh folder where no file was written.
    state.device_path = dir.file("gone.img");
    ui::MemoryUi ui;
    auto dialog = make_gemdos_browser(state, handback, drives, std::make_unique<RecordingActions>());
    dialog->on_init(ui);
    ASSERT_EQ(ui.message_boxes.size(), 1u);
    EXPECT_EQ(ui.last_message().text, "File open failed.");
    // The caption starts with the path and ": ", followed by the reason.
    EXPECT_EQ(ui.last_message().caption.rfind(dir.file("gone.img") + ": ", 0), 0u) << ui.last_message().caption;
    EXPECT_EQ(ui.ended_with, 1);
}

TEST(GemdosBrowser, TheStandardDialogsOpenIt) {
    auto tools = standard_tool_dialogs();
    DeviceState state;
    DialogHandback handback;
    testing::MemoryDrives drives;
    // The standard registry builds the browser from its dialog id.
    auto controller = tools->make(DIALOG_GEMDOS_BROWSER, state, handback, drives);
    ASSERT_TRUE(controller);
    ui::MemoryUi ui;
    controller->on_init(ui);  // no Device: refused, the dialog ends
    EXPECT_EQ(ui.last_message().caption, "Admin ?");
    EXPECT_EQ(ui.ended_with, 1);
}

}  // namespace
}  // namespace retrodisk
