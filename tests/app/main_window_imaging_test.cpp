// "Read from sel'd" and "Write to sel'd" from the window: dialogs, questions,
// refusals, result lines and the data that lands.
#include <gtest/gtest.h>

#include "../../resources/resource_ids.h"
#include "disk/compressed_image.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"
#include "support/memory_drives.h"

namespace retrodisk {
namespace {

using testing::joined;
using testing::read_file;
using testing::slice;
using testing::TempDir;
using testing::WindowRig;
using testing::write_file;
using Data = std::vector<std::uint8_t>;

// Drive 2 keeps the tests' drive apart from the drive list's other entries, such as drive 3 added
// below.
constexpr int DRIVE = 2;

// A window with drive 2 of `sectors` patterned sectors selected, and the
// span fields set.
struct DriveRig : WindowRig {
    TempDir dir;
    Data contents;

    // A `detected` value of 0 means the drive reports as many sectors as its contents hold. Any
    // other value lets the reported size differ from the bytes behind it. The drive is added
    // before start() because a drive added later appears only after IDC_REFRESH, as a later test
    // shows.
    explicit DriveRig(std::uint32_t sectors, std::uint32_t detected = 0) {
        contents = testing::patterned_bytes(std::size_t{sectors} * 512);
        drives.add(DRIVE, detected ? detected : sectors, contents);
        start();
        select_drive(DRIVE);
    }
    // The span goes in as typed text, the way a user would fill the fields.
    void span(std::uint32_t start_sector, std::uint32_t count) {
        ui.type(IDC_START_SECTOR, std::to_string(start_sector));
        ui.type(IDC_SECTOR_COUNT, std::to_string(count));
    }
    // Exactly one format radio is checked, the same as ImageRig::format.
    void format(int radio) {
        for (int id : {IDC_RAW, IDC_HDF, IDC_HDF256}) ui.set_checked(id, id == radio);
    }
};

// Each message box is checked on text, caption and icon in one call.
void expect_box(const ui::MessageBoxRequest& box, const char* text, const std::string& caption, MessageIcon icon) {
    EXPECT_EQ(box.text, text);
    EXPECT_EQ(box.caption, caption);
    EXPECT_EQ(box.icon, icon);
}

struct ReadCase {
    int radio;
    const char* filter;
    const char* extension;
    std::size_t file_size;
    const char* result;
};

// All cases read 300 sectors starting at sector 10 of 400. RAW gives 153600 bytes, HDF gives 128 +
// 153600 = 153728, and HDF256 gives 128 + 300 × 256 = 76928. Only RAW is compared byte for byte,
// because it has no header.
TEST(MainWindowRead, CopiesTheSpanIntoTheChosenFile) {
    const ReadCase cases[] = {
        {IDC_RAW, "Img Files (*.img;*.raw)", "img", 300 * 512,
         "300 sectors copied from drive into file of 153600 bytes."},
        {IDC_HDF, "Hdf Files (*.hdf)", "hdf", 128 + 300 * 512, "300 sectors copied from drive into file of 153728 bytes."},
        {IDC_HDF256, "Hdf Files (*.hdf)", "hdf", 128 + 300 * 256,
         "300 sectors copied from drive into file of 76928 bytes."},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.extension + std::to_string(c.radio));
        DriveRig rig(400);
        rig.format(c.radio);
        rig.span(10, 300);
        const std::string target = rig.dir.file("out");
        rig.ui.file_results = {{target}};

        rig.click(IDC_READ);

        ASSERT_EQ(rig.ui.file_dialogs.size(), 1u);
        const ui::FileDialogRequest& dialog = rig.ui.file_dialogs[0];
        EXPECT_TRUE(dialog.save);
        // The plain filters first, as they were; the compressed names after them.
        ASSERT_EQ(dialog.filters.size(), 4u);
        EXPECT_EQ(dialog.filters[0].description, c.filter);
        EXPECT_EQ(dialog.filters[1].description, "All Files (*.*)");
        EXPECT_EQ(dialog.filters[1].pattern, "*.*");
        const std::string kind = c.radio == IDC_RAW ? "Img Files" : "Hdf Files";
        EXPECT_EQ(dialog.filters[2].description, kind + ", gzip (*.gz)");
        EXPECT_EQ(dialog.filters[2].pattern, "*.gz");
        EXPECT_EQ(dialog.filters[3].description, kind + ", zstd (*.zst)");
        EXPECT_EQ(dialog.filters[3].pattern, "*.zst");
        EXPECT_EQ(dialog.default_extension, c.extension);
        EXPECT_TRUE(dialog.path_must_exist);
        EXPECT_TRUE(dialog.confirm_overwrite);

        const Data file = read_file(target);
        EXPECT_EQ(file.size(), c.file_size);
        if (c.radio == IDC_RAW) {
            EXPECT_BYTES_EQ(slice(rig.contents, 10 * 512, 300 * 512), file);
        }
        EXPECT_EQ(rig.ui.text(IDC_RWINFO), c.result);
        EXPECT_EQ(rig.ui.text(IDC_COUNT_LINE), "Sector count: 300");
        EXPECT_TRUE(rig.ui.message_boxes.empty());
        EXPECT_EQ(rig.ui.picture_log[IDC_READ], (std::vector<int>{IDB_READ_PRESSED, IDB_READ}));
        EXPECT_EQ(rig.ui.cursor, ui::Cursor::Arrow);
        EXPECT_EQ(rig.ui.progress_sets.front(), 0);
        // 300 sectors split into one 256-sector chunk and 44 single sectors, giving 1 + 44 = 45
        // steps. The 256-sector chunk size matches the 1024 sectors the right-click test gets
        // after four chunks.
        EXPECT_EQ(rig.ui.progress_steps, 45);  // at most one per loop step: a chunk and 44 sectors
        EXPECT_EQ(rig.ui.repaints, 1);
        // The last drive open was for reading only.
        EXPECT_EQ(rig.drives.opened.back(), std::make_pair(DRIVE, OpenMode::Read));
    }
}

// The first poll sees the right click. By then four chunks of 256 sectors, 1024 × 512 = 524288
// bytes, are written and kept, and the file is not deleted.
TEST(MainWindowRead, ARightClickBeforeChunkFiveStopsIt) {
    DriveRig rig(1280);
    rig.span(0, 1280);
    rig.ui.right_click_at_poll = 1;
    const std::string target = rig.dir.file("part.img");
    rig.ui.file_results = {{target}};

    rig.click(IDC_READ);

    EXPECT_EQ(rig.ui.polls, 1);
    EXPECT_EQ(rig.ui.text(IDC_RWINFO), "1024 sectors copied from drive into file of 524288 bytes.");
    EXPECT_EQ(read_file(target).size(), 524288u);
    EXPECT_TRUE(rig.ui.message_boxes.empty());
    EXPECT_EQ(rig.ui.cursor, ui::Cursor::Arrow);
    EXPECT_EQ(rig.ui.pictures[IDC_READ], IDB_READ);
}

TEST(MainWindowRead, CommandsThatAPollDispatchesAreIgnored) {
    DriveRig rig(2048);
    // Drive 3 is added after start, so IDC_REFRESH is needed to list it. The refresh also forgets
    // the selection, which is why drive 2 is selected again.
    rig.drives.add(3, 100, Data(100 * 512, 0));
    rig.click(IDC_REFRESH);
    rig.select_drive(DRIVE);
    rig.span(0, 2048);
    const std::string target = rig.dir.file("busy.img");
    // A second result is queued for a dialog that the ignored Write click must never open. Only
    // one dialog may appear.
    rig.ui.file_results = {{target}, {rig.dir.file("other.img")}};
    // Every poll tries Write, Quit and a change of drive. Afterwards none of them may show: no
    // quit code, drive 2 still selected, and all 2048 sectors copied.
    rig.ui.during_poll = [&](int) {
        rig.click(IDC_WRITE);
        rig.click(IDC_QUIT);
        rig.select_drive(3);
    };

    rig.click(IDC_READ);

    EXPECT_EQ(rig.ui.polls, 1);
    EXPECT_EQ(rig.ui.file_dialogs.size(), 1u);
    EXPECT_FALSE(rig.ui.quit_code);
    EXPECT_EQ(rig.state().device_number, DRIVE);
    EXPECT_EQ(rig.ui.list_selected(IDC_DRIVE_LIST), std::vector<int>{rig.ui.find_line(IDC_DRIVE_LIST, "2:")});
    EXPECT_EQ(rig.ui.text(IDC_RWINFO), "2048 sectors copied from drive into file of 1048576 bytes.");
    EXPECT_BYTES_EQ(rig.contents, read_file(target));
}

TEST(MainWindowRead, ADriveThatCannotBeOpenedCreatesNoFile) {
    WindowRig rig;
    // The slot reports 5000 sectors but has nothing to open, so opening it is denied.
    rig.drives.slot(DRIVE).info.sectors = 5000;  // detected, but no rights to open it
    rig.start();
    rig.select_drive(DRIVE);
    TempDir dir;
    const std::string target = dir.file("never.img");
    rig.ui.file_results = {{target}};

    rig.click(IDC_READ);

    // The drive is opened before the target file is made. Its denial is followed by the save
    // failure, and no file is left behind.
    ASSERT_EQ(rig.ui.message_boxes.size(), 2u);
    expect_box(rig.ui.message_boxes[0], "Access to drive denied", "Admin ?", MessageIcon::Error);
    expect_box(rig.ui.message_boxes[1], "Save file failed.", "Error", MessageIcon::Warning);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(rig.ui.pictures[IDC_READ], IDB_READ);
}

TEST(MainWindowRead, ATargetThatCannotBeCreatedFails) {
    DriveRig rig(10);
    rig.span(0, 10);
    rig.ui.file_results = {{rig.dir.file("no-such-folder/out.img")}};
    rig.click(IDC_READ);
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    expect_box(rig.ui.message_boxes[0], "Save file failed.", "Error", MessageIcon::Warning);
}

// No file result is queued, so the dialog acts as cancelled. The result line keeps its text, and
// the only drive open is the read of sector 0 made by the selection.
TEST(MainWindowRead, CancelledFileDialogDoesNothing) {
    DriveRig rig(10);
    rig.ui.set_text(IDC_RWINFO, "RWinfo");
    rig.click(IDC_READ);
    EXPECT_EQ(rig.ui.file_dialogs.size(), 1u);
    EXPECT_EQ(rig.ui.text(IDC_RWINFO), "RWinfo");
    EXPECT_EQ(rig.ui.picture_log[IDC_READ], (std::vector<int>{IDB_READ_PRESSED, IDB_READ}));
    EXPECT_EQ(rig.drives.opened.size(), 1u);  // only the selection's read of sector 0
}

TEST(MainWindowRefusals, NoOperationWithoutADevice) {
    for (int button : {IDC_READ, IDC_WRITE}) {
        WindowRig rig;
        rig.drives.add(DRIVE, 100, Data(100 * 512, 0));
        rig.start();
        rig.select_drive(DRIVE);
        // With no Device left, both buttons are refused before any file dialog opens.
        rig.click(IDC_REFRESH);  // forgets the selection
        rig.ui.file_results = {{"/tmp/anything"}};

        rig.click(button);

        ASSERT_EQ(rig.ui.message_boxes.size(), 1u) << button;
        expect_box(rig.ui.message_boxes[0], "No drive or image file selected.", "Error", MessageIcon::Warning);
        EXPECT_TRUE(rig.ui.file_dialogs.empty());
        EXPECT_EQ(rig.ui.picture_log[button].back(), button == IDC_READ ? IDB_READ : IDB_WRITE);
    }
}

TEST(MainWindowRefusals, TheSystemDriveIsNeverWritten) {
    WindowRig rig;
    rig.drives.add(DRIVE, 100, Data(100 * 512, 0x5A));
    rig.drives.slot(DRIVE).info.system = true;
    rig.start();
    EXPECT_EQ(rig.ui.list_text(IDC_DRIVE_LIST, DRIVE), "2: 100 sectors = 0 MB, system");
    rig.select_drive(DRIVE);
    EXPECT_EQ(rig.ui.text(IDC_SELECTED), "Drive 2 selected");
    rig.ui.file_results = {{"/tmp/anything"}};
    // The queued answers stay unused, because the refusal comes before any question and before the
    // dialog.
    rig.ui.answers = {ui::Answer::Ok, ui::Answer::Ok};

    rig.click(IDC_WRITE);

    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    // One wording for one refusal: the command line's.
    expect_box(rig.ui.message_boxes[0], "This drive holds the running system; nothing is ever written to it.",
               "Write to drive 2", MessageIcon::Error);
    EXPECT_TRUE(rig.ui.file_dialogs.empty());
    EXPECT_EQ(rig.drives.opened.size(), 1u);  // the selection's read only
    EXPECT_EQ(rig.ui.pictures[IDC_WRITE], IDB_WRITE);
}

TEST(MainWindowWrite, PutsTheFileOntoTheDriveAfterAsking) {
    DriveRig rig(64);
    // The count of 5000 is far beyond the 64-sector drive. The source of 10 × 512 + 100 bytes
    // writes only its 10 whole sectors, 5120 bytes, at sectors 4 to 13. The last 100 bytes are
    // dropped and sectors 14 to 63 keep their contents.
    rig.span(4, 5000);
    const Data source = testing::patterned_bytes(10 * 512 + 100, 7);
    const std::string path = rig.dir.file("source.img");
    write_file(path, source);
    rig.ui.file_results = {{path}};
    rig.ui.answers = {ui::Answer::Ok};

    rig.click(IDC_WRITE);

    ASSERT_EQ(rig.ui.file_dialogs.size(), 1u);
    const ui::FileDialogRequest& dialog = rig.ui.file_dialogs[0];
    EXPECT_FALSE(dialog.save);
    EXPECT_TRUE(dialog.file_must_exist);
    EXPECT_TRUE(dialog.hide_read_only);
    EXPECT_EQ(dialog.default_extension, "img");
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    const auto& box = rig.ui.message_boxes[0];
    expect_box(box, "Are you sure?", "Write to drive 2", MessageIcon::Question);
    EXPECT_EQ(box.buttons, ui::Buttons::OkCancel);
    // The default button is 1, so pressing Enter does not confirm the write.
    EXPECT_EQ(box.default_button, 1);

    EXPECT_EQ(rig.ui.text(IDC_RWINFO), "5120 bytes (10 sectors ) written to drive.");
    EXPECT_EQ(rig.ui.text(IDC_COUNT_LINE), "Sector count: 5000");
    const Data& device = rig.drives.slot(DRIVE).device->data();
    EXPECT_BYTES_EQ(slice(source, 0, 10 * 512), slice(device, 4 * 512, 10 * 512));
    EXPECT_BYTES_EQ(slice(rig.contents, 14 * 512, 50 * 512), slice(device, 14 * 512, 50 * 512));
    EXPECT_EQ(rig.drives.opened.back(), std::make_pair(DRIVE, OpenMode::Write));
    EXPECT_EQ(rig.ui.picture_log[IDC_WRITE], (std::vector<int>{IDB_WRITE_PRESSED, IDB_WRITE}));
    EXPECT_EQ(rig.ui.cursor, ui::Cursor::Arrow);
}

TEST(MainWindowWrite, OntoAnImageFileDevice) {
    WindowRig rig;
    rig.start();
    TempDir dir;
    const std::string device = dir.file("device.img");
    write_file(device, Data(8 * 512, 0));
    rig.ui.file_results = {{device}};
    rig.click(IDC_OPEN_IMAGE);
    const std::string source = dir.file("source.img");
    write_file(source, Data(3 * 512, 0x77));
    rig.ui.file_results = {{source}};
    rig.ui.answers = {ui::Answer::Ok};
    // The write starts at sector 2 of the 8-sector image file. The three sectors of 0x77 land in
    // sectors 2 to 4, and both ends stay zero.
    rig.ui.type(IDC_START_SECTOR, "2");

    rig.click(IDC_WRITE);

    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    expect_box(rig.ui.message_boxes[0], "Are you sure?", "Write to selected file!", MessageIcon::Question);
    EXPECT_EQ(rig.ui.text(IDC_RWINFO), "1536 bytes (3 sectors ) written to file.");
    const Data after = read_file(device);
    EXPECT_BYTES_EQ(joined(joined(Data(2 * 512, 0), Data(3 * 512, 0x77)), Data(3 * 512, 0)), after);
}

struct QuestionCase {
    const char* name;
    std::uint32_t detected;
    std::vector<ui::Answer> answers;
    std::vector<std::string> asked;
    bool written;
};

// 4,000,000 detected sectors still bring only the first question. 4,000,001 add "Probably PC
// disk!", whose Cancel also stops the write. With no queued answers the question counts as
// cancelled. Whether the write happened is read from the first device byte, which must become
// 0xEE.
TEST(MainWindowWrite, AsksBeforeWritingAndStopsOnCancel) {
    using ui::Answer;
    const QuestionCase cases[] = {
        {"Cancel at the first question", 64, {Answer::Cancel}, {"Are you sure?"}, false},
        {"4,000,000 sectors: one question", 4000000, {Answer::Ok}, {"Are you sure?"}, true},
        {"PC disk, Cancel", 4000001, {Answer::Ok, Answer::Cancel}, {"Are you sure?", "Probably PC disk!"}, false},
        {"PC disk, OK", 4000001, {Answer::Ok, Answer::Ok}, {"Are you sure?", "Probably PC disk!"}, true},
        {"no answers: the default is Cancel", 64, {}, {"Are you sure?"}, false},
    };
    for (const QuestionCase& c : cases) {
        SCOPED_TRACE(c.name);
        DriveRig rig(64, c.detected);
        rig.span(0, 1);
        const std::string path = rig.dir.file("one.img");
        write_file(path, Data(512, 0xEE));
        rig.ui.file_results = {{path}};
        rig.ui.answers = {c.answers.begin(), c.answers.end()};

        rig.click(IDC_WRITE);

        std::vector<std::string> asked;
        for (const auto& box : rig.ui.message_boxes) asked.push_back(box.text);
        EXPECT_EQ(asked, c.asked);
        if (asked.size() == 2) {
            expect_box(rig.ui.message_boxes[1], "Probably PC disk!", "Warning!", MessageIcon::Warning);
            EXPECT_EQ(rig.ui.message_boxes[1].default_button, 1);
        }
        EXPECT_EQ(rig.drives.slot(DRIVE).device->data()[0] == 0xEE, c.written);
        EXPECT_EQ(rig.ui.pictures[IDC_WRITE], IDB_WRITE);
    }
}

TEST(MainWindowWrite, ADriveThatRefusesTheWriteIsReported) {
    // The drive reports 64 sectors but holds only 8. A write of 10 sectors from sector 4 fills
    // sectors 4 to 7, 2048 bytes, and then fails. The rfind with position 0 checks that the result
    // line starts with that text.
    DriveRig rig(8, 64);  // detected with 64 sectors, a fixed-size device of 8
    rig.span(4, 10);
    const std::string path = rig.dir.file("ten.img");
    write_file(path, Data(10 * 512, 0x11));
    rig.ui.file_results = {{path}};
    rig.ui.answers = {ui::Answer::Ok};

    rig.click(IDC_WRITE);

    ASSERT_EQ(rig.ui.message_boxes.size(), 2u);
    expect_box(rig.ui.message_boxes[1], "Write to drive failed.", "Error", MessageIcon::Warning);
    EXPECT_EQ(rig.ui.text(IDC_RWINFO).rfind("2048 bytes (4 sectors ) written to drive.", 0), 0u)
        << rig.ui.text(IDC_RWINFO);
    EXPECT_EQ(rig.ui.pictures[IDC_WRITE], IDB_WRITE);
}

// Same-label cards differ by a few sectors: an image larger than the drive
// is refused with both sizes before anything is asked or written; a
// smaller one shows how much of the drive stays as it was while asking.
TEST(MainWindowWrite, AnImageLargerThanTheDriveIsRefusedBeforeAsking) {
    DriveRig rig(64);
    rig.span(0, 64);
    const std::string big = rig.dir.file("big.img");
    // 66 sectors against 64 gives the 2 sectors, 1024 bytes, named in the refusal. Nothing is
    // asked, and the drive keeps its contents.
    write_file(big, Data(66 * 512, 0x11));
    rig.ui.file_results = {{big}};
    rig.ui.answers = {ui::Answer::Ok};

    rig.click(IDC_WRITE);

    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    expect_box(rig.ui.message_boxes[0],
               "Image too large for the device.\nthe image holds 66 sectors (33792 bytes), the device only 64 "
               "sectors (32768 bytes); 2 sectors (1024 bytes) too many",
               "Error", MessageIcon::Error);
    EXPECT_BYTES_EQ(rig.contents, rig.drives.slot(DRIVE).device->data());
    EXPECT_EQ(rig.ui.pictures[IDC_WRITE], IDB_WRITE);

    const std::string small = rig.dir.file("small.img");
    write_file(small, Data(63 * 512, 0x22));
    rig.ui.file_results = {{small}};
    rig.ui.answers = {ui::Answer::Cancel};
    rig.click(IDC_WRITE);
    // The boxes pile up across clicks, so the question is box 1 here. The 63-sector image leaves
    // 64 − 63 = 1 sector untouched, and this shows in the result line while asking.
    ASSERT_EQ(rig.ui.message_boxes.size(), 2u);
    EXPECT_EQ(rig.ui.message_boxes[1].text, "Are you sure?");
    EXPECT_EQ(rig.ui.text(IDC_RWINFO),
              "The image covers 63 sectors (32256 bytes); the last 1 sector (512 bytes) of the device stay untouched.");
}

// The window reads into a compressed image by its name and writes one
// back; a compressed image larger than the drive is refused before asking;
// "Open Image file" on one says to decompress it first.
TEST(MainWindowCompressed, ReadsIntoAndWritesBackFromCompressedImages) {
    for (const char* name : {"card.hdf.gz", "card.hdf.zst"}) {
        SCOPED_TRACE(name);
        DriveRig rig(900);
        rig.format(IDC_HDF);
        rig.span(0, 900);
        const std::string image = rig.dir.file(name);
        rig.ui.file_results = {{image}};
        rig.click(IDC_READ);
        // 900 sectors give 128 + 460800 = 460928 bytes. This is the size before compression, since
        // the file's first bytes must carry the compressor's magic.
        EXPECT_EQ(rig.ui.text(IDC_RWINFO), "900 sectors copied from drive into file of 460928 bytes.");
        using testing::MagicOf;
        const MagicOf expected = compression_of_name(name) == Compression::Gzip ? MagicOf::Gzip : MagicOf::Zstd;
        EXPECT_EQ(testing::magic_of(read_file(image)), expected);

        // A reference to the drive's own bytes is taken, so zeroing them shows that the write-back
        // really put the data there.
        Data& device = rig.drives.slot(DRIVE).device->data();
        std::fill(device.begin(), device.end(), std::uint8_t{0});
        rig.ui.file_results = {{image}};
        rig.ui.answers = {ui::Answer::Ok};
        rig.click(IDC_WRITE);
        EXPECT_TRUE(rig.ui.file_dialogs.back().filters.size() == 4u);
        EXPECT_EQ(rig.ui.text(IDC_RWINFO), "460800 bytes (900 sectors ) written to drive.");
        EXPECT_BYTES_EQ(rig.contents, device);

        // An 899-sector drive refuses the same 900-sector image before asking and keeps its
        // contents.
        DriveRig small(899);
        small.format(IDC_HDF);
        small.span(0, 899);
        small.ui.file_results = {{image}};
        small.ui.answers = {ui::Answer::Ok};
        small.click(IDC_WRITE);
        ASSERT_EQ(small.ui.message_boxes.size(), 1u);
        EXPECT_EQ(small.ui.message_boxes[0].text.rfind("Image too large for the device.\nthe image holds 900 sectors", 0),
                  0u)
            << small.ui.message_boxes[0].text;
        EXPECT_BYTES_EQ(small.contents, small.drives.slot(DRIVE).device->data());

        // A compressed image cannot become the Device. Open Image file refuses it with the
        // decompress hint.
        rig.ui.file_results = {{image}};
        rig.click(IDC_OPEN_IMAGE);
        ASSERT_FALSE(rig.ui.message_boxes.empty());
        EXPECT_EQ(rig.ui.message_boxes.back().text,
                  "This image file is compressed (.gz, .zst): decompress it first (gzip -dk, zstd -d) to open it.");
    }
}

TEST(MainWindowWrite, OpenFailuresAreReported) {
    struct Case {
        const char* name;
        bool refuse_device;
        bool source_exists;
        std::vector<const char*> boxes;
    };
    // "Are you sure?" comes before either failure, so the question is asked before the drive or
    // the source is opened. The drive contents stay unchanged in both cases.
    const Case cases[] = {
        {"device refuses", true, true, {"Are you sure?", "Access to drive denied", "Write to drive failed."}},
        {"source vanished", false, false, {"Are you sure?", "Write to drive failed."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriveRig rig(16);
        rig.drives.slot(DRIVE).refuse_write = c.refuse_device;
        const std::string path = rig.dir.file("src.img");
        if (c.source_exists) write_file(path, Data(512, 1));
        rig.ui.file_results = {{path}};
        rig.ui.answers = {ui::Answer::Ok};

        rig.click(IDC_WRITE);

        ASSERT_EQ(rig.ui.message_boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i) EXPECT_EQ(rig.ui.message_boxes[i].text, c.boxes[i]);
        if (c.refuse_device) {
            expect_box(rig.ui.message_boxes[1], "Access to drive denied", "Admin ?", MessageIcon::Error);
        }
        expect_box(rig.ui.message_boxes.back(), "Write to drive failed.", "Error", MessageIcon::Warning);
        EXPECT_BYTES_EQ(rig.contents, rig.drives.slot(DRIVE).device->data());
    }
}

}  // namespace
}  // namespace retrodisk
