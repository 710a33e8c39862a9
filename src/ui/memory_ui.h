// A DialogUi that lives in memory, for tests: it records what a controller
// did to its window and answers questions and file dialogs from a script.
//
// Nothing here waits or ends the process: sleeps are recorded, quit_process
// records its code, a right click is "the Nth poll returns true".
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/dialog_ui.h"

namespace retrodisk::ui {

class MemoryUi final : public DialogUi {
public:
    // Lists given here keep their lines sorted, as a list box with the
    // sorted style does; the caller names them, as the template would.
    explicit MemoryUi(std::set<int> sorted_lists = {});

    // --- DialogUi ---
    void set_text(int id, std::string_view text) override;
    std::string text(int id) override;
    void set_checked(int id, bool checked) override;
    bool checked(int id) override;
    void enable(int id, bool enabled) override;

    void list_reset(int id) override;
    int list_add(int id, std::string_view line) override;
    void list_insert(int id, int index, std::string_view line) override;
    void list_delete(int id, int index) override;
    int list_count(int id) override;
    std::string list_text(int id, int index) override;
    int list_caret(int id) override;
    void list_set_caret(int id, int index) override;
    void list_select(int id, int index) override;
    std::vector<int> list_selected(int id) override;
    void list_set_selected(int id, int index, bool selected) override;
    void list_select_range(int id, int first, int last, bool selected) override;
    int list_top(int id) override;
    void list_set_top(int id, int index) override;

    void set_picture(int id, int bitmap) override;

    Answer message_box(const MessageBoxRequest& ask) override;
    std::vector<std::string> file_dialog(const FileDialogRequest& ask) override;
    std::optional<std::string> folder_dialog(const std::string& title) override;

    void set_cursor(Cursor cursor) override;
    void repaint() override { ++repaints; }
    void sleep_ms(int ms) override { sleeps.push_back(ms); }

    bool has_progress() override { return progress_available; }
    void progress_set(int position) override;
    void progress_step() override;

    bool poll_right_click() override;
    void shell_open(const std::string& target) override { shell_opens.push_back(target); }

    int run_modal(int template_id, DialogController& controller) override;
    void end_dialog(int code) override { ended_with = code; }
    void quit_process(int code) override { quit_code = code; }

    // --- Playing the user ---
    // Types `text` into an edit field (replacing what it held).
    void type(int id, std::string_view text) { set_text(id, text); }
    // Clicks control `id`: the controller gets its command, through the
    // same guard as in the real window.
    void click(DialogController& controller, int id) { controller.command(*this, id, 0); }
    // Selects line `index` of a single-selection list box and sends the
    // selection change, as the real list box does.
    void choose_line(DialogController& controller, int id, int index);
    // The line of list `id` that starts with `prefix`, or -1.
    int find_line(int id, std::string_view prefix);

    // --- Script ---
    // Answers to the next message boxes, in order. With none left, a box
    // gets its default button.
    std::deque<Answer> answers;
    // Results of the next file dialogs, in order; an empty vector is Cancel.
    // With none left, a file dialog is cancelled.
    std::deque<std::vector<std::string>> file_results;
    std::deque<std::optional<std::string>> folder_results;
    // The poll with this number (1 = the first) reports a right click.
    int right_click_at_poll = 0;
    // What other messages a poll removes and dispatches: called with the
    // poll's number (1 = the first) before it answers.
    std::function<void(int poll)> during_poll;
    bool progress_available = true;
    // Plays a modal dialog: gets the template id, the dialog's controller
    // and the dialog's own MemoryUi (already initialised), returns its
    // end code. Without it a dialog gets Cancel (command 2) at once.
    std::function<int(int template_id, DialogController& controller, MemoryUi& dialog)> play_modal;
    // The sorted lists of the modal dialogs, by template id.
    std::map<int, std::set<int>> modal_sorted_lists;

    // --- Record ---
    struct ListBox {
        std::vector<std::string> lines;
        std::vector<bool> selected;
        int caret = -1;
        int top = 0;
    };
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    std::map<int, bool> enabled;
    std::map<int, ListBox> lists;
    std::map<int, int> pictures;                  // the picture shown now
    std::map<int, std::vector<int>> picture_log;  // every picture shown, in order
    std::vector<MessageBoxRequest> message_boxes;
    std::vector<FileDialogRequest> file_dialogs;
    std::vector<std::string> folder_dialogs;
    Cursor cursor = Cursor::Arrow;
    std::vector<Cursor> cursor_log;
    int progress_position = 0;
    int progress_steps = 0;  // steps since the last progress_set
    std::vector<int> progress_sets;
    std::vector<std::string> shell_opens;
    int repaints = 0;
    std::vector<int> sleeps;
    int polls = 0;
    std::optional<int> quit_code;
    std::optional<int> ended_with;
    std::vector<int> modal_templates;
    std::vector<std::unique_ptr<MemoryUi>> modal_dialogs;  // the UIs of the dialogs run

    // The last message box shown; fails the caller's expectations clearly
    // (an empty ask) when none was.
    MessageBoxRequest last_message() const { return message_boxes.empty() ? MessageBoxRequest{} : message_boxes.back(); }

private:
    ListBox& list(int id) { return lists[id]; }
    bool valid_index(int id, int index) { return index >= 0 && index < static_cast<int>(list(id).lines.size()); }
    std::set<int> sorted_lists_;
};

}  // namespace retrodisk::ui
