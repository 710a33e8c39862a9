// "Read from sel'd" and "Write to sel'd": the window's side of imaging
// between the Device and an image file.
#include <memory>
#include <optional>

#include "../../resources/resource_ids.h"
#include "app/main_window.h"
#include "app/main_window_fields.h"
#include "app/texts.h"
#include "disk/compressed_image.h"
#include "disk/device_door.h"
#include "disk/imaging.h"
#include "platform/file_device.h"
#include "platform/file_names.h"
#include "ui/ui_observer.h"
#include "ui/ui_write_guard.h"

namespace retrodisk {

using namespace app;

namespace {

// "Sectors from start" as the signed 64-bit start_sector: a number beyond
// its range is kept at the largest, which no device reaches.
std::int64_t start_field(ui::DialogUi& ui) {
    const std::uint64_t typed = field_count(ui, IDC_START_SECTOR);
    return typed > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(typed);
}

}  // namespace

bool MainWindow::refuse_without_device(ui::DialogUi& ui) {
    if (!state_.is_none()) return false;
    tell(ui, texts::NOTHING_SELECTED, texts::CAPTION_ERROR, MessageIcon::Warning);
    return true;
}

void MainWindow::read_command(ui::DialogUi& ui) {
    PressedPicture pressed(ui, IDC_READ, IDB_READ_PRESSED, IDB_READ);
    state_.swap_bytes_on_copy = ui.checked(IDC_SWAP_LH);
    geometry_from_fields(ui, state_);
    state_.start_sector = start_field(ui);
    state_.sector_count = field_count(ui, IDC_SECTOR_COUNT);
    ui.set_text(IDC_COUNT_LINE, texts::sector_count_line(state_.sector_count));
    if (refuse_without_device(ui)) return;
    if (!state_.is_image_file()) {
        read_from_drive(ui);
        return;
    }
    read_image_format(ui, state_);
    if (state_.image_format == RAW && state_.swap_bytes_on_copy)
        swap_image_file(ui);
    else
        convert_image_file(ui);
}

void MainWindow::read_from_drive(ui::DialogUi& ui) {
    read_image_format(ui, state_);
    state_.swap_bytes_on_copy = ui.checked(IDC_SWAP_LH);
    const std::string path = ask_read_target(ui, state_.image_format);
    if (path.empty()) return;
    ui.repaint();

    auto drive = open_for_reading(state_, drives_);
    if (!drive.ok()) {
        tell(ui, texts::ACCESS_DENIED, texts::CAPTION_ADMIN, MessageIcon::Error);
        tell(ui, texts::SAVE_FILE_FAILED, texts::CAPTION_ERROR, MessageIcon::Warning);
        return;
    }
    ReadRequest request;
    request.format = state_.image_format;
    request.swap_bytes_on_copy = state_.swap_bytes_on_copy;
    request.start_sector = state_.start_sector;
    request.sector_count = state_.sector_count;
    request.geometry = state_geometry(state_);
    // The image is compressed when its name ends in .gz or .zst.
    auto target = create_image_target(path, chosen_by_name(path), expected_image_bytes(**drive, request));
    if (!target.ok()) {
        drive->reset();
        tell(ui, texts::SAVE_FILE_FAILED, texts::CAPTION_ERROR, MessageIcon::Warning);
        return;
    }

    ArrowAtEnd arrow(ui);
    ui::UiObserver observer(ui, IDC_RWINFO);
    ImagingOutcome outcome = read_to_image(**drive, *target->device, request, observer);
    end_image_target(*target, outcome);
    drive->reset();
    target->device.reset();
    ui.set_text(IDC_RWINFO, read_result_line(outcome));
    if (outcome.failure) tell(ui, texts::SAVE_FILE_FAILED, texts::CAPTION_ERROR, MessageIcon::Warning);
}

void MainWindow::write_command(ui::DialogUi& ui) {
    PressedPicture pressed(ui, IDC_WRITE, IDB_WRITE_PRESSED, IDB_WRITE);
    state_.start_sector = start_field(ui);
    state_.sector_count = field_count(ui, IDC_SECTOR_COUNT);
    ui.set_text(IDC_COUNT_LINE, texts::sector_count_line(state_.sector_count));
    if (refuse_without_device(ui)) return;
    const std::string caption = state_.is_drive() ? texts::write_to_drive_caption(state_.device_number)
                                                  : std::string(texts::CAPTION_WRITE_FILE);
    const std::optional<WritePermit> permit = ui::pass_write_guard_in_window(ui, state_, drives_, caption);
    if (!permit) return;
    write_to_device(ui, *permit);
}

// A drive too small for the image is refused before anything is asked or
// written, with both sizes; a larger one shows how much of it stays as it
// is while the question is asked.
// A compressed image is measured first, with the status and the bar, when
// its length takes a pass over the file.
bool MainWindow::refuse_image_too_large(ui::DialogUi& ui, ImageSource& source) {
    const std::uint64_t drive_sectors = state_.listed_sectors;
    if (drive_sectors == 0) return false;
    if (source.compressed && !source.compressed->size_in_headers()) {
        ArrowAtEnd arrow(ui);
        ui::UiObserver observer(ui, IDC_RWINFO);
        if (!source.compressed->measure(observer)) return false;  // the write says so
    }
    WriteRequest request;
    request.format = state_.image_format;
    request.start_sector = state_.start_sector;
    request.sector_count = UINT64_MAX;
    const auto fit = measure_write(*source.device, request, drive_sectors);
    if (!fit) return false;
    if (fit->too_large()) {
        const Error refusal = image_too_large(*fit);
        tell(ui, refusal.text + "\n" + refusal.detail, refusal.caption, refusal.icon);
        return true;
    }
    if (fit->untouched() != 0) ui.set_text(IDC_RWINFO, untouched_line(*fit));
    return false;
}

void MainWindow::write_to_device(ui::DialogUi& ui, const WritePermit& permit) {
    read_image_format(ui, state_);
    state_.swap_bytes_on_copy = ui.checked(IDC_SWAP_LH);
    const std::string source_path = ask_write_source(ui, state_.image_format);
    if (source_path.empty()) return;
    // An image file written onto itself reads what it has just overwritten
    // (with an HDF 256 source, every sector lands on a later one's data).
    if (state_.is_image_file() && same_file(source_path, state_.device_path)) {
        tell(ui, texts::SOURCE_IS_DEVICE, texts::CAPTION_ERROR, MessageIcon::Warning);
        return;
    }

    // Decompressed when its name ends in .gz or .zst. A file that does not
    // open is told after the questions, as the write's own failure.
    auto source = open_image_source(source_path);
    const bool to_drive = state_.is_drive();
    if (to_drive && source.ok() && refuse_image_too_large(ui, *source)) return;
    const std::string caption =
        to_drive ? texts::write_to_drive_caption(state_.device_number) : std::string(texts::CAPTION_WRITE_FILE);
    if (!confirm(ui, texts::ARE_YOU_SURE, caption, MessageIcon::Question)) return;
    if (probably_pc_drive(state_) &&
        !confirm(ui, texts::PROBABLY_PC_DISK, texts::CAPTION_WARNING, MessageIcon::Warning))
        return;

    auto device = open_for_writing(state_, drives_, permit, OpenMode::Write);
    if (!device.ok()) {
        tell(ui, texts::ACCESS_DENIED, texts::CAPTION_ADMIN, MessageIcon::Error);
        tell(ui, texts::WRITE_FAILED, texts::CAPTION_ERROR, MessageIcon::Warning);
        return;
    }
    if (!source.ok()) {
        device->reset();
        tell(ui, texts::WRITE_FAILED, texts::CAPTION_ERROR, MessageIcon::Warning);
        return;
    }

    ArrowAtEnd arrow(ui);
    ui::UiObserver observer(ui, IDC_RWINFO);
    WriteRequest request;
    request.format = state_.image_format;
    request.swap_bytes_on_copy = state_.swap_bytes_on_copy;
    request.start_sector = state_.start_sector;
    request.sector_count = state_.sector_count;
    request.to_drive = to_drive;
    ImagingOutcome outcome = write_from_image(*source->device, **device, request, observer);
    device->reset();
    source->device.reset();
    ui.set_text(IDC_RWINFO, write_result_line(outcome, to_drive));
    if (outcome.failure) tell(ui, texts::WRITE_FAILED, texts::CAPTION_ERROR, MessageIcon::Warning);
}

}  // namespace retrodisk
