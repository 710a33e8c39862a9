/*
 * Runs the browser's four partition commands on the Device and sector-0 copy handed over in
 * PartitionOpsContext, and shows each failure as a message box. seek fills found_ and the file
 * list. write_table writes found_ through the chosen file, and table_from_file puts a saved sector
 * back; both then set the disk's kind and call relist_atari. partition_to_image copies the
 * selected row into a new image file.
 */
#include "atari/partition_ops_dialog.h"

#include <string>

#include "atari/partition_image.h"
#include "atari/write_texts.h"
#include "platform/file_device.h"

namespace retrodisk {
namespace {

constexpr int FILE_LIST = 302;
constexpr int WHERE = 310;
constexpr int SEEK_P = 319;
constexpr int WRITE_PT = 320;
constexpr int PT_FROM_FILE = 321;
constexpr int PARTITIONS_LABEL = 317;

// The box takes the Error's own text, caption and icon.
void show(ui::DialogUi& ui, const Error& error) {
    ui::MessageBoxRequest box;
    box.text = error.text;
    box.caption = error.caption;
    box.icon = error.icon;
    ui.message_box(box);
}

// The search as the dialog shows it: colons in 310, lines in 302, the
// right-click abort.
class DialogSeek final : public SeekObserver {
public:
    explicit DialogSeek(ui::DialogUi& ui) : ui_(ui) {}
    void step() override {
        // Each step adds one colon after the ":" that seek puts in 310 before the search starts.
        colons_ += ':';
        ui_.set_text(WHERE, colons_);
    }
    bool stop_requested() override { return ui_.poll_right_click(); }
    // Each found partition is listed and repainted at once, so rows appear while the search runs.
    void found(const FoundPartition&, const std::string& line) override {
        ui_.list_add(FILE_LIST, line);
        ui_.repaint();
    }

private:
    ui::DialogUi& ui_;
    std::string colons_ = ":";
};

}  // namespace

ui::FileDialogRequest table_file_dialog(bool save) {
    ui::FileDialogRequest ask;
    ask.save = save;
    ask.filters = {{"Img Files (*.img;*.raw)", "*.img;*.raw"}, {"All Files (*.*)", "*.*"}};
    ask.default_extension = "img";
    return ask;
}

bool PartitionOps::on_command(ui::DialogUi& ui, PartitionOpsContext& ctx, int id) {
    switch (id) {
    case SEEK_P: seek(ui, ctx); return true;
    case WRITE_PT: write_table(ui, ctx); return true;
    case PT_FROM_FILE: table_from_file(ui, ctx); return true;
    case PARTITIONS_LABEL: partition_to_image(ui, ctx); return true;
    default: return false;
    }
}

void PartitionOps::seek(ui::DialogUi& ui, PartitionOpsContext& ctx) {
    ui.list_reset(FILE_LIST);
    found_.clear();
    // The list counts as search results from here on, even when the search fails or is stopped.
    showing_results_ = true;
    ui.set_text(WHERE, ":");
    ui.set_cursor(ui::Cursor::Wait);
    DialogSeek observer(ui);
    RawSectors raw(ctx.device, false);
    const SeekResult result = seek_partitions(raw.sectors(), ctx.state.sector_count, observer);
    // The rows are kept even after a failure, so write_table works with what was found before it.
    found_ = result.rows;
    ui.set_cursor(ui::Cursor::Arrow);
    // A read failure is shown in preference to a full table.
    if (result.failure) show(ui, *result.failure);
    else if (result.table_full) show(ui, atari_texts::seek_table_full());
}

void PartitionOps::write_table(ui::DialogUi& ui, PartitionOpsContext& ctx) {
    const auto chosen = ui.file_dialog(table_file_dialog(true));
    if (chosen.empty()) return;
    auto backup = open_device(chosen.front(), OpenMode::Create);
    if (!backup) {
        show(ui, atari_texts::file_open_failed());
        return;
    }
    auto written = write_partition_table(ctx.device, ctx.sector0, found_, **backup);
    // The file is closed before any message box is shown.
    backup->reset();
    if (!written) {
        show(ui, written.error());
        return;
    }
    // An empty table only shows a message. The disk is still marked GemDos and listed again.
    if (written->filled == 0) show(ui, atari_texts::no_partition_found());
    ctx.state.content_kind = CONTENT_GEMDOS;
    ctx.relist_atari();
}

void PartitionOps::table_from_file(ui::DialogUi& ui, PartitionOpsContext& ctx) {
    const auto chosen = ui.file_dialog(table_file_dialog(false));
    if (chosen.empty()) return;
    auto file = open_device(chosen.front(), OpenMode::Read);
    if (!file) {
        show(ui, atari_texts::file_open_failed());
        return;
    }
    auto sector = read_table_file(**file);
    file->reset();
    if (!sector) {
        show(ui, sector.error());
        return;
    }
    if (auto put = restore_partition_table(ctx.device, *sector); !put) {
        show(ui, put.error());
        return;
    }
    // The browser's copy of sector 0 changes only once the restore on the Device has succeeded.
    ctx.sector0 = *sector;
    // The kind and the swap flag both come from the restored sector, so listing again reads it as
    // that kind.
    const TableKind kind = recognise_table_sector(ctx.sector0);
    ctx.state.content_kind = kind.content_kind;
    ctx.state.gemdos_swapped = kind.gemdos_swapped;
    ctx.relist_atari();
}

void PartitionOps::partition_to_image(ui::DialogUi& ui, PartitionOpsContext& ctx) {
    if (!ctx.selected_row) return;
    const auto [start, size] = *ctx.selected_row;
    // This is called before the file dialog, so it runs even when the dialog is cancelled.
    hand_back_partition_span(ctx.state, start, size);
    const auto chosen = ui.file_dialog(table_file_dialog(true));
    if (chosen.empty()) return;
    auto target = open_device(chosen.front(), OpenMode::Create);
    if (!target) {
        show(ui, atari_texts::file_open_failed());
        return;
    }
    ui.set_cursor(ui::Cursor::Wait);
    const PartitionImageOutcome out =
        copy_partition_to_image(ctx.device, start, size, ctx.state.swap_lh, **target, quiet_observer());
    target->reset();
    ui.set_cursor(ui::Cursor::Arrow);
    // Only a failure is reported; a finished copy shows nothing.
    if (out.failure) show(ui, *out.failure);
}

}  // namespace retrodisk
