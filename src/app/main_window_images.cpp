// The window's image-file operations: "Open Image file", "Create img.", and
// the image-file branch of "Read from sel'd" (conversion, Swap L-H).
#include <filesystem>
#include <system_error>

#include "../../resources/resource_ids.h"
#include "app/main_window.h"
#include "app/main_window_fields.h"
#include "app/texts.h"
#include "disk/compressed_image.h"
#include "disk/device_door.h"
#include "disk/disk_texts.h"
#include "disk/hdf.h"
#include "disk/imaging.h"
#include "platform/file_device.h"
#include "platform/file_names.h"
#include "ui/ui_observer.h"

namespace retrodisk {

using namespace app;

// Reads the format radio buttons before asking, so the file dialog offers that format's filter;
// once the file is selected, the fields are filled from state_ and the recognised content.
void MainWindow::open_image(ui::DialogUi& ui) {
    // The pressed picture stays for the whole call, and the destructor brings the normal one back
    // on each return.
    PressedPicture pressed(ui, IDC_OPEN_IMAGE, IDB_OPEN_IMAGE_PRESSED, IDB_OPEN_IMAGE);
    read_image_format(ui, state_);
    const std::string path = ask_image_to_open(ui, state_.image_format);
    if (path.empty()) return;

    auto opened = select_image_file(state_, path, state_.image_format);
    // Only the compressed-image refusal is shown in its own words; any other failure gets the
    // general FILE_OPEN_FAILED text.
    if (!opened.ok()) {
        // A compressed image says so: it is decompressed before it is opened.
        const bool compressed = opened.error().text == disk_texts::COMPRESSED_IMAGE_NOT_OPENABLE;
        tell(ui, compressed ? opened.error().text : std::string(texts::FILE_OPEN_FAILED), texts::CAPTION_ERROR,
             MessageIcon::Warning);
        return;
    }

    ui.set_text(IDC_SELECTED, texts::FILE_SELECTED);
    show_geometry(ui, state_);
    show_number(ui, IDC_SECTOR_COUNT, state_.sector_count);
    ui.set_text(IDC_PRODUCT, texts::EMPTY);
    ui.set_text(IDC_START_SECTOR, "0");

    const Recognition& r = *opened;
    show_text_or_empty(ui, IDC_CONTENT, r.text);
    // The radio buttons change only when the recognition chose a format; otherwise the user's
    // choice stays.
    if (r.select_format) select_image_format(ui, *r.select_format);

    ui.list_select(IDC_DRIVE_LIST, -1);
    ui.set_text(IDC_COUNT_LINE, texts::sector_count_line(state_.sector_count));
    ui.set_text(IDC_PRODUCT, path_tail(path));
}

// The target is created before the geometry fields are read, so a failed create stops with one
// message and reads nothing more.
void MainWindow::create_image_file(ui::DialogUi& ui) {
    read_image_format(ui, state_);
    const std::string path = ask_new_image(ui, state_.image_format);
    if (path.empty()) return;
    auto target = open_device(path, OpenMode::Create);
    if (!target.ok()) {
        tell(ui, texts::SAVE_FILE_FAILED, texts::CAPTION_ERROR, MessageIcon::Warning);
        return;
    }
    geometry_from_fields(ui, state_);
    ui.repaint();
    // ArrowAtEnd is built before the wait cursor is set, so the arrow returns however create_image
    // ends.
    ArrowAtEnd arrow(ui);
    ui::UiObserver observer(ui, IDC_RWINFO);
    ui.set_cursor(ui::Cursor::Wait);
    ImagingOutcome outcome = create_image(**target, state_.image_format, state_geometry(state_), observer);
    // The target device is released before the result line and any failure message are shown.
    target->reset();
    ui.set_text(IDC_RWINFO, create_result_line(outcome));
    if (outcome.failure) tell(ui, texts::SAVE_FILE_FAILED, texts::CAPTION_ERROR, MessageIcon::Warning);
}

// The common path of swap and conversion: an empty path is a cancelled dialog; then the selected
// Device is opened as source, the target is created, `copy` runs, and `result_line` turns the
// outcome into the status text.
void MainWindow::copy_image_file(ui::DialogUi& ui, const std::string& path, const ImageCopy& copy,
                                 std::string (*result_line)(const ImagingOutcome&)) {
    if (path.empty()) return;
    // Creating the target would empty the very file that is to be read.
    if (same_file(path, state_.device_path)) {
        tell(ui, texts::TARGET_IS_SOURCE, texts::CAPTION_ERROR, MessageIcon::Warning);
        return;
    }
    auto source = open_for_reading(state_, drives_);
    if (!source.ok()) {
        tell(ui, texts::FILE_OPEN_ERROR, texts::CAPTION_QUESTION, MessageIcon::Error);
        return;
    }
    // The target is compressed when its name ends in .gz or .zst.
    auto target = create_image_target(path, chosen_by_name(path), std::nullopt);
    if (!target.ok()) {
        source->reset();
        tell(ui, texts::SAVE_FILE_FAILED, texts::CAPTION_ERROR, MessageIcon::Warning);
        return;
    }
    ArrowAtEnd arrow(ui);
    ui::UiObserver observer(ui, IDC_RWINFO);
    ImagingOutcome outcome = copy(**source, *target->device, observer);
    // end_image_target gets the outcome while the target device still exists; only after it are
    // both devices released.
    end_image_target(*target, outcome);
    source->reset();
    target->device.reset();
    ui.set_text(IDC_RWINFO, result_line(outcome));
    if (outcome.failure) tell(ui, texts::SAVE_FILE_FAILED, texts::CAPTION_ERROR, MessageIcon::Warning);
}

void MainWindow::swap_image_file(ui::DialogUi& ui) {
    // The lambda reads start_sector and sector_count from state_ as the read command stored them
    // from the fields.
    copy_image_file(
        ui, ask_swap_target(ui),
        [this](BlockDevice& source, BlockDevice& target, Observer& observer) {
            return swap_image(source, target, state_.start_sector, state_.sector_count, observer);
        },
        swap_result_line);
}

void MainWindow::convert_image_file(ui::DialogUi& ui) {
    // An HDF Device is read from its data offset: the one found when it was
    // opened, at least the 128 bytes of the header.
    const std::uint32_t data_offset =
        state_.image_format == RAW ? 0u
                                   : (state_.data_offset >= HDF_HEADER_SIZE ? state_.data_offset
                                                                            : static_cast<std::uint32_t>(HDF_HEADER_SIZE));
    copy_image_file(
        ui, ask_conversion_target(ui, state_.image_format),
        [&](BlockDevice& source, BlockDevice& target, Observer& observer) {
            return convert_image(source, target, state_.image_format, data_offset, state_geometry(state_),
                                 state_.sector_count, observer);
        },
        convert_result_line);
}

}  // namespace retrodisk
