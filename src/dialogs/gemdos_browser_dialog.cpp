// Dialog 301: the partition list, the file list of the chosen partition's
// current folder, walking into and out of folders, and extraction.
#include "dialogs/gemdos_browser_dialog.h"

#include "../../resources/resource_ids.h"
#include "atari/atari_texts.h"
#include "atari/extract.h"
#include "atari/pc_names.h"
#include "disk/device_door.h"
#include "platform/file_device.h"
#include "platform/file_names.h"
#include "ui/ui_observer.h"
#include "ui/ui_write_guard.h"

namespace retrodisk {
namespace {

namespace t = atari_texts;

constexpr int COMMAND_CANCEL = 2;  // Esc and the close box
// The list-box notification for a double-clicked line; on the file list it opens the folder.
constexpr int NOTIFY_DOUBLE_CLICK = 2;
// How long a failed entry's error mark stays before the extraction goes on.
constexpr int ONE_SECOND = 1000;
// "Open Dir" and "Extract" take at most this many selected lines.
constexpr std::size_t MAX_SELECTED = 256;

class GemdosBrowser;

// Shows an extraction in the dialog as it goes; a right click stops it.
class DialogExtractListener final : public ExtractListener {
public:
    // Stop polls are answered by a UiObserver on the dialog.
    explicit DialogExtractListener(ui::DialogUi& ui) : ui_(ui), abort_(ui, IDC_GD_WHERE, false) {}
    void entry_started(const std::string& name) override {
        ui_.set_text(IDC_GD_NAME, name);
        ui_.set_text(IDC_GD_RESULT, t::BLANK);
    }
    // With message set, the error also gets a box. Either way the result field shows the error
    // mark, and the run pauses a second so it can be read.
    void entry_failed(const Error& error, bool message) override {
        if (message) {
            ui::MessageBoxRequest box{error.text, error.caption, MessageIcon::Error};
            box.owned = false;
            ui_.message_box(box);
        }
        ui_.set_text(IDC_GD_RESULT, t::ERROR_MARK);
        ui_.sleep_ms(ONE_SECOND);
    }
    void folder_shown(const std::string& text) override { ui_.set_text(IDC_GD_WHERE, text); }
    void folder_listing_cleared() override { ui_.list_reset(IDC_GD_FILES); }
    // Each new line is scrolled to the top and repainted at once, so the listing is seen growing
    // during a long walk.
    void folder_line(const std::string& line) override {
        const int at = ui_.list_add(IDC_GD_FILES, line);
        ui_.list_set_top(IDC_GD_FILES, at);
        ui_.repaint();
    }
    bool stop_requested() override { return abort_.stop_requested(); }

private:
    ui::DialogUi& ui_;
    ui::UiObserver abort_;
};

// Runs dialog 301 and is also the view the writing actions call back into, through session(),
// handback() and the listing methods; disk state lives in session_.
class GemdosBrowser final : public ui::DialogController, public GemdosBrowserView {
public:
    GemdosBrowser(DeviceState& state, DialogHandback& handback, DriveAccess& drives,
                  std::unique_ptr<GemdosWriteActions> write_actions)
        : handback_(handback), drives_(drives), session_(state), write_(std::move(write_actions)) {}

    void on_init(ui::DialogUi& ui) override;
    void on_command(ui::DialogUi& ui, int id, int notification) override;

    // GemdosBrowserView
    GemdosSession& session() override { return session_; }
    DialogHandback& handback() override { return handback_; }
    void list_directory(ui::DialogUi& ui) override;
    void show_free_space(ui::DialogUi& ui) override;
    void show_partitions(ui::DialogUi& ui) override;
    // Once the list is taken, list_map_ is emptied and list_taken_ is set, so open_dir and extract
    // do nothing until list_directory fills both again.
    void file_list_taken(ui::DialogUi& /*ui*/) override {
        list_map_.clear();
        list_taken_ = true;
    }

private:
    // The write guard before a writing action headed `caption`.
    bool write_allowed(ui::DialogUi& ui, const char* caption);
    void choose_partition_line(ui::DialogUi& ui);
    void open_dir(ui::DialogUi& ui);
    void dir_up(ui::DialogUi& ui);
    void select_all(ui::DialogUi& ui);
    void dest_dir(ui::DialogUi& ui);
    void extract(ui::DialogUi& ui);
    std::vector<int> selected_lines(ui::DialogUi& ui);
    void close(ui::DialogUi& ui);

    DialogHandback& handback_;
    DriveAccess& drives_;
    GemdosSession session_;
    std::unique_ptr<GemdosWriteActions> write_;
    // For each line of the file list, its entry's position in the directory.
    std::vector<std::size_t> list_map_;
    bool list_taken_ = false;
    // Statics 310 and 313 hold the no-table hint.
    bool table_hint_shown_ = false;
};

// Only a guard result that holds a value lets the action go on; otherwise the action is skipped.
bool GemdosBrowser::write_allowed(ui::DialogUi& ui, const char* caption) {
    return ui::pass_write_guard_in_window(ui, session_.state, drives_, caption).has_value();
}

// The four status fields start blank. A Device that fails to open ends the dialog right after an
// error box.
void GemdosBrowser::on_init(ui::DialogUi& ui) {
    for (int id : {IDC_GD_WHERE, IDC_GD_NAME, IDC_GD_RESULT, IDC_GD_SPACE}) ui.set_text(id, t::BLANK);
    // Opened for writing too where it may be (the writing actions pass the
    // write guard first); a Device that may only be read is still browsed.
    auto device = open_for_browsing(session_.state, drives_, true);
    if (!device) {
        // A drive refused is a matter of rights; an image file says which
        // file and why in the caption.
        const Error& why = device.error();
        // For an image file, the detail the system gave is preferred over the plain text when
        // present.
        const Error denied = session_.state.is_image_file()
                                 ? t::image_open_failed(why.detail.empty() ? why.text : why.detail)
                                 : t::access_denied(why.detail);
        ui::show_error(ui, denied);
        ui.end_dialog(1);
        return;
    }
    // The open Device moves into the session before the partitions are listed.
    start_session(session_, std::move(*device));
    show_partitions(ui);
}

void GemdosBrowser::show_partitions(ui::DialogUi& ui) {
    ui.list_reset(IDC_GD_PARTITIONS);
    for (const ListedPartition& p : session_.partitions) ui.list_add(IDC_GD_PARTITIONS, p.line);
    // The rebuilt list has no selection, so the session forgets its chosen row too.
    session_.selected_partition = -1;
    // A disk with nothing listed says why the lists are empty and what may help;
    // the hint goes once a table lists partitions again.
    if (session_.partitions.empty()) {
        ui.set_text(IDC_GD_WHERE, t::NO_PARTITION_TABLE);
        ui.set_text(IDC_GD_SPACE, t::SEEK_P_HINT);
        table_hint_shown_ = true;
    } else if (table_hint_shown_) {
        ui.set_text(IDC_GD_WHERE, t::BLANK);
        ui.set_text(IDC_GD_SPACE, t::BLANK);
        table_hint_shown_ = false;
    }
}

// Adding files, a new folder and both table writes pass the write guard first; seeking partitions
// and partition-to-image go to the write actions without it.
void GemdosBrowser::on_command(ui::DialogUi& ui, int id, int notification) {
    switch (id) {
    case IDC_GD_FILES:
        if (notification == NOTIFY_DOUBLE_CLICK) open_dir(ui);
        break;
    case IDC_GD_PARTITIONS:
        if (notification == ui::NOTIFY_SELCHANGE) choose_partition_line(ui);
        break;
    case IDC_GD_CLOSE:
    case COMMAND_CANCEL: close(ui); break;
    case IDC_GD_EXTRACT: extract(ui); break;
    case IDC_GD_DEST_DIR: dest_dir(ui); break;
    case IDC_GD_DIR_UP: dir_up(ui); break;
    case IDC_GD_OPEN_DIR: open_dir(ui); break;
    case IDC_GD_SELECT_ALL: select_all(ui); break;
    case IDC_GD_ADD_FILES:
        if (write_allowed(ui, t::CAPTION_ADD_FILES)) write_->add_files(ui, *this);
        break;
    case IDC_GD_NEW_FOLDER:
        if (write_allowed(ui, t::CAPTION_NEW_FOLDER)) write_->new_folder(ui, *this);
        break;
    case IDC_GD_SEEK: write_->seek_partitions(ui, *this); break;
    case IDC_GD_WRITE_PT:
        if (write_allowed(ui, t::CAPTION_WRITE_PT)) write_->write_table(ui, *this);
        break;
    case IDC_GD_PT_FROM_FILE:
        if (write_allowed(ui, t::CAPTION_PT_FROM_FILE)) write_->table_from_file(ui, *this);
        break;
    case IDC_GD_PARTITIONS_LABEL: write_->partition_to_image(ui, *this); break;
    default: break;
    }
}

void GemdosBrowser::list_directory(ui::DialogUi& ui) {
    ui.list_reset(IDC_GD_FILES);
    list_map_.clear();
    list_taken_ = false;
    // Without a volume, the cleared list stays empty.
    if (!session_.volume) return;
    for (std::size_t q : session_.directory.listed_positions()) {
        ui.list_add(IDC_GD_FILES, entry_line(session_.directory.entry(q), session_.code_page()));
        list_map_.push_back(q);
    }
}

void GemdosBrowser::show_free_space(ui::DialogUi& ui) {
    if (!session_.volume) return;
    // Free space is counted afresh each time before the line is shown.
    session_.volume->count_free_space();
    ui.set_text(IDC_GD_SPACE, session_.volume->free_space_line());
}

void GemdosBrowser::choose_partition_line(ui::DialogUi& ui) {
    const int row = ui.list_caret(IDC_GD_PARTITIONS);
    // A caret outside the list, such as -1 with nothing selected, is ignored.
    if (row < 0 || static_cast<std::size_t>(row) >= session_.partitions.size()) return;
    ui.set_cursor(ui::Cursor::Wait);
    auto chosen = choose_partition(session_, row);
    // Recorded even when the choice fails.
    session_.selected_partition = row;
    // On failure, the file list is rebuilt from the session, the path and space lines are blanked
    // and the cursor is restored before the error box.
    if (!chosen) {
        list_directory(ui);
        ui.set_text(IDC_GD_WHERE, t::BLANK);
        ui.set_text(IDC_GD_SPACE, t::BLANK);
        ui.set_cursor(ui::Cursor::Arrow);
        ui::show_error(ui, chosen.error());
        return;
    }
    ui.set_text(IDC_GD_WHERE, folder_path_text(session_.name_stack, session_.code_page()));
    list_directory(ui);
    show_free_space(ui);
    ui.set_cursor(ui::Cursor::Arrow);
}

std::vector<int> GemdosBrowser::selected_lines(ui::DialogUi& ui) {
    std::vector<int> lines = ui.list_selected(IDC_GD_FILES);
    // Truncation comes before filtering, so only the first 256 selected lines are checked; lines
    // past list_map_, as after the list was taken, are dropped.
    if (lines.size() > MAX_SELECTED) lines.resize(MAX_SELECTED);
    std::erase_if(lines, [this](int line) { return line < 0 || static_cast<std::size_t>(line) >= list_map_.size(); });
    return lines;
}

void GemdosBrowser::open_dir(ui::DialogUi& ui) {
    if (list_taken_ || !session_.volume) return;
    const std::vector<int> lines = selected_lines(ui);
    if (lines.empty()) return;
    // Only the first selected line counts, and only a folder entry opens.
    const std::size_t q = list_map_[static_cast<std::size_t>(lines.front())];
    if (!session_.directory.entry(q).is_directory()) return;
    ui.set_cursor(ui::Cursor::Wait);
    auto opened = open_folder(session_, q);
    // The display changes only when opening succeeded and reported true; otherwise the path and
    // list stay as they were.
    if (opened && *opened) {
        ui.set_text(IDC_GD_WHERE, folder_path_text(session_.name_stack, session_.code_page()));
        list_directory(ui);
    }
    ui.set_cursor(ui::Cursor::Arrow);
}

void GemdosBrowser::dir_up(ui::DialogUi& ui) {
    // At the root there is nothing above, so nothing happens.
    if (!session_.volume || session_.directory.is_root()) return;
    ui.set_cursor(ui::Cursor::Wait);
    auto up = folder_up(session_);
    if (up && *up) {
        ui.set_text(IDC_GD_WHERE, folder_path_text(session_.name_stack, session_.code_page()));
        list_directory(ui);
        // Free space is shown again only on reaching the root.
        if (session_.directory.is_root()) show_free_space(ui);
    }
    ui.set_cursor(ui::Cursor::Arrow);
}

void GemdosBrowser::select_all(ui::DialogUi& ui) {
    const int n = ui.list_count(IDC_GD_FILES);
    if (n > 0) ui.list_select_range(IDC_GD_FILES, 0, n - 1, true);
}

void GemdosBrowser::dest_dir(ui::DialogUi& ui) {
    ui::FileDialogRequest ask;
    ask.hide_read_only = true;
    ask.initial_folder = session_.dest_path;
    // Only the folder of the chosen name is kept, so the name offered here is discarded.
    ask.initial_name = "d";
    const auto chosen = ui.file_dialog(ask);
    if (chosen.empty()) return;
    // The folder the name was chosen in, with its separator at the end.
    const std::string& path = chosen.front();
    const std::size_t cut = path.find_last_of("/\\");
    session_.dest_path = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

void GemdosBrowser::extract(ui::DialogUi& ui) {
    if (list_taken_ || !session_.volume) return;
    const std::vector<int> lines = selected_lines(ui);
    if (lines.empty()) return;
    ui.set_cursor(ui::Cursor::Wait);
    std::vector<std::size_t> positions;
    bool folders = false;
    // Each selected line becomes the directory position that extract_entries works on. folders
    // notes whether any of them is a folder, since the walk then changes the shown folder.
    for (int line : lines) {
        const std::size_t q = list_map_[static_cast<std::size_t>(line)];
        positions.push_back(q);
        folders = folders || session_.directory.entry(q).is_directory();
    }
    ExtractOptions options;
    // Entry times are kept unless the current-time box is checked.
    options.entry_times = !ui.checked(IDC_GD_CURRENT_TIME);
    options.replace_existing = ui::ask_before_replacing(ui);
    DialogExtractListener listener(ui);
    const std::filesystem::path destination = path_of(session_.dest_path.empty() ? "." : session_.dest_path);
    const ExtractSummary summary = extract_entries(*session_.volume, session_.directory, session_.name_stack,
                                                   positions, destination, options, listener);
    // The walk showed the folders it went through: show the starting one again.
    if (folders) {
        ui.set_text(IDC_GD_WHERE, folder_path_text(session_.name_stack, session_.code_page()));
        list_directory(ui);
    }
    // 310 ends the run with how far it came.
    ui.set_text(IDC_GD_WHERE, t::extracted_line(summary.files, summary.skipped, summary.stopped));
    ui.set_cursor(ui::Cursor::Arrow);
}

void GemdosBrowser::close(ui::DialogUi& ui) {
    // The volume is released before the device, then the dialog ends.
    session_.volume.reset();
    session_.device.reset();
    ui.end_dialog(1);
}

}  // namespace

// The write actions are passed in, so a different set can be given to the dialog.
std::unique_ptr<ui::DialogController> make_gemdos_browser(DeviceState& state, DialogHandback& handback,
                                                          DriveAccess& drives,
                                                          std::unique_ptr<GemdosWriteActions> write_actions) {
    return std::make_unique<GemdosBrowser>(state, handback, drives, std::move(write_actions));
}

// The usual form, with the write actions from make_gemdos_write_actions.
std::unique_ptr<ui::DialogController> make_gemdos_browser(DeviceState& state, DialogHandback& handback,
                                                          DriveAccess& drives) {
    return make_gemdos_browser(state, handback, drives, make_gemdos_write_actions());
}

}  // namespace retrodisk
