// The main window's fields and pictures as the operations use them: numbers
// read from edit fields, the format radio buttons, the CHS fields, the
// pressed look of a picture button, the file dialogs and message boxes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "disk/device_state.h"
#include "disk/imaging.h"
#include "disk/recognition.h"
#include "ui/dialog_ui.h"

namespace retrodisk::app {

// A field read as a plain text-to-integer conversion reads it: leading
// blanks skipped, then the leading digits (0 if none), kept to 32 bits.
std::uint32_t parse_field_number(std::string_view text);
std::uint32_t field_number(ui::DialogUi& ui, int id);
// The span fields ("Sectors from start", "Sector count") in 64 bits: the
// leading digits, kept at 2^64 - 1 when there are more.
std::uint64_t parse_field_count(std::string_view text);
std::uint64_t field_count(ui::DialogUi& ui, int id);
// Whether drive `drive` is big enough to be taken for a PC disk.
bool probably_pc_drive(const DeviceState& state);
void show_number(ui::DialogUi& ui, int id, std::int64_t value);

// image_format := the radio buttons: RAW, then HDF, then HDF 256, the last
// checked one wins; with none checked it stays.
void read_image_format(ui::DialogUi& ui, DeviceState& state);
// Checks the radio button of `format` and unchecks the other two.
void select_image_format(ui::DialogUi& ui, ImageFormat format);

// sectors_per_track, heads and cylinders from 1014, 103 and 104.
void geometry_from_fields(ui::DialogUi& ui, DeviceState& state);
// Shows sectors_per_track, heads and cylinders in 1014, 103 and 104.
void show_geometry(ui::DialogUi& ui, const DeviceState& state);
Geometry state_geometry(const DeviceState& state);

// A text control that is to look empty gets a single space.
void show_text_or_empty(ui::DialogUi& ui, int id, const std::string& text);

// The pressed picture of a picture button while an operation runs; the
// normal one comes back on every way out.
class PressedPicture {
public:
    PressedPicture(ui::DialogUi& ui, int id, int pressed, int normal) : ui_(ui), id_(id), normal_(normal) {
        ui_.set_picture(id_, pressed);
    }
    ~PressedPicture() { ui_.set_picture(id_, normal_); }
    PressedPicture(const PressedPicture&) = delete;
    PressedPicture& operator=(const PressedPicture&) = delete;

private:
    ui::DialogUi& ui_;
    int id_;
    int normal_;
};

// The arrow cursor once an operation has ended, whichever way.
class ArrowAtEnd {
public:
    explicit ArrowAtEnd(ui::DialogUi& ui) : ui_(ui) {}
    ~ArrowAtEnd() { ui_.set_cursor(ui::Cursor::Arrow); }
    ArrowAtEnd(const ArrowAtEnd&) = delete;
    ArrowAtEnd& operator=(const ArrowAtEnd&) = delete;

private:
    ui::DialogUi& ui_;
};

// File dialogs. Each returns the chosen path, or "" when cancelled.
// Filters: RAW "Img Files (*.img;*.raw)", HDF and HDF 256 "Hdf Files (*.hdf)",
// each followed by "All Files (*.*)". The read target, the write source and
// the conversion target then offer the compressed names: "Img Files, gzip
// (*.gz)" and "Img Files, zstd (*.zst)" (for HDF "Hdf Files, ...").
std::string ask_read_target(ui::DialogUi& ui, ImageFormat format);
std::string ask_write_source(ui::DialogUi& ui, ImageFormat format);
std::string ask_image_to_open(ui::DialogUi& ui, ImageFormat format);
std::string ask_new_image(ui::DialogUi& ui, ImageFormat format);
std::string ask_swap_target(ui::DialogUi& ui);
std::string ask_conversion_target(ui::DialogUi& ui, ImageFormat device_format);

// Message boxes with one OK button, owned by the window.
void tell(ui::DialogUi& ui, const std::string& text, const std::string& caption, MessageIcon icon);
// (OK / Cancel questions: ui::confirm.)

}  // namespace retrodisk::app
