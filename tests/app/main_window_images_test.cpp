// Image files from the window: "Open Image file", "Create img.", and the
// conversion and Swap L-H of "Read from sel'd" on an image Device.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "../../resources/resource_ids.h"
#include "disk/hdf.h"
#include "support/fixtures.h"
#include "support/imaging_support.h"
#include "support/memory_drives.h"

namespace retrodisk {
namespace {

using testing::have_tool;
using testing::joined;
using testing::read_file;
using testing::run;
using testing::slice;
using testing::TempDir;
using testing::WindowRig;
using testing::write_file;
using Data = std::vector<std::uint8_t>;

// Each ImageRig starts its window at construction and owns a TempDir, so every test case gets a
// fresh window and its own folder for the files it makes.
struct ImageRig : WindowRig {
    TempDir dir;
    ImageRig() { start(); }
    // Exactly one of the three format radios ends up checked and the other two are unchecked. A
    // choice left over from an earlier step therefore never combines with the new one.
    void format(int radio) {
        for (int id : {IDC_RAW, IDC_HDF, IDC_HDF256}) ui.set_checked(id, id == radio);
    }
    // The format radio is set and the path is queued as the next file dialog result before the
    // click, because the click opens that dialog at once. The radio also picks the dialog's
    // default extension and filter, which the first test checks.
    void open(const std::string& path, int radio = IDC_RAW) {
        format(radio);
        ui.file_results.push_back({path});
        click(IDC_OPEN_IMAGE);
    }
};

// The header from make_hdf_header is placed in front of the sector data. The tests here expect 128
// header bytes, for example 51328 − 51200 in the conversion test. With `half` set, byte 8 of the
// header is 1, as the create test checks, and the sectors count as 256 bytes each.
Data hdf_file(bool half, std::int32_t c, std::int32_t h, std::int32_t s, const Data& data) {
    const HdfHeader header = make_hdf_header(half, c, h, s);
    return joined(Data(header.begin(), header.end()), data);
}

// The single quotes make the shell pass a path with spaces as one word to the tools run below.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Each field means what it states after the open. `radio` is the format chosen before opening and
// `radio_after` the one checked afterwards. `count`, the three geometry strings and `content` are
// the expected field texts, and `kind` is the expected content kind.
struct OpenCase {
    const char* name;
    const char* tool;  // needed to build the file, or nullptr
    std::function<void(const std::string&)> make;
    int radio;
    std::uint32_t count;
    std::string spt, heads, cylinders;
    const char* content;
    ContentKind kind;
    int radio_after;
};

// RAW: 10485760 / 512 = 20480 sectors, shown as 32 × 8 × 80. HDF with flags 0: 512000 data bytes
// make 1000 sectors. The same bytes with flags 1 count as 256-byte sectors, giving 2000, yet the
// cylinders stay 1000 and the radio moves from HDF to HDF256. The header decides the format, not
// the radio picked beforehand.
TEST(MainWindowOpenImage, TakesGeometryCountAndContentFromTheFile) {
    const OpenCase cases[] = {
        {"RAW of 10 MiB", nullptr, [](const std::string& p) { std::filesystem::resize_file((write_file(p, {}), p), 10485760); },
         IDC_RAW, 20480, "32", "8", "80", " ", CONTENT_UNKNOWN, IDC_RAW},
        {"HDF, flags 0", nullptr, [](const std::string& p) { write_file(p, hdf_file(false, 1000, 1, 1, Data(512000, 0))); },
         IDC_HDF, 1000, "1", "1", "1000", " ", CONTENT_UNKNOWN, IDC_HDF},
        {"HDF, flags 1", nullptr, [](const std::string& p) { write_file(p, hdf_file(true, 1000, 1, 1, Data(512000, 0))); },
         IDC_HDF, 2000, "1", "1", "1000", " ", CONTENT_UNKNOWN, IDC_HDF256},
        {"createhdf 1.1 header", "createhdf", [](const std::string& p) { run("createhdf 80 8 32 " + quoted(p)); },
         IDC_HDF, 20480, "32", "8", "80", " ", CONTENT_UNKNOWN, IDC_HDF},
        {"createhdf halved", "createhdf", [](const std::string& p) { run("createhdf -c -v1.0 80 8 32 " + quoted(p)); },
         IDC_HDF256, 20480, "32", "8", "80", " ", CONTENT_UNKNOWN, IDC_HDF256},
        {"sfdisk MBR", "sfdisk",
         [](const std::string& p) {
             // The comma operator writes an empty file first, then grows it to 4 MiB: 8192
             // sectors, that is 8192 / (32 × 8) = 32 cylinders. sfdisk then puts one partition at
             // sector 2048.
             std::filesystem::resize_file((write_file(p, {}), p), 4 << 20);
             run("echo 'start=2048, type=6' | sfdisk -q " + quoted(p) + " >/dev/null 2>&1");
         },
         IDC_RAW, 8192, "32", "8", "32", "DOS mbr", CONTENT_DOS_MBR, IDC_RAW},
        {"mkfs.fat FAT16", "mkfs.fat",
         [](const std::string& p) { run("mkfs.fat -F 16 -s 1 -C " + quoted(p) + " 8192 >/dev/null 2>&1"); }, IDC_RAW, 16384,
         "32", "8", "64", "FAT16 part.", CONTENT_FAT16, IDC_RAW},
        {"mkfs.fat FAT16 in an HDF: the header is no part of sector 0", "mkfs.fat",
         [](const std::string& p) {
             // mkfs.fat -C counts 1 KiB blocks, so 4096 gives 8192 sectors, matching the 32 × 8 ×
             // 32 header. FAT16 must then be found in the first data sector, after the 128 header
             // bytes.
             run("mkfs.fat -F 16 -s 1 -C " + quoted(p + ".raw") + " 4096 >/dev/null 2>&1");
             write_file(p, hdf_file(false, 32, 8, 32, read_file(p + ".raw")));
         },
         IDC_HDF, 8192, "32", "8", "32", "FAT16 part.", CONTENT_FAT16, IDC_HDF},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing tool marks this case as failed and moves on, so the other cases still run.
        if (c.tool && !have_tool(c.tool)) {
            ADD_FAILURE() << c.tool << " is missing";
            continue;
        }
        // Drive 1 is selected first so the test can show that opening an image takes over from a
        // drive selection: the device becomes the image and the drive list is left with no
        // selection.
        ImageRig rig;
        rig.drives.add(1, 100, Data(512, 0));
        rig.select_drive(1);
        // The name is longer than 25 characters because the product field shows only the last 25
        // characters of the path.
        const std::string path = rig.dir.file("an-image-with-a-long-name.img");
        c.make(path);
        ASSERT_TRUE(std::filesystem::exists(path));

        rig.open(path, c.radio);

        const DeviceState& s = rig.state();
        // Inside the loop, a failed ASSERT returns from the whole test, so the cases after it do
        // not run.
        ASSERT_TRUE(rig.ui.message_boxes.empty());
        EXPECT_EQ(s.device_number, DEVICE_IMAGE_FILE);
        EXPECT_EQ(s.device_path, path);
        EXPECT_EQ(s.sector_count, c.count);
        EXPECT_EQ(rig.ui.text(IDC_SECTOR_COUNT), std::to_string(c.count));
        EXPECT_EQ(rig.ui.text(IDC_COUNT_LINE), "Sector count: " + std::to_string(c.count));
        EXPECT_EQ(rig.ui.text(IDC_SECTORS_PER_TRACK), c.spt);
        EXPECT_EQ(rig.ui.text(IDC_HEADS), c.heads);
        EXPECT_EQ(rig.ui.text(IDC_CYLINDERS), c.cylinders);
        EXPECT_EQ(rig.ui.text(IDC_START_SECTOR), "0");
        EXPECT_EQ(rig.ui.text(IDC_SELECTED), "File selected");
        EXPECT_EQ(rig.ui.text(IDC_CONTENT), c.content);
        EXPECT_EQ(rig.ui.text(IDC_PRODUCT), path.substr(path.size() - 25));
        EXPECT_EQ(s.content_kind, c.kind);
        for (int id : {IDC_RAW, IDC_HDF, IDC_HDF256}) EXPECT_EQ(rig.ui.checked(id), id == c.radio_after) << id;
        EXPECT_TRUE(rig.ui.list_selected(IDC_DRIVE_LIST).empty());
        // The button shows its pressed picture during the command and its normal picture
        // afterwards.
        EXPECT_EQ(rig.ui.picture_log[IDC_OPEN_IMAGE], (std::vector<int>{IDB_OPEN_IMAGE_PRESSED, IDB_OPEN_IMAGE}));

        const ui::FileDialogRequest& dialog = rig.ui.file_dialogs.at(0);
        EXPECT_FALSE(dialog.save);
        EXPECT_TRUE(dialog.file_must_exist);
        EXPECT_TRUE(dialog.hide_read_only);
        // The default extension and filter follow the radio chosen before the dialog. In the
        // "flags 1" case the radio ends as HDF256, but the dialog still asked for "hdf".
        EXPECT_EQ(dialog.default_extension, c.radio == IDC_RAW ? "img" : "hdf");
        EXPECT_EQ(dialog.filters.at(0).pattern, c.radio == IDC_RAW ? "*.img;*.raw" : "*.hdf");
    }
}

// On a failed open the Device stays drive 1 and the button returns to its normal picture.
TEST(MainWindowOpenImage, AMissingFileLeavesTheDeviceAsItWas) {
    ImageRig rig;
    rig.drives.add(1, 100, Data(512, 0));
    rig.select_drive(1);
    rig.open(rig.dir.file("gone.img"));
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    EXPECT_EQ(rig.ui.message_boxes[0].text, "File open failed.");
    EXPECT_EQ(rig.ui.message_boxes[0].caption, "Error");
    EXPECT_EQ(rig.ui.message_boxes[0].icon, MessageIcon::Warning);
    EXPECT_EQ(rig.state().device_number, 1);
    EXPECT_EQ(rig.ui.text(IDC_SELECTED), "Drive 1 selected");
    EXPECT_EQ(rig.ui.pictures[IDC_OPEN_IMAGE], IDB_OPEN_IMAGE);
}

struct CreateCase {
    int radio;
    std::string cylinders;
    const char* filter;
    const char* extension;
    std::size_t size;
    const char* result;
};

// The geometry is 32 × 8 × 10 = 2560 sectors. As HDF256 that is 2560 × 256 + 128 = 655488 bytes.
// With empty cylinders, HDF writes only the 128-byte header and RAW writes nothing at all. Two
// cylinders as RAW give 512 × 512 = 262144 bytes.
TEST(MainWindowCreateImage, WritesAnEmptyImageOfTheFieldsGeometry) {
    const CreateCase cases[] = {
        {IDC_HDF256, "10", "Hdf Files (*.hdf)", "hdf", 655488, "Image file of 655488 bytes created."},
        {IDC_HDF, "", "Hdf Files (*.hdf)", "hdf", 128, "Image file of 128 bytes created."},
        {IDC_RAW, "", "Raw Files (*.raw)", "raw", 0, "Image file of 0 bytes created."},
        {IDC_RAW, "2", "Raw Files (*.raw)", "raw", 262144, "Image file of 262144 bytes created."},
    };
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.result);
        ImageRig rig;
        rig.format(c.radio);
        rig.ui.type(IDC_SECTORS_PER_TRACK, "32");
        rig.ui.type(IDC_HEADS, "8");
        rig.ui.type(IDC_CYLINDERS, c.cylinders);
        const std::string path = rig.dir.file("new");
        rig.ui.file_results = {{path}};

        rig.click(IDC_CREATE_IMAGE);

        const ui::FileDialogRequest& dialog = rig.ui.file_dialogs.at(0);
        EXPECT_TRUE(dialog.save);
        EXPECT_TRUE(dialog.confirm_overwrite);
        EXPECT_TRUE(dialog.hide_read_only);
        EXPECT_EQ(dialog.filters.at(0).description, c.filter);
        EXPECT_EQ(dialog.default_extension, c.extension);
        const Data file = read_file(path);
        EXPECT_EQ(file.size(), c.size);
        if (c.radio != IDC_RAW) {
            // Byte 8 of the header carries the flag that marks 256-byte sectors.
            EXPECT_EQ(file.at(8), c.radio == IDC_HDF256 ? 1 : 0);
        }
        EXPECT_EQ(rig.ui.text(IDC_RWINFO), c.result);
        EXPECT_EQ(rig.ui.cursor, ui::Cursor::Arrow);
        EXPECT_EQ(rig.state().device_number, DEVICE_NONE);  // the new file is not the Device
        EXPECT_TRUE(rig.ui.message_boxes.empty());
    }
}

// The folder does not exist, so creating the file fails and a warning is shown.
TEST(MainWindowCreateImage, AFileThatCannotBeCreatedIsReported) {
    ImageRig rig;
    rig.ui.file_results = {{rig.dir.file("no-folder/new.raw")}};
    rig.click(IDC_CREATE_IMAGE);
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    EXPECT_EQ(rig.ui.message_boxes[0].text, "Save file failed.");
    EXPECT_EQ(rig.ui.message_boxes[0].icon, MessageIcon::Warning);
}

// Dialog 0 is the open and dialog 1 the save. After the second open, dialog 2 is that open and
// dialog 3 the save back to RAW.
TEST(MainWindowConvert, RawToHdfAndBack) {
    ImageRig rig;
    const Data data = testing::patterned_bytes(100 * 512, 3);
    const std::string raw = rig.dir.file("disk.img");
    write_file(raw, data);
    rig.open(raw);
    const std::string hdf = rig.dir.file("disk.hdf");
    rig.ui.file_results = {{hdf}};

    rig.click(IDC_READ);

    const ui::FileDialogRequest& to_hdf = rig.ui.file_dialogs.at(1);
    EXPECT_TRUE(to_hdf.save);
    EXPECT_EQ(to_hdf.filters.at(0).description, "Hdf Files (*.hdf)");
    EXPECT_EQ(to_hdf.default_extension, "hdf");
    // 100 sectors of 512 bytes plus the 128-byte header give 51328 bytes.
    EXPECT_EQ(rig.ui.text(IDC_RWINFO), "100 sectors copied from img. file into file of 51328 bytes.");
    // The expected header holds 0 cylinders with 8 heads and 32 sectors. 100 sectors do not fill
    // one 256-sector cylinder, so the cylinder count comes out as 0.
    EXPECT_BYTES_EQ(hdf_file(false, 0, 8, 32, data), read_file(hdf));
    EXPECT_EQ(rig.ui.pictures[IDC_READ], IDB_READ);

    rig.open(hdf, IDC_HDF);
    const std::string back = rig.dir.file("back.img");
    rig.ui.file_results = {{back}};
    rig.click(IDC_READ);
    EXPECT_EQ(rig.ui.file_dialogs.at(3).filters.at(0).description, "Img Files (*.img;*.raw)");
    EXPECT_EQ(rig.ui.text(IDC_RWINFO), "100 sectors copied from img. file into file of 51200 bytes.");
    EXPECT_BYTES_EQ(data, read_file(back));
    EXPECT_TRUE(rig.ui.message_boxes.empty());
}

// createhdf's header can be longer than 128 bytes. The pattern is therefore laid over the last 2 ×
// 2 × 32 = 128 sectors, and everything in front of it counts as header. The RAW result must hold
// exactly those sectors.
TEST(MainWindowConvert, ACreatehdfImageLosesItsWholeHeader) {
    if (!have_tool("createhdf")) GTEST_SKIP() << "createhdf missing";
    ImageRig rig;
    const std::string hdf = rig.dir.file("tool.hdf");
    ASSERT_EQ(run("createhdf 2 2 32 " + quoted(hdf)), 0);
    Data file = read_file(hdf);
    const std::size_t offset = file.size() - 128 * 512;
    const Data data = testing::patterned_bytes(128 * 512, 9);
    std::copy(data.begin(), data.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
    write_file(hdf, file);
    rig.open(hdf, IDC_HDF);
    const std::string raw = rig.dir.file("tool.img");
    rig.ui.file_results = {{raw}};

    rig.click(IDC_READ);

    EXPECT_BYTES_EQ(data, read_file(raw));
}

TEST(MainWindowSwap, SwapsTheBytesOfTheSpanIntoANewFile) {
    ImageRig rig;
    Data data = testing::patterned_bytes(4 * 512, 5);
    // Known bytes at the start of sector 1 make the swap visible: 12 34 56 78 must come out as 34
    // 12 78 56.
    data[512] = 0x12, data[513] = 0x34, data[514] = 0x56, data[515] = 0x78;
    const std::string raw = rig.dir.file("words.img");
    write_file(raw, data);
    rig.open(raw);
    rig.ui.set_checked(IDC_SWAP_LH, true);
    // The span is sectors 1 and 2, which is 1024 bytes starting at offset 512.
    rig.ui.type(IDC_START_SECTOR, "1");
    rig.ui.type(IDC_SECTOR_COUNT, "2");
    const std::string target = rig.dir.file("swapped.img");
    rig.ui.file_results = {{target}};

    rig.click(IDC_READ);

    const ui::FileDialogRequest& dialog = rig.ui.file_dialogs.at(1);
    EXPECT_TRUE(dialog.save);
    // The swap dialog describes its filter in capitals, unlike the conversion's "Img Files" text,
    // while the pattern itself stays lower case.
    EXPECT_EQ(dialog.filters.at(0).description, "IMG Files (*.IMG;*.RAW)");
    EXPECT_EQ(dialog.filters.at(0).pattern, "*.img;*.raw");
    EXPECT_EQ(dialog.default_extension, "img");
    EXPECT_TRUE(dialog.confirm_overwrite);  // a target, so no "must exist"
    EXPECT_FALSE(dialog.file_must_exist);
    const Data out = read_file(target);
    EXPECT_BYTES_EQ(testing::words_swapped(slice(data, 512, 1024)), out);
    EXPECT_EQ(slice(out, 0, 4), (Data{0x34, 0x12, 0x78, 0x56}));
    EXPECT_EQ(rig.ui.text(IDC_RWINFO), "2 sectors swapped L-H into file of 1024 bytes.");
}

TEST(MainWindowImageBranch, RefusesToOverwriteTheDeviceFileAndReportsAMissingOne) {
    struct Case {
        const char* name;
        bool swap;
        bool remove_device;
        bool target_is_device;
        const char* text;
        const char* caption;
        MessageIcon icon;
    };
    const Case cases[] = {
        {"convert onto itself", false, false, true,
         "The target is the selected image file itself. Choose another file.", "Error", MessageIcon::Warning},
        {"swap onto itself", true, false, true, "The target is the selected image file itself. Choose another file.",
         "Error", MessageIcon::Warning},
        {"device file gone", false, true, false, "File open error", "???", MessageIcon::Error},
        {"device file gone, swap", true, true, false, "File open error", "???", MessageIcon::Error},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageRig rig;
        const Data data(8 * 512, 0x42);
        const std::string raw = rig.dir.file("device.img");
        write_file(raw, data);
        rig.open(raw);
        rig.ui.set_checked(IDC_SWAP_LH, c.swap);
        if (c.remove_device) std::filesystem::remove(raw);
        const std::string target = c.target_is_device ? raw : rig.dir.file("target.img");
        rig.ui.file_results = {{target}};

        rig.click(IDC_READ);

        ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
        EXPECT_EQ(rig.ui.message_boxes[0].text, c.text);
        EXPECT_EQ(rig.ui.message_boxes[0].caption, c.caption);
        EXPECT_EQ(rig.ui.message_boxes[0].icon, c.icon);
        // When the Device file still exists, the refusal must leave its bytes as they were.
        if (!c.remove_device) {
            EXPECT_BYTES_EQ(data, read_file(raw));
        }
        // A refused or failed copy creates no separate target file.
        EXPECT_FALSE(!c.target_is_device && std::filesystem::exists(target));
        EXPECT_EQ(rig.ui.pictures[IDC_READ], IDB_READ);
    }
}

// "Write to sel'd" with the selected image file as its own source: an HDF
// 256 source would spread each sector over the next ones' data before
// reading them. Refused before the question, the file left as it was.
TEST(MainWindowImageBranch, RefusesToWriteTheDeviceFileOntoItself) {
    ImageRig rig;
    // This HDF256 image holds eight sectors of 256 bytes behind a header with flags 1.
    const Data data = hdf_file(true, 1, 1, 8, Data(8 * 256, 0x5A));
    const std::string image = rig.dir.file("device.hdf");
    write_file(image, data);
    rig.open(image, IDC_HDF256);
    // The Device's own path is queued as the source, and only one box is shown, so the refusal
    // comes before "Are you sure?".
    rig.ui.file_results = {{image}};
    rig.click(IDC_WRITE);
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    EXPECT_EQ(rig.ui.message_boxes[0].text,
              "The file to write is the selected image file itself. Choose another file.");
    EXPECT_EQ(rig.ui.message_boxes[0].caption, "Error");
    EXPECT_BYTES_EQ(data, read_file(image));
    EXPECT_EQ(rig.ui.pictures[IDC_WRITE], IDB_WRITE);
}

}  // namespace
}  // namespace retrodisk
