/*
 * Helpers for the main window: reading and showing numbers in edit fields, moving the format radio
 * buttons and CHS fields to and from DeviceState, and the file dialogs it opens. A file dialog
 * request is built in layers: image_dialog picks filters and a default extension by format,
 * compressed_too appends the gzip and zstd filters, and open_dialog or target_dialog set the open
 * or save flags. first_path then shows the dialog and keeps one path, or none. Number parsing
 * skips leading whitespace and stops at the first non-digit.
 */
#include "app/main_window_fields.h"

#include <cstdint>

#include "../../resources/resource_ids.h"
#include "disk/drive_list.h"

namespace retrodisk::app {
namespace {

const ui::FileFilter IMG_FILTER{"Img Files (*.img;*.raw)", "*.img;*.raw"};
const ui::FileFilter HDF_FILTER{"Hdf Files (*.hdf)", "*.hdf"};
const ui::FileFilter RAW_FILTER{"Raw Files (*.raw)", "*.raw"};
// Used only by ask_swap_target.
const ui::FileFilter SWAP_FILTER{"IMG Files (*.IMG;*.RAW)", "*.img;*.raw"};
const ui::FileFilter ALL_FILTER{"All Files (*.*)", "*.*"};
// Compressed images beside the plain ones, after them.
const ui::FileFilter IMG_GZ_FILTER{"Img Files, gzip (*.gz)", "*.gz"};
const ui::FileFilter IMG_ZST_FILTER{"Img Files, zstd (*.zst)", "*.zst"};
const ui::FileFilter HDF_GZ_FILTER{"Hdf Files, gzip (*.gz)", "*.gz"};
const ui::FileFilter HDF_ZST_FILTER{"Hdf Files, zstd (*.zst)", "*.zst"};

// The filter and default extension of an image file of `format`.
ui::FileDialogRequest image_dialog(ImageFormat format) {
    // Every format other than RAW, HDF256 included, gets the hdf filter and extension.
    ui::FileDialogRequest ask;
    if (format == RAW) {
        ask.filters = {IMG_FILTER, ALL_FILTER};
        ask.default_extension = "img";
    } else {
        ask.filters = {HDF_FILTER, ALL_FILTER};
        ask.default_extension = "hdf";
    }
    return ask;
}

// The request is taken and returned by value so the builders can be chained, as in
// open_dialog(compressed_too(...)).
ui::FileDialogRequest open_dialog(ui::FileDialogRequest ask) {
    ask.save = false;
    ask.file_must_exist = true;
    ask.hide_read_only = true;
    return ask;
}

// A new file that the operation fills: the folder must exist and an
// existing file is only replaced when the user says so.
ui::FileDialogRequest target_dialog(ui::FileDialogRequest ask) {
    ask.save = true;
    ask.path_must_exist = true;
    ask.confirm_overwrite = true;
    ask.hide_read_only = true;
    return ask;
}

// The dialog of an image that may be compressed: the compressed names
// after the plain ones.
ui::FileDialogRequest compressed_too(ImageFormat format, ui::FileDialogRequest ask) {
    // Appended at the end, so the plain filter stays first in the list.
    if (format == RAW)
        ask.filters.insert(ask.filters.end(), {IMG_GZ_FILTER, IMG_ZST_FILTER});
    else
        ask.filters.insert(ask.filters.end(), {HDF_GZ_FILTER, HDF_ZST_FILTER});
    return ask;
}

// A cancelled dialog gives an empty path; when several paths come back, only the first is kept.
std::string first_path(ui::DialogUi& ui, const ui::FileDialogRequest& ask) {
    const auto paths = ui.file_dialog(ask);
    return paths.empty() ? std::string() : paths.front();
}

}  // namespace

// Examples: " 42x" gives 42, while "" and "-5" both give 0 because parsing stops at the first
// non-digit.
std::uint32_t parse_field_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    return value;
}

std::uint32_t field_number(ui::DialogUi& ui, int id) { return parse_field_number(ui.text(id)); }

std::uint64_t parse_field_count(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    std::uint64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        // The check is done before multiplying, so the value saturates instead of wrapping:
        // "18446744073709551616" gives UINT64_MAX, while "18446744073709551615" is still read
        // exactly.
        if (value > (UINT64_MAX - digit) / 10u) return UINT64_MAX;
        value = value * 10u + digit;
    }
    return value;
}

std::uint64_t field_count(ui::DialogUi& ui, int id) { return parse_field_count(ui.text(id)); }

// An image file never counts; only a drive whose listed sector count looks like a PC disk does.
bool probably_pc_drive(const DeviceState& state) {
    return state.is_drive() && probably_pc_disk(state.listed_sectors);
}

void show_number(ui::DialogUi& ui, int id, std::int64_t value) { ui.set_text(id, std::to_string(value)); }

// When no button is checked the format is left as it was; if several were checked, the later test
// wins.
void read_image_format(ui::DialogUi& ui, DeviceState& state) {
    if (ui.checked(IDC_RAW)) state.image_format = RAW;
    if (ui.checked(IDC_HDF)) state.image_format = HDF;
    if (ui.checked(IDC_HDF256)) state.image_format = HDF256;
}

// For each of the three formats, exactly one button ends up checked.
void select_image_format(ui::DialogUi& ui, ImageFormat format) {
    ui.set_checked(IDC_RAW, format == RAW);
    ui.set_checked(IDC_HDF, format == HDF);
    ui.set_checked(IDC_HDF256, format == HDF256);
}

void geometry_from_fields(ui::DialogUi& ui, DeviceState& state) {
    state.sectors_per_track = static_cast<std::int32_t>(field_number(ui, IDC_SECTORS_PER_TRACK));
    state.heads = static_cast<std::int32_t>(field_number(ui, IDC_HEADS));
    state.cylinders = static_cast<std::int32_t>(field_number(ui, IDC_CYLINDERS));
}

void show_geometry(ui::DialogUi& ui, const DeviceState& state) {
    show_number(ui, IDC_SECTORS_PER_TRACK, state.sectors_per_track);
    show_number(ui, IDC_HEADS, state.heads);
    show_number(ui, IDC_CYLINDERS, state.cylinders);
}

Geometry state_geometry(const DeviceState& state) {
    return Geometry{state.cylinders, state.heads, state.sectors_per_track};
}

void show_text_or_empty(ui::DialogUi& ui, int id, const std::string& text) {
    ui.set_text(id, text.empty() ? std::string(" ") : text);
}

// The read target may be saved compressed; the folder must exist and replacing a file needs
// confirmation.
std::string ask_read_target(ui::DialogUi& ui, ImageFormat format) {
    auto ask = compressed_too(format, image_dialog(format));
    ask.save = true;
    ask.path_must_exist = true;
    ask.confirm_overwrite = true;
    return first_path(ui, ask);
}

// A write source may be compressed, but ask_image_to_open offers only the plain names.
std::string ask_write_source(ui::DialogUi& ui, ImageFormat format) {
    return first_path(ui, open_dialog(compressed_too(format, image_dialog(format))));
}

std::string ask_image_to_open(ui::DialogUi& ui, ImageFormat format) {
    return first_path(ui, open_dialog(image_dialog(format)));
}

std::string ask_new_image(ui::DialogUi& ui, ImageFormat format) {
    ui::FileDialogRequest ask = image_dialog(format);
    // A new RAW image defaults to .raw instead of .img; this request does not demand that the
    // folder exists.
    if (format == RAW) {
        ask.filters = {RAW_FILTER, ALL_FILTER};
        ask.default_extension = "raw";
    }
    ask.save = true;
    ask.hide_read_only = true;
    ask.confirm_overwrite = true;
    return first_path(ui, ask);
}

std::string ask_swap_target(ui::DialogUi& ui) {
    ui::FileDialogRequest ask;
    ask.filters = {SWAP_FILTER, ALL_FILTER};
    ask.default_extension = "img";
    return first_path(ui, target_dialog(ask));
}

std::string ask_conversion_target(ui::DialogUi& ui, ImageFormat device_format) {
    // The target has the other format: HDF for a RAW Device, RAW otherwise.
    const ImageFormat target = device_format == RAW ? HDF : RAW;
    return first_path(ui, target_dialog(compressed_too(target, image_dialog(target))));
}

void tell(ui::DialogUi& ui, const std::string& text, const std::string& caption, MessageIcon icon) {
    ui.message_box(ui::MessageBoxRequest{text, caption, icon, ui::Buttons::Ok, 0});
}

}  // namespace retrodisk::app
