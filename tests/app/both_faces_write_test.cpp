// Both faces, one behaviour: every writing operation of the window (under
// the in-memory UI) and its command (through the dispatcher over the same
// fake drives, or the real binary on an image file) on the same fixture,
// comparing what each refuses, what it says, and the bytes it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "../../resources/resource_ids.h"
#include "app/main_window.h"
#include "dialogs/gemdos_browser_dialog.h"
#include "dialogs/vardel_browser_dialog.h"
#include "dialogs/vardel_init_dialog.h"
#include "dialogs/zx_file_transfer_dialog.h"
#include "disk/device_door.h"
#include "disk/disk_texts.h"
#include "support/atari_disks.h"
#include "support/cli_fake_drives.h"
#include "support/fixtures.h"
#include "support/gemdos_disks.h"
#include "support/memory_drives.h"
#include "ui/memory_ui.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_rig.h"

namespace retrodisk {
namespace {

using namespace testing;

constexpr int SYSTEM = 0;   // holds the running system (and a mounted volume)
constexpr int CARD = 1;     // a card nothing is mounted from
constexpr int MOUNTED = 3;  // a card with a mounted volume
constexpr std::size_t DISK_SECTORS = 37 * 256;  // 37 cylinders of 8 x 32
constexpr const char* VARDEL_CHS = "37,8,32";

// An Atari disk: one GEM partition at 16 with an empty FAT16 volume.
std::vector<std::uint8_t> atari_disk() {
    std::vector<std::uint8_t> disk;
    put_atari_entry(disk, 0, 0, "GEM", 16, 4096);
    CraftedVolume v(disk, 16, FatLayout{});
    v.put_entry(0, 0, "OLD     TXT", 0x00, 0, 0);
    disk.resize(DISK_SECTORS * 512);
    return disk;
}

// The same with sector 0 blank: "Seek P" finds the volume, "Write PT" and
// "PT from file" have a table to put there.
std::vector<std::uint8_t> atari_disk_without_table() {
    std::vector<std::uint8_t> disk = atari_disk();
    std::fill(disk.begin(), disk.begin() + 512, 0);
    return disk;
}

// A Vardel disk: the 36 Vardels of one cylinder each from cylinder 1, one file in A.
std::vector<std::uint8_t> vardel_disk() {
    VardelRig disk(DiskForm::Raw512, DISK_SECTORS);
    const VardelTable t = simple_table(512, false, 256, 36, 1, 1, 5);
    EXPECT_TRUE(write_empty_vardels(disk.sectors(), t, 256).ok());
    VardelVolume volume(disk.sectors(), 256);
    EXPECT_TRUE(volume.load_table().ok());
    Cat cat;
    EXPECT_TRUE(volume.add_file(0, bytes_file("file0", 700), cat).added());
    return disk.device->data();
}

// The fake drives of one face's run: the system disk, a card, a mounted
// card, each holding `disk`.
struct Drives {
    FakeDrives drives;
    explicit Drives(const std::vector<std::uint8_t>& disk) {
        add_standard_drives(drives);
        for (int n : {SYSTEM, CARD, MOUNTED}) {
            drives.add(n, drives.drive(n).info.path, DISK_SECTORS, DISK_SECTORS);
            drives.bytes(n) = disk;
        }
        drives.drive(SYSTEM).info.system = true;
        drives.drive(SYSTEM).info.mounted = true;
        drives.drive(MOUNTED).info.mounted = true;
    }
};

// PC files the operations take: a program to add, a tape to import, a
// sector 0 to restore; all with fixed times.
struct PcFiles {
    TempDir dir;
    std::string program = dir.file("GAME.PRG");
    std::string tape = dir.file("one.tap");
    std::string table = dir.file("table.pt");
    std::string backup_window = dir.file("window.pt");
    std::string backup_cli = dir.file("cli.pt");
    std::string image = dir.file("source.img");
    PcFiles() {
        write_file(program, std::vector<std::uint8_t>(3000, 7));
        // A headerless tape block of 10 bytes: length, flag, data, checksum.
        std::vector<std::uint8_t> tape_bytes{12, 0, 0xFF};
        for (int i = 0; i < 10; ++i) tape_bytes.push_back(static_cast<std::uint8_t>(i));
        std::uint8_t sum = 0xFF;
        for (int i = 0; i < 10; ++i) sum ^= static_cast<std::uint8_t>(i);
        tape_bytes.push_back(sum);
        write_file(tape, tape_bytes);
        const std::vector<std::uint8_t> disk = atari_disk();
        write_file(table, std::vector<std::uint8_t>(disk.begin(), disk.begin() + 512));
        write_file(image, std::vector<std::uint8_t>(16 * 512, 0xA5));
        const auto fixed = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 400);
        for (const std::string& p : {program, tape, table, image}) std::filesystem::last_write_time(p, fixed);
    }
};

// What happens to the drives between selecting drive n and the button.
using Meanwhile = std::function<void(FakeDrives&)>;
void nothing_meanwhile(FakeDrives&) {}

// One operation's run in a face.
struct WindowRun {
    WindowRun(FakeDrives& d, int drive, ui::MemoryUi& u, const PcFiles& files) : drives(d), n(drive), ui(u), pc(files) {}
    FakeDrives& drives;
    int n;
    ui::MemoryUi& ui;
    const PcFiles& pc;
    Meanwhile meanwhile = nothing_meanwhile;
    std::string image;  // an image file as the Device in place of drive n
};

// The window's side of one operation on drive n, as a user would do it:
// the drive selected as the main window selects it.
using WindowAction = std::function<void(WindowRun&)>;

DeviceState selected(WindowRun& run, bool vardel) {
    DeviceState state;
    if (run.image.empty()) select_drive(state, run.drives, run.drives.detect(run.n));
    else EXPECT_TRUE(select_image_file(state, run.image, RAW).ok());
    state.image_format = RAW;
    if (vardel) state.cylinders = 37, state.heads = 8, state.sectors_per_track = 32;
    run.meanwhile(run.drives);
    return state;
}

void window_write(WindowRun& run) {
    ScriptedTools tools;
    MainWindow window(run.drives, tools);
    ui::MemoryUi& ui = run.ui;
    window.on_init(ui);
    if (run.image.empty()) {
        ui.choose_line(window, IDC_DRIVE_LIST, ui.find_line(IDC_DRIVE_LIST, std::to_string(run.n) + ":"));
    } else {
        ui.file_results = {{run.image}};
        ui.click(window, IDC_OPEN_IMAGE);
    }
    run.meanwhile(run.drives);
    ui.file_results = {{run.pc.image}};
    ui.type(IDC_SECTOR_COUNT, "16");
    ui.click(window, IDC_WRITE);
}

void window_init(WindowRun& run) {
    DeviceState state = selected(run, true);
    DialogHandback handback;
    auto dialog = make_vardel_init(state, handback, run.drives);
    dialog->on_init(run.ui);
    run.ui.click(*dialog, IDC_VI_PERFORM);
}

// The Vardel browser with its file transfer, Vardel A's CAT listed.
void in_vardel_browser(WindowRun& run, const std::function<void(ui::DialogController&)>& act) {
    DeviceState state = selected(run, true);
    DialogHandback handback;
    VardelBrowserMemory memory;
    auto transfer = make_vardel_file_transfer();
    auto dialog = make_vardel_browser(state, handback, run.drives, memory, *transfer);
    dialog->on_init(run.ui);
    run.ui.choose_line(*dialog, IDC_VB_VARDELS, 0);
    act(*dialog);
}

void window_erase(WindowRun& run) {
    in_vardel_browser(run, [&](ui::DialogController& d) {
        run.ui.choose_line(d, IDC_VB_CAT, 0);
        run.ui.click(d, IDC_VB_ERASE);
    });
}

void window_import(WindowRun& run) {
    in_vardel_browser(run, [&](ui::DialogController& d) {
        run.ui.file_results = {{run.pc.tape}};
        run.ui.click(d, IDC_VB_IMPORT);
    });
}

// The GemDos browser with its writing side, the partition chosen.
void in_gemdos_browser(WindowRun& run, const std::function<void(ui::DialogController&)>& act) {
    DeviceState state = selected(run, false);
    DialogHandback handback;
    auto dialog = make_gemdos_browser(state, handback, run.drives, make_gemdos_write_actions());
    dialog->on_init(run.ui);
    run.ui.choose_line(*dialog, IDC_GD_PARTITIONS, 0);
    act(*dialog);
}

void window_add(WindowRun& run) {
    in_gemdos_browser(run, [&](ui::DialogController& d) {
        run.ui.file_results = {{run.pc.program}};
        run.ui.click(d, IDC_GD_ADD_FILES);
    });
}

void window_new_folder(WindowRun& run) {
    in_gemdos_browser(run, [&](ui::DialogController& d) {
        run.ui.type(IDC_GD_FOLDER_NAME, "NEWDIR");
        run.ui.click(d, IDC_GD_NEW_FOLDER);
    });
}

void window_write_pt(WindowRun& run) {
    in_gemdos_browser(run, [&](ui::DialogController& d) {
        run.ui.click(d, IDC_GD_SEEK);
        run.ui.file_results = {{run.pc.backup_window}};
        run.ui.click(d, IDC_GD_WRITE_PT);
    });
}

void window_pt_from_file(WindowRun& run) {
    in_gemdos_browser(run, [&](ui::DialogController& d) {
        run.ui.file_results = {{run.pc.table}};
        run.ui.click(d, IDC_GD_PT_FROM_FILE);
    });
}

struct Operation {
    const char* name;      // the window's button
    bool vardel;           // a Vardel disk (the geometry typed in), else an Atari one
    std::vector<std::uint8_t> (*fixture)();
    WindowAction window;
    // The command's arguments for drive:N.
    std::function<std::vector<std::string>(const std::string& drive, const PcFiles&)> command;
    const char* caption;   // what the guard's refusal and question are headed, "" for "Write to drive N"
    bool same_bytes;       // written bytes equal in both faces (no clock in them)
};

const std::vector<Operation>& operations() {
    static const std::vector<Operation> table = {
        {"Write to sel'd", false, atari_disk, window_write,
         [](const std::string& d, const PcFiles& pc) {
             return std::vector<std::string>{"write", pc.image, d, "--count", "16", "--format", "raw", "--yes"};
         },
         "", true},
        {"Perform Init", true, vardel_disk, window_init,
         [](const std::string& d, const PcFiles&) {
             return std::vector<std::string>{"vardel", "init", d, "--chs", VARDEL_CHS, "--format", "raw", "--yes"};
         },
         "", true},
        {"Erase sel.", true, vardel_disk, window_erase,
         [](const std::string& d, const PcFiles&) {
             return std::vector<std::string>{"vardel", "erase", d, "A:file0", "--chs", VARDEL_CHS, "--format", "raw"};
         },
         "", true},
        {"PC > Var.", true, vardel_disk, window_import,
         [](const std::string& d, const PcFiles& pc) {
             return std::vector<std::string>{"vardel", "put", d, pc.tape, "--chs", VARDEL_CHS, "--format", "raw"};
         },
         "", true},
        {"Add files", false, atari_disk, window_add,
         [](const std::string& d, const PcFiles& pc) {
             return std::vector<std::string>{"atari", "put", d, "1:/", pc.program, "--yes"};
         },
         "Add files", true},
        {"New folder", false, atari_disk, window_new_folder,
         [](const std::string& d, const PcFiles&) {
             return std::vector<std::string>{"atari", "mkdir", d, "1:/NEWDIR", "--yes"};
         },
         "New folder", false},
        {"Write PT", false, atari_disk_without_table, window_write_pt,
         [](const std::string& d, const PcFiles& pc) {
             return std::vector<std::string>{"atari", "write-pt", d, pc.backup_cli, "--yes"};
         },
         "Write PT", true},
        {"PT from file", false, atari_disk_without_table, window_pt_from_file,
         [](const std::string& d, const PcFiles& pc) {
             return std::vector<std::string>{"atari", "restore-pt", d, pc.table, "--yes"};
         },
         "PT from file", true},
    };
    return table;
}

std::string caption_of(const Operation& op, int drive) {
    return *op.caption ? op.caption : disk_texts::write_to_drive_caption(std::to_string(drive));
}

// One operation through both faces on drive n of a fresh copy of its fixture.
struct BothRuns {
    std::vector<std::uint8_t> fixture;
    std::vector<std::uint8_t> window_bytes, cli_bytes;
    ui::MemoryUi ui{{IDC_DRIVE_LIST}};
    CliRun cli;
};

BothRuns run_both(const Operation& op, int n, const PcFiles& pc, std::vector<ui::Answer> answers,
                  std::vector<std::string> extra_arguments = {}, const std::string& cli_device = "") {
    BothRuns runs;
    runs.fixture = op.fixture();
    Drives window_side(runs.fixture), cli_side(runs.fixture);
    runs.ui.answers.assign(answers.begin(), answers.end());
    WindowRun run{window_side.drives, n, runs.ui, pc};
    if (!cli_device.empty())  // the drive the window selected is replaced by another
        run.meanwhile = [&](FakeDrives& d) { d.drive(n).info.path = cli_device; };
    op.window(run);
    runs.window_bytes = window_side.drives.bytes(n);
    std::vector<std::string> args = op.command(cli_device.empty() ? "drive:" + std::to_string(n) : cli_device, pc);
    args.insert(args.end(), extra_arguments.begin(), extra_arguments.end());
    runs.cli = run_cli_in_process(cli_side.drives, args);
    runs.cli_bytes = cli_side.drives.bytes(n);
    return runs;
}

// The refusals of the guard: the same words under the same caption, and
// not a byte written, in both faces.
TEST(BothFacesWrite, TheSystemDriveIsRefusedWithOneWording) {
    PcFiles pc;
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        BothRuns runs = run_both(op, SYSTEM, pc, {ui::Answer::Ok, ui::Answer::Ok, ui::Answer::Ok});
        const std::string caption = caption_of(op, SYSTEM);
        ASSERT_EQ(runs.ui.message_boxes.size(), 1u);
        EXPECT_EQ(runs.ui.message_boxes[0].text, disk_texts::SYSTEM_DRIVE_REFUSED);
        EXPECT_EQ(runs.ui.message_boxes[0].caption, caption);
        EXPECT_NE(runs.cli.status, 0);
        EXPECT_NE(runs.cli.err.find(caption + ": " + disk_texts::SYSTEM_DRIVE_REFUSED), std::string::npos)
            << runs.cli.err;
        EXPECT_TRUE(runs.window_bytes == runs.fixture) << "the window wrote to the system drive";
        EXPECT_TRUE(runs.cli_bytes == runs.fixture) << "the command wrote to the system drive";
    }
}

TEST(BothFacesWrite, AMountedDriveIsLeftAloneUnlessTheUserInsists) {
    PcFiles pc;
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        const std::string caption = caption_of(op, MOUNTED);
        {  // the window's question answered Cancel; the command without --force
            BothRuns runs = run_both(op, MOUNTED, pc, {ui::Answer::Cancel});
            ASSERT_GE(runs.ui.message_boxes.size(), 1u);
            EXPECT_EQ(runs.ui.message_boxes[0].text, disk_texts::MOUNTED_DRIVE_QUESTION);
            EXPECT_EQ(runs.ui.message_boxes[0].caption, caption);
            EXPECT_EQ(runs.ui.message_boxes.size(), 1u);
            EXPECT_NE(runs.cli.status, 0);
            EXPECT_NE(runs.cli.err.find(caption + ": " + disk_texts::MOUNTED_DRIVE_REFUSED), std::string::npos)
                << runs.cli.err;
            EXPECT_TRUE(runs.window_bytes == runs.fixture);
            EXPECT_TRUE(runs.cli_bytes == runs.fixture);
        }
        {  // OK to every question; --force
            BothRuns runs = run_both(op, MOUNTED, pc, std::vector<ui::Answer>(4, ui::Answer::Ok), {"--force"});
            EXPECT_EQ(runs.ui.message_boxes.at(0).text, disk_texts::MOUNTED_DRIVE_QUESTION);
            EXPECT_EQ(runs.cli.status, 0) << runs.cli.err;
            EXPECT_TRUE(runs.window_bytes != runs.fixture) << "the window wrote nothing";
            EXPECT_TRUE(runs.cli_bytes != runs.fixture) << "the command wrote nothing";
            if (op.same_bytes) {
                EXPECT_TRUE(runs.window_bytes == runs.cli_bytes) << "the faces wrote different bytes";
            }
        }
    }
}

// A card nothing is mounted from is written without the guard's question,
// and both faces leave the same bytes.
TEST(BothFacesWrite, ACardIsWrittenTheSameByBothFaces) {
    PcFiles pc;
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        BothRuns runs = run_both(op, CARD, pc, std::vector<ui::Answer>(4, ui::Answer::Ok));
        for (const auto& box : runs.ui.message_boxes) EXPECT_NE(box.text, disk_texts::MOUNTED_DRIVE_QUESTION);
        EXPECT_EQ(runs.cli.status, 0) << runs.cli.err;
        EXPECT_TRUE(runs.window_bytes != runs.fixture);
        if (op.same_bytes) {
            EXPECT_TRUE(runs.window_bytes == runs.cli_bytes) << "the faces wrote different bytes";
        }
    }
}

// A drive that is no longer listed as it was selected (another disk came
// in its place) is refused by the window, as the command line refuses a
// drive that detection does not list.
TEST(BothFacesWrite, ADriveNoLongerListedIsRefused) {
    PcFiles pc;
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        const std::string other = "/dev/rdtestz";
        BothRuns runs = run_both(op, CARD, pc, std::vector<ui::Answer>(4, ui::Answer::Ok), {}, other);
        const std::string window_caption = caption_of(op, CARD);
        const std::string cli_caption = *op.caption ? op.caption : disk_texts::write_to_drive_caption(other);
        ASSERT_EQ(runs.ui.message_boxes.size(), 1u);
        EXPECT_EQ(runs.ui.message_boxes[0].text, disk_texts::UNLISTED_DRIVE_REFUSED);
        EXPECT_EQ(runs.ui.message_boxes[0].caption, window_caption);
        EXPECT_NE(runs.cli.status, 0);
        EXPECT_NE(runs.cli.err.find(cli_caption + ": " + disk_texts::UNLISTED_DRIVE_REFUSED), std::string::npos)
            << runs.cli.err;
        EXPECT_TRUE(runs.window_bytes == runs.fixture);
        EXPECT_TRUE(runs.cli_bytes == runs.fixture);
    }
}

// On an image file the command line's own binary and the window leave the
// same bytes; an image file that is gone is refused by both, nothing made.
TEST(BothFacesWrite, AnImageFileIsWrittenTheSameByTheWindowAndTheProgram) {
    PcFiles pc;
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        const std::vector<std::uint8_t> fixture = op.fixture();
        const std::string window_image = pc.dir.file("window.img"), cli_image = pc.dir.file("cli.img");
        write_file(window_image, fixture);
        write_file(cli_image, fixture);
        FakeDrives no_drives;
        ui::MemoryUi ui{{IDC_DRIVE_LIST}};
        ui.answers.assign(4, ui::Answer::Ok);
        WindowRun run{no_drives, CARD, ui, pc};
        run.image = window_image;
        op.window(run);
        std::string command = RETRODISK_CLI;
        for (const std::string& a : op.command(cli_image, pc)) command += " '" + a + "'";
        const ToolOutput cli = run_output(command + " </dev/null 2>&1");
        EXPECT_EQ(cli.status, 0) << cli.text;
        for (const auto& box : ui.message_boxes) EXPECT_NE(box.icon, MessageIcon::Error) << box.caption << ": " << box.text;
        const std::vector<std::uint8_t> by_window = read_file(window_image), by_cli = read_file(cli_image);
        EXPECT_TRUE(by_window != fixture) << "the window wrote nothing";
        if (op.same_bytes) {
            EXPECT_TRUE(by_window == by_cli) << "the faces wrote different bytes";
        }

        // Selected, then gone before the button: refused, and not made again.
        ui::MemoryUi gone_ui{{IDC_DRIVE_LIST}};
        gone_ui.answers.assign(4, ui::Answer::Ok);
        WindowRun gone{no_drives, CARD, gone_ui, pc};
        gone.image = window_image;
        gone.meanwhile = [&](FakeDrives&) { std::filesystem::remove(window_image); };
        op.window(gone);
        std::filesystem::remove(cli_image);
        std::string gone_command = RETRODISK_CLI;
        for (const std::string& a : op.command(cli_image, pc)) gone_command += " '" + a + "'";
        const ToolOutput gone_cli = run_output(gone_command + " </dev/null 2>&1");
        EXPECT_NE(gone_cli.status, 0);
        EXPECT_FALSE(gone_ui.message_boxes.empty()) << "the window said nothing";
        EXPECT_FALSE(std::filesystem::exists(window_image));
        EXPECT_FALSE(std::filesystem::exists(cli_image));
    }
}

}  // namespace
}  // namespace retrodisk
