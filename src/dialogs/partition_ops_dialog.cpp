/*
 * Carries out the browser's four partition buttons on the session reached through
 * GemdosBrowserView. "Seek P" searches the open Device's raw sectors, adds each hit as a line to
 * the file list and keeps the rows in found_; "Write PT" builds a table from those rows, with the
 * file chosen in its save dialog passed along as the backup. "PT from file" writes a saved sector
 * 0 back to the Device and recognises its kind again, and the partition copy writes the selected
 * partition's span into an image file. After either table change relist_atari scans sector 0
 * again, so list 304 follows the Device with no partition chosen. Each operation returns at once
 * when no Device is open.
 */
#include "dialogs/partition_ops_dialog.h"

#include <string>

#include "atari/atari_texts.h"
#include "atari/partition_image.h"
#include "atari/write_texts.h"
#include "gemdos_browser_ids.h"
#include "platform/file_device.h"
#include "platform/file_names.h"

namespace retrodisk {
namespace {

constexpr int FILE_LIST = IDC_GD_FILES;
constexpr int WHERE = IDC_GD_WHERE;
constexpr int SPACE = IDC_GD_SPACE;

// A chosen file's name without its folder, for the result lines.
std::string name_of(const std::string& path) { return utf8_of(path_of(path).filename()); }

// The search as the dialog shows it: colons in 310, lines in 302, the
// right-click abort.
class DialogSeek final : public SeekObserver {
public:
    explicit DialogSeek(ui::DialogUi& ui) : ui_(ui) {}
    // Each step adds one colon to 310: after the first step it shows "::", then ":::", so the line
    // grows while the search goes on.
    void step() override {
        colons_ += ':';
        ui_.set_text(WHERE, colons_);
    }
    // The search polls this between steps; a right click ends it, and seek_line then reports the
    // search as stopped.
    bool stop_requested() override { return ui_.poll_right_click(); }
    void found(const FoundPartition&, const std::string& line) override {
        // Each found partition appears in 302 at once, repainted so it shows while the search is
        // still running.
        ui_.list_add(FILE_LIST, line);
        ui_.repaint();
    }

private:
    ui::DialogUi& ui_;
    // This starts at ":" to match the text seek puts in 310 before the run.
    std::string colons_ = ":";
};

}  // namespace

// save is true for the backup of "Write PT" and for the partition copy, and false for "PT from
// file"; .img is the default extension.
ui::FileDialogRequest table_file_dialog(bool save) {
    ui::FileDialogRequest ask;
    ask.save = save;
    ask.filters = {{"Img Files (*.img;*.raw)", "*.img;*.raw"}, {"All Files (*.*)", "*.*"}};
    ask.default_extension = "img";
    return ask;
}

// The scan uses sector 0 as the session holds it, with the session's swap flag. With no Device the
// list is only emptied. Setting selected_partition to -1 makes partition_to_image do nothing until
// a new choice.
void relist_atari(ui::DialogUi& ui, GemdosBrowserView& view) {
    GemdosSession& session = view.session();
    session.partitions.clear();
    if (session.device)
        atari_scan(*session.device, session.sector0, session.state.gemdos_swapped, session.partitions);
    session.selected_partition = -1;
    view.show_partitions(ui);
}

void PartitionOps::seek(ui::DialogUi& ui, GemdosBrowserView& view) {
    GemdosSession& session = view.session();
    if (!session.device) return;
    // The file list is marked as taken before it is reset, so "Open Dir" and "Extract" leave the
    // seek lines alone.
    view.file_list_taken(ui);
    ui.list_reset(FILE_LIST);
    found_.clear();
    ui.set_text(WHERE, ":");
    // The file list holds no folder of the open volume now: no used/free line.
    ui.set_text(SPACE, atari_texts::BLANK);
    ui.set_cursor(ui::Cursor::Wait);
    DialogSeek observer(ui);
    // The search reads the Device directly, over the sector count held in the device state.
    RawSectors raw(*session.device, false);
    const SeekResult result = seek_partitions(raw.sectors(), session.state.sector_count, observer);
    // The rows are kept even after a stop or a failure, so a partial search can still be written
    // by "Write PT".
    found_ = result.rows;
    ui.set_text(WHERE, atari_texts::seek_line(found_.size(), result.stopped));
    ui.set_cursor(ui::Cursor::Arrow);
    // At most one box appears, and a failure wins over the full-table notice.
    if (result.failure) show_error(ui, *result.failure);
    else if (result.table_full) show_error(ui, atari_texts::seek_table_full());
}

void PartitionOps::write_table(ui::DialogUi& ui, GemdosBrowserView& view) {
    GemdosSession& session = view.session();
    if (!session.device) return;
    // This check comes before any dialog, so a refused table asks for no file.
    if (auto writable = check_table_writable(session.sector0, session.state.device_path); !writable) {
        show_error(ui, writable.error());
        return;
    }
    const auto chosen = ui.file_dialog(table_file_dialog(true));
    if (chosen.empty()) return;
    auto backup = open_device(chosen.front(), OpenMode::Create);
    if (!backup) {
        show_error(ui, atari_texts::file_open_failed());
        return;
    }
    // The file is closed right after the write, before any message box.
    auto written = write_partition_table(*session.device, session.sector0, found_, **backup);
    backup->reset();
    if (!written) {
        show_error(ui, written.error());
        return;
    }
    // A write that filled no entry still warns, and then updates the content kind and the list
    // like any other write.
    if (written->filled == 0) show_error(ui, atari_texts::no_partition_found());
    session.state.content_kind = CONTENT_GEMDOS;
    relist_atari(ui, view);
    // The result line appears only when at least one entry was written.
    if (written->filled > 0) ui.set_text(WHERE, atari_texts::table_written_line(written->filled));
}

void PartitionOps::table_from_file(ui::DialogUi& ui, GemdosBrowserView& view) {
    GemdosSession& session = view.session();
    if (!session.device) return;
    const auto chosen = ui.file_dialog(table_file_dialog(false));
    if (chosen.empty()) return;
    auto file = open_device(chosen.front(), OpenMode::Read);
    if (!file) {
        show_error(ui, atari_texts::file_open_failed());
        return;
    }
    auto sector = read_table_file(**file, chosen.front());
    file->reset();
    if (!sector) {
        show_error(ui, sector.error());
        return;
    }
    // The Device is written first; session.sector0 changes only after that succeeds, so a failed
    // restore leaves the session as it was.
    if (auto put = restore_partition_table(*session.device, *sector); !put) {
        show_error(ui, put.error());
        return;
    }
    session.sector0 = *sector;
    // The kind and swap flag are taken from the restored sector before relist_atari, whose scan
    // reads gemdos_swapped.
    const TableKind kind = recognise_table_sector(session.sector0);
    session.state.content_kind = kind.content_kind;
    session.state.gemdos_swapped = kind.gemdos_swapped;
    relist_atari(ui, view);
    // A table that lists nothing keeps the hint that says so.
    if (!session.partitions.empty()) ui.set_text(WHERE, atari_texts::table_restored_line(name_of(chosen.front())));
}

void PartitionOps::partition_to_image(ui::DialogUi& ui, GemdosBrowserView& view) {
    GemdosSession& session = view.session();
    // A selection of -1, as left by relist_atari, or an index past the list makes the click do
    // nothing.
    if (!session.device || session.selected_partition < 0 ||
        static_cast<std::size_t>(session.selected_partition) >= session.partitions.size())
        return;
    const ListedPartition& row = session.partitions[static_cast<std::size_t>(session.selected_partition)];
    const std::uint64_t start = row.part_start;
    const std::uint32_t size = row.part_size;
    // The span goes back to the main window before the file dialog, so it holds even if the dialog
    // is cancelled.
    view.handback().choose_span(start, size);
    const auto chosen = ui.file_dialog(table_file_dialog(true));
    if (chosen.empty()) return;
    auto target = open_device(chosen.front(), OpenMode::Create);
    if (!target) {
        show_error(ui, atari_texts::file_open_failed());
        return;
    }
    ui.set_cursor(ui::Cursor::Wait);
    const PartitionImageOutcome out =
        copy_partition_to_image(*session.device, start, size, session.state.swap_bytes_on_copy, **target, quiet_observer());
    target->reset();
    // The line gives copied against size, for example 1000 of 2048 sectors when the copy failed
    // part way; the failure box follows.
    ui.set_text(WHERE, atari_texts::partition_copied_line(out.copied, size, name_of(chosen.front())));
    ui.set_cursor(ui::Cursor::Arrow);
    if (out.failure) show_error(ui, *out.failure);
}

}  // namespace retrodisk
