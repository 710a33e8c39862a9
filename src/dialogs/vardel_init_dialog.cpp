// Dialog 201, "Disk initialization - creating Vardels": a proposal of 36
// Vardel sizes from the table of shares, changed a cylinder or a CAT
// sector at a time, written by "Perform Init".
#include <memory>
#include <optional>

#include "../../resources/resource_ids.h"
#include "dialogs/vardel_init_dialog.h"
#include "disk/device_door.h"
#include "disk/drive_list.h"
#include "disk/sector_access.h"
#include "vardel/vardel_device.h"
#include "vardel/vardel_layout.h"
#include "ui/ui_write_guard.h"
#include "vardel/vardel_texts.h"

namespace retrodisk {
namespace {

namespace texts = vardel_texts;

// On the close box or Escape, on_command does the same as the Exit button.
constexpr int COMMAND_CANCEL = 2;  // Escape or the close box
// Every way out ends the dialog with this one code, whether or not a layout was written. A write
// that succeeded is reported through the handback instead.
constexpr int END_CODE = 1;

// A number as a plain text-to-integer conversion reads it, modulo 256:
// leading digits, 0 if none.
std::uint64_t leading_number_mod_256(const std::string& text) {
    // The value is reduced modulo 256 after each digit, so it never overflows however many digits
    // are typed. Example: " 300x" skips the space, then runs 3, 30, 300 % 256 = 44, and returns
    // 44. "abc" returns 0.
    std::uint64_t value = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = (value * 10 + (text[i] - '0')) % 256;
    return value;
}

// Keeps the working layout and the chosen list row between commands. It also writes the geometry
// back into the main window's DeviceState when big sectors are ticked.
class VardelInit final : public ui::DialogController {
public:
    // The 512-byte layout built here lasts only until on_init, which rebuilds it with the sector
    // size of the current image format.
    VardelInit(DeviceState& state, DialogHandback& handback, DriveAccess& drives)
        : state_(state), handback_(handback), drives_(drives), layout_(512, state.heads, state.sectors_per_track, state.cylinders) {}

    // The Big box starts cleared and the data-at field starts at 1. The proposal is made only
    // after that, and the list is filled from it with no row selected.
    void on_init(ui::DialogUi& ui) override {
        // The form and geometry as the main window left them when it opened the dialog.
        layout_ = VardelLayout(state_.image_format == HDF256 ? 256 : 512, state_.heads, state_.sectors_per_track,
                               state_.cylinders);
        ui.set_checked(IDC_VI_BIG, false);
        show_sizes(ui);
        ui.set_text(IDC_VI_DATA_AT_EDIT, "1");
        layout_.propose();
        fill_list(ui);
    }

    // The four step buttons share change(), each passing the VardelLayout member that makes its
    // step.
    void on_command(ui::DialogUi& ui, int id, int notification) override {
        switch (id) {
            case COMMAND_CANCEL:
            case IDC_VI_EXIT: ui.end_dialog(END_CODE); break;
            case IDC_VI_LIST:
                // The list's other notifications are ignored.
                if (notification == ui::NOTIFY_SELCHANGE) select(ui);
                break;
            case IDC_VI_SMALLER: change(ui, &VardelLayout::shrink); break;
            case IDC_VI_BIGGER: change(ui, &VardelLayout::grow); break;
            case IDC_VI_FEWER_SLOTS: change(ui, &VardelLayout::fewer_slots); break;
            case IDC_VI_MORE_SLOTS: change(ui, &VardelLayout::more_slots); break;
            case IDC_VI_DATA_AT: data_at(ui); break;
            case IDC_VI_BIG: big_sectors(ui); break;
            case IDC_VI_PERFORM: perform(ui); break;
            default: break;
        }
    }

private:
    void show_sizes(ui::DialogUi& ui) {
        ui.set_text(IDC_VI_CAPACITY, std::to_string(layout_.kb(layout_.disk_sectors())) + " KB");
        ui.set_text(IDC_VI_PLACE, std::to_string(layout_.kb(layout_.place_sectors())) + " KB");
    }

    // Clears the result line and rebuilds every row. It drops the remembered selection, so the
    // step buttons do nothing until a row is picked again.
    void fill_list(ui::DialogUi& ui) {
        layout_changed(ui);
        ui.list_reset(IDC_VI_LIST);
        for (int k = 0; k < VARDEL_COUNT; ++k) ui.list_add(IDC_VI_LIST, layout_.line(k));
        selected_.reset();
        show_totals(ui);
    }

    void show_totals(ui::DialogUi& ui) {
        ui.set_text(IDC_VI_TOTAL, std::to_string(layout_.kb(layout_.total_sectors())));
        ui.set_text(IDC_VI_FREE, std::to_string(layout_.kb(layout_.free_sectors())));
    }

    // The layout shown is no longer the one written last: the result line goes.
    void layout_changed(ui::DialogUi& ui) { ui.set_text(IDC_VI_RESULT, ""); }

    void show_fields(ui::DialogUi& ui, int k) {
        ui.set_text(IDC_VI_DATA_KB, std::to_string(layout_.data_kb(k)));
        ui.set_text(IDC_VI_SHARE, std::to_string(layout_.share(k)));
        ui.set_text(IDC_VI_SLOTS, std::to_string(layout_.slot_count(k)));
    }

    void select(ui::DialogUi& ui) {
        // A caret outside 0..VARDEL_COUNT-1, such as -1 when no row has it, is ignored and keeps
        // the previous selection.
        const int k = ui.list_caret(IDC_VI_LIST);
        if (k < 0 || k >= VARDEL_COUNT) return;
        selected_ = k;
        show_fields(ui, k);
    }

    // The step's bool result is not used. The fields, the row and the totals are refreshed in any
    // case.
    void change(ui::DialogUi& ui, bool (VardelLayout::*step)(int)) {
        if (!selected_) return;
        const int k = *selected_;
        (layout_.*step)(k);
        layout_changed(ui);
        show_fields(ui, k);
        // Row k is replaced by deleting and reinserting it, then selected again, so the list's
        // selection matches selected_.
        ui.list_delete(IDC_VI_LIST, k);
        ui.list_insert(IDC_VI_LIST, k, layout_.line(k));
        ui.list_select(IDC_VI_LIST, k);
        show_totals(ui);
    }

    void data_at(ui::DialogUi& ui) {
        // A result of 0 covers empty or non-digit text and multiples of 256. For example, "256" is
        // passed to set_data_at as 0, and the field is then shown as "1".
        const std::uint64_t typed = leading_number_mod_256(ui.text(IDC_VI_DATA_AT_EDIT));
        layout_.set_data_at(typed);
        if (typed == 0) ui.set_text(IDC_VI_DATA_AT_EDIT, "1");
        show_sizes(ui);
        fill_list(ui);
    }

    void big_sectors(ui::DialogUi& ui) {
        // Geometry goes back to the shared state only when the box is ticked. Unticking leaves
        // state_ as it was.
        const bool ticked = ui.checked(IDC_VI_BIG);
        const std::int64_t disk = layout_.set_big_sectors(ticked);
        if (ticked) {
            state_.heads = layout_.heads();
            state_.sectors_per_track = layout_.sectors_per_track();
            state_.cylinders = layout_.cylinders();
            // The disk's sector count is clamped to 32 bits. For example, 5,000,000,000 sectors is
            // stored as 4,294,967,295.
            state_.sector_count = static_cast<std::uint32_t>(std::min<std::int64_t>(disk, UINT32_MAX));
        }
        show_sizes(ui);
        fill_list(ui);
    }

    // The order is check, write guard, confirmation, PC-disk warning, open, write. Declining any
    // step returns before the device is opened. An open failure ends the dialog; a write failure
    // leaves it open with the error shown.
    void perform(ui::DialogUi& ui) {
        // A layout that cannot be written is refused before anything is asked or touched.
        ui.set_text(IDC_VI_RESULT, "");
        if (auto ok = layout_.check(); !ok) return show_error(ui, ok.error());
        const std::optional<WritePermit> permit =
            ui::pass_write_guard_in_window(ui, state_, drives_, write_caption(state_));
        if (!permit) return;
        if (!confirm(ui, texts::ARE_YOU_SURE, texts::CAPTION_DATA_LOSS, MessageIcon::Question)) return;
        if (state_.is_drive() && probably_pc_disk(state_.listed_sectors) &&
            !confirm(ui, texts::PROBABLY_PC_DISK, texts::CAPTION_WARNING, MessageIcon::Warning))
            return;
        auto opened = open_for_writing(state_, drives_, *permit);
        if (!opened) {
            show_error(ui, texts::access_denied(opened.error().detail));
            ui.end_dialog(END_CODE);
            return;
        }
        ui.set_cursor(ui::Cursor::Wait);
        LogicalSectors logical(**opened, logical_layout(state_));
        auto written = write_vardel_layout(logical.sectors(), layout_);
        // The device is closed before the outcome is shown, whether or not the write succeeded.
        opened->reset();  // closes the Device
        ui.set_cursor(ui::Cursor::Arrow);
        if (!written) return show_error(ui, written.error());
        ui.set_text(IDC_VI_RESULT, texts::INIT_DONE);
        // The main window shows the new content once the dialog ends.
        handback_.vardel_written = true;
    }

    DeviceState& state_;
    DialogHandback& handback_;
    DriveAccess& drives_;
    // Rebuilt in on_init and changed by every button. The list rows and totals are read from it.
    VardelLayout layout_;
    // Empty until a row is picked, and emptied again each time the list is rebuilt.
    std::optional<int> selected_;
};

}  // namespace

// The controller keeps all three references, so the objects behind them must outlive it.
std::unique_ptr<ui::DialogController> make_vardel_init(DeviceState& state, DialogHandback& handback,
                                                       DriveAccess& drives) {
    return std::make_unique<VardelInit>(state, handback, drives);
}

}  // namespace retrodisk
