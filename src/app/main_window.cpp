// The main window: start-up, the command switch, the drive list and
// selection, the geometry buttons and the tool dialogs. Imaging lives in
// main_window_imaging.cpp, image files in main_window_images.cpp.
#include "app/main_window.h"

#include <array>
#include <optional>

#include "../../resources/resource_ids.h"
#include "app/main_window_fields.h"
#include "app/texts.h"
#include "disk/device_door.h"
#include "disk/drive_list.h"
#include "disk/geometry.h"
#include "disk/imaging.h"
#include "disk/recognition.h"
#include "platform/file_device.h"

namespace retrodisk {

using namespace app;

namespace {

// dispatch handles this id the same way as Quit, so Esc or the close box ends the whole process
// with code 0.
constexpr int COMMAND_CANCEL = 2;  // Esc or the close box
// refresh sleeps this long before returning, while its PressedPicture `pressed` is still in scope.
constexpr int REFRESH_PAUSE_MS = 150;

}  // namespace

// Only references are kept, so the DriveAccess and ToolDialogs passed in must outlive the
// controller.
MainWindow::MainWindow(DriveAccess& drives, ToolDialogs& tools) : drives_(drives), tools_(tools) {}

void MainWindow::on_init(ui::DialogUi& ui) { start_up(ui); }

// The resync comes after dispatch so that it shows the Device in use once the command has
// finished, not the one in use when the ignored click came.
void MainWindow::on_command(ui::DialogUi& ui, int id, int notification) {
    dispatch(ui, id, notification);
    if (selection_ignored_) resync_drive_list(ui);
}

// A long operation polls the message queue; what the poll dispatches must
// not start a second operation on the same Device. A click on another drive
// moved the list's highlight, though: it is put back when the command ends.
void MainWindow::on_command_while_busy(ui::DialogUi& /*ui*/, int id, int notification) {
    // Only a drive-list selection change is remembered; every other command that arrives while
    // busy is dropped without action.
    if (id == IDC_DRIVE_LIST && notification == ui::NOTIFY_SELCHANGE) selection_ignored_ = true;
}

void MainWindow::dispatch(ui::DialogUi& ui, int id, int notification) {
    switch (id) {
        case COMMAND_CANCEL:
        case IDC_QUIT: ui.quit_process(0); break;
        case IDC_HELP_BUTTON: ui.shell_open(HELP_PAGE_PATH); break;
        case IDC_HOMESITE: ui.shell_open(HOME_PAGE_ADDRESS); break;
        case IDC_REFRESH: refresh(ui); break;
        case IDC_DRIVE_LIST:
            // Other notifications from the drive list, such as focus changes, do nothing.
            if (notification == ui::NOTIFY_SELCHANGE) select_drive(ui);
            break;
        case IDC_SIZE_CHS: size_chs(ui); break;
        case IDC_LBA: lba(ui); break;
        case IDC_OPEN_IMAGE: open_image(ui); break;
        case IDC_CREATE_IMAGE: create_image_file(ui); break;
        case IDC_READ: read_command(ui); break;
        case IDC_WRITE: write_command(ui); break;
        case IDC_INIT: init_disk(ui); break;
        case IDC_FILE_TRANSFER: file_transfer(ui); break;
        default: break;  // radio buttons, the check box and the edit fields have no action
    }
}

// The CHS fields start at 1, 2 and 3 and the start sector at 0 until a drive or image is chosen;
// RAW is the format checked at start.
void MainWindow::start_up(ui::DialogUi& ui) {
    ui.set_text(IDC_SECTORS_PER_TRACK, "1");
    ui.set_text(IDC_HEADS, "2");
    ui.set_text(IDC_CYLINDERS, "3");
    ui.set_text(IDC_START_SECTOR, "0");
    detect_drives(ui);
    // A missing progress bar is reported once at start, in a box with no owner window, and the
    // program then carries on without it.
    if (!ui.has_progress()) {
        ui::MessageBoxRequest ask;
        ask.text = texts::PROGRESS_BAR_FAILED;
        ask.caption = texts::CAPTION_ERROR;
        ask.icon = MessageIcon::Error;
        ask.owned = false;
        ui.message_box(ask);
    }
    ui.set_checked(IDC_RAW, true);
}

// Each kept drive gets its list index as its number; at most DRIVE_COUNT are kept. select_drive
// reads that number back from the first character of the line, and resync_drive_list looks for
// "number:" at its start.
void MainWindow::detect_drives(ui::DialogUi& ui) {
    const auto found = detect_all(drives_);
    for (std::size_t n = 0; n < found.size() && n < static_cast<std::size_t>(DRIVE_COUNT); ++n) {
        DriveInfo info = found[n];
        info.number = static_cast<int>(n);
        listed_[n] = info;
        // The list marks the system's own drive, the one no write reaches.
        ui.list_add(IDC_DRIVE_LIST, drive_list_line(info) + (info.system ? texts::SYSTEM_DRIVE_MARK : ""));
    }
}

void MainWindow::refresh(ui::DialogUi& ui) {
    PressedPicture pressed(ui, IDC_REFRESH, IDB_REFRESH_PRESSED, IDB_REFRESH);
    // The list is emptied before detection runs again, so lines are not added twice.
    ui.list_reset(IDC_DRIVE_LIST);
    detect_drives(ui);
    for (int id : {IDC_SELECTED, IDC_CONTENT, IDC_COUNT_LINE, IDC_PRODUCT}) ui.set_text(id, texts::EMPTY);
    // After a refresh no drive counts as selected, so resync_drive_list highlights no line.
    state_.device_number = DEVICE_NONE;
    ui.sleep_ms(REFRESH_PAUSE_MS);
}

// Example: a line "3: ..." gives d = 3, and listed_[3] is the drive used. An empty line or one
// that does not start with a digit changes nothing.
void MainWindow::select_drive(ui::DialogUi& ui) {
    const std::string line = ui.list_text(IDC_DRIVE_LIST, ui.list_caret(IDC_DRIVE_LIST));
    if (line.empty() || line[0] < '0' || line[0] > '9') return;
    const int d = line[0] - '0';
    const auto slot = static_cast<std::size_t>(d);

    ui.set_text(IDC_SELECTED, texts::drive_selected(d));
    ui.set_text(IDC_CONTENT, texts::EMPTY);
    // This fills state_ with the sector count and geometry, so it must run before show_number and
    // show_geometry read them.
    const DriveSelection selection = retrodisk::select_drive(state_, drives_, listed_[slot]);
    ui.set_text(IDC_COUNT_LINE, texts::EMPTY);
    show_text_or_empty(ui, IDC_PRODUCT, product_text(make_product(listed_[slot].product)));
    show_number(ui, IDC_SECTOR_COUNT, state_.sector_count);
    ui.set_text(IDC_START_SECTOR, "0");

    const Recognition& r = selection.recognition;
    show_geometry(ui, state_);
    show_text_or_empty(ui, IDC_CONTENT, r.text);
    // Recognition may also check the matching format radio button.
    if (r.select_format) select_image_format(ui, *r.select_format);
}

void MainWindow::size_chs(ui::DialogUi& ui) {
    // The sector count is computed from the CHS fields as typed, and the span starts again at
    // sector 0.
    geometry_from_fields(ui, state_);
    state_.sector_count = chs_sector_count(state_.sectors_per_track, state_.heads, state_.cylinders);
    ui.set_text(IDC_COUNT_LINE, texts::sector_count_set_line(state_.sector_count));
    show_number(ui, IDC_SECTOR_COUNT, state_.sector_count);
    state_.start_sector = 0;
    ui.set_text(IDC_START_SECTOR, "0");
}

void MainWindow::lba(ui::DialogUi& ui) {
    geometry_from_fields(ui, state_);
    // The translated geometry replaces the typed one in state_, and the fields are then redrawn
    // from it.
    const LbaResult r = lba_translation(state_.sectors_per_track, state_.heads, state_.cylinders);
    state_.sector_count = r.sector_count;
    state_.sectors_per_track = r.geometry.sectors_per_track;
    state_.heads = r.geometry.heads;
    state_.cylinders = r.geometry.cylinders;
    show_geometry(ui, state_);
}

void MainWindow::file_transfer(ui::DialogUi& ui) {
    PressedPicture pressed(ui, IDC_FILE_TRANSFER, IDB_FILE_TRANSFER_PRESSED, IDB_FILE_TRANSFER);
    // The geometry and the byte swap choice are read from the fields before the dialog opens,
    // because the tool dialog works on state_.
    geometry_from_fields(ui, state_);
    state_.swap_bytes_on_copy = ui.checked(IDC_SWAP_LH);
    if (probably_pc_drive(state_) &&
        !confirm(ui, texts::PROBABLY_PC_DISK, texts::CAPTION_WARNING, MessageIcon::Warning))
        return;
    // Cleared first, so that only a span chosen in this run of the dialog is copied into the
    // fields.
    handback_.span_chosen = false;
    read_image_format(ui, state_);

    // Content recognised as Vardel opens the Vardel browser; anything else opens the GemDos
    // browser.
    const int dialog = state_.content_kind == CONTENT_VARDEL ? DIALOG_VARDEL_BROWSER : DIALOG_GEMDOS_BROWSER;
    auto controller = tools_.make(dialog, state_, handback_, drives_);
    if (!controller) return;
    ui.run_modal(dialog, *controller);

    if (dialog == DIALOG_VARDEL_BROWSER && handback_.geometry_guessed) {
        show_number(ui, IDC_SECTORS_PER_TRACK, state_.sectors_per_track);
        show_number(ui, IDC_HEADS, state_.heads);
        // Example: sector_count 40960 with 4 heads and 32 sectors per track gives 128 sectors per
        // cylinder and 320 cylinders.
        const std::uint32_t per_cylinder =
            static_cast<std::uint32_t>(state_.heads) * static_cast<std::uint32_t>(state_.sectors_per_track);
        // A guess of 0 heads or sectors gives no cylinders rather than a division by zero.
        state_.cylinders = per_cylinder == 0 ? 0 : static_cast<std::int32_t>(state_.sector_count / per_cylinder);
        show_number(ui, IDC_CYLINDERS, state_.cylinders);
    }
    if (handback_.span_chosen) {
        ui.set_text(IDC_COUNT_LINE, texts::EMPTY);
        // The start and count fields take the span that the dialog handed back.
        show_number(ui, IDC_START_SECTOR, handback_.span_start);
        show_number(ui, IDC_SECTOR_COUNT, handback_.span_count);
    }
}

void MainWindow::init_disk(ui::DialogUi& ui) {
    read_image_format(ui, state_);
    geometry_from_fields(ui, state_);
    auto controller = tools_.make(DIALOG_VARDEL_INIT, state_, handback_, drives_);
    if (!controller) return;
    // Cleared only once a controller exists; when there is none the dialog never opens and the
    // flag keeps its value.
    handback_.vardel_written = false;
    ui.run_modal(DIALOG_VARDEL_INIT, *controller);
    // The init dialog works on state_, so the geometry fields are redrawn from it even when
    // nothing was written.
    show_geometry(ui, state_);
    if (handback_.vardel_written) {
        show_content_again(ui);
        ui.set_text(IDC_RWINFO, texts::VARDEL_INIT_DONE);
    }
}

// A drive is judged by its sector 0; an image is judged by probing it in the current image format.
void MainWindow::show_content_again(ui::DialogUi& ui) {
    std::optional<Recognition> r;
    if (auto device = open_for_reading(state_, drives_); device) {
        if (state_.is_drive()) {
            std::array<std::uint8_t, PHYSICAL_SECTOR> sector0{};
            // A failed read is treated as an all-zero sector, so a drive still gets a content
            // line.
            if (!(*device)->read_at(0, sector0).ok()) sector0.fill(0);
            r = recognise_drive(sector0);
        } else if (auto probe = probe_image(**device, state_.image_format); probe.ok()) {
            r = probe->recognition;
        }
    } else if (state_.is_drive()) {
        // A drive that cannot be opened is also recognised from an all-zero sector.
        r = recognise_drive(std::array<std::uint8_t, PHYSICAL_SECTOR>{});
    }
    if (!r) return;  // an image that no longer opens keeps its line
    state_.content_kind = r->content_kind;
    state_.gemdos_swapped = r->gemdos_swapped;
    show_text_or_empty(ui, IDC_CONTENT, r->text);
}

// A selection change that came while an operation ran was not followed:
// show again the line of the Device in use, or none.
void MainWindow::resync_drive_list(ui::DialogUi& ui) {
    // The flag is cleared first, so each ignored change leads to one resync.
    selection_ignored_ = false;
    // -1 is passed when no drive is in use or no line matches.
    int line = -1;
    if (state_.is_drive()) {
        const std::string prefix = std::to_string(state_.device_number) + ":";
        for (int i = 0; i < ui.list_count(IDC_DRIVE_LIST); ++i)
            if (ui.list_text(IDC_DRIVE_LIST, i).rfind(prefix, 0) == 0) line = i;
    }
    ui.list_select(IDC_DRIVE_LIST, line);
}

}  // namespace retrodisk
