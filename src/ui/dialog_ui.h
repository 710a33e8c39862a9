// The thin dialog interface that every window's controller is written
// against. The Win32 implementation forwards to a real dialog; the
// in-memory one records what a controller did and answers from a script.
//
// Control identifiers are those of the dialog templates. Texts are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "platform/pc_file_creator.h"

namespace retrodisk::ui {

enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };

struct MessageBoxRequest {
    std::string text;
    std::string caption;
    MessageIcon icon = MessageIcon::None;
    Buttons buttons = Buttons::Ok;
    int default_button = 0;  // 0 the first button, 1 the second ...
    bool owned = true;       // false: no owner window
};

struct FileFilter {
    std::string description;  // "Hdf Files (*.hdf)"
    std::string pattern;      // "*.hdf"
};

struct FileDialogRequest {
    bool save = false;
    std::vector<FileFilter> filters;
    std::string default_extension;  // without the dot: "hdf"
    bool file_must_exist = false;
    bool path_must_exist = false;
    bool confirm_overwrite = false;
    bool hide_read_only = false;
    bool multi_select = false;
    std::string title;  // empty: the system's own
    std::string initial_folder;  // empty: the system's choice
    std::string initial_name;    // the file name field's text at the start
};

enum class Cursor { Arrow, Wait };

class DialogUi;

// The logic of one window: the Win32 side forwards init and commands.
class DialogController {
public:
    virtual ~DialogController() = default;
    virtual void on_init(DialogUi& ui) = 0;

    // The one way a command reaches a controller, from either UI. One
    // command runs at a time: a command that arrives while another of this
    // controller runs (a click that a long operation's poll dispatched) goes
    // to on_command_while_busy instead of starting a second operation.
    void command(DialogUi& ui, int id, int notification);
    bool busy() const { return running_ > 0; }

    // `notification` is the command's notification code (LBN_SELCHANGE = 1
    // for a list box selection change, 0 for a click or a menu command).
    virtual void on_command(DialogUi& ui, int id, int notification) = 0;
    // A command that came while another ran; it is not started.
    virtual void on_command_while_busy(DialogUi& /*ui*/, int /*id*/, int /*notification*/) {}
    // A right mouse button press on the window (not during a poll); the
    // tool dialogs use it.
    virtual void on_right_click(DialogUi& /*ui*/) {}

private:
    int running_ = 0;
};

constexpr int NOTIFY_SELCHANGE = 1;

class DialogUi {
public:
    virtual ~DialogUi() = default;

    // Item texts and check states.
    virtual void set_text(int id, std::string_view text) = 0;
    virtual std::string text(int id) = 0;
    virtual void set_checked(int id, bool checked) = 0;
    virtual bool checked(int id) = 0;
    virtual void enable(int id, bool enabled) = 0;

    // List boxes. Indexes count from 0; -1 is none.
    virtual void list_reset(int id) = 0;
    virtual int list_add(int id, std::string_view line) = 0;  // a sorted list puts it in order
    virtual void list_insert(int id, int index, std::string_view line) = 0;
    virtual void list_delete(int id, int index) = 0;
    virtual int list_count(int id) = 0;
    virtual std::string list_text(int id, int index) = 0;
    virtual int list_caret(int id) = 0;
    virtual void list_set_caret(int id, int index) = 0;
    // Single-selection lists: select one line, or none with -1.
    virtual void list_select(int id, int index) = 0;
    // Extended-selection lists.
    virtual std::vector<int> list_selected(int id) = 0;
    virtual void list_set_selected(int id, int index, bool selected) = 0;
    virtual void list_select_range(int id, int first, int last, bool selected) = 0;
    virtual int list_top(int id) = 0;
    virtual void list_set_top(int id, int index) = 0;

    // Picture buttons: show bitmap `bitmap` in static control `id`.
    virtual void set_picture(int id, int bitmap) = 0;

    // Questions and failures.
    virtual Answer message_box(const MessageBoxRequest& ask) = 0;
    // Open or save file dialog; nothing when cancelled. A multi-select open
    // dialog returns every chosen path.
    virtual std::vector<std::string> file_dialog(const FileDialogRequest& ask) = 0;
    // A folder chooser; nothing when cancelled.
    virtual std::optional<std::string> folder_dialog(const std::string& title) = 0;

    virtual void set_cursor(Cursor cursor) = 0;
    virtual void repaint() = 0;
    virtual void sleep_ms(int ms) = 0;

    // The progress bar of the main window (range 0..49, step 1).
    virtual bool has_progress() = 0;
    virtual void progress_set(int position) = 0;
    virtual void progress_step() = 0;

    // The right-click abort: removes at most one pending message of this
    // window without waiting; true when it was a right mouse button press,
    // else dispatches it. Then sets the wait cursor.
    virtual bool poll_right_click() = 0;

    // The shell's "open" of a document or address; failures are not reported.
    virtual void shell_open(const std::string& target) = 0;

    // Runs a modal dialog from template `template_id` owned by this window
    // with `controller`; returns the code it ended with.
    virtual int run_modal(int template_id, DialogController& controller) = 0;
    // Ends this dialog (a modal one) with `code`.
    virtual void end_dialog(int code) = 0;
    // Ends the process at once with `code` (the main window's ways out).
    virtual void quit_process(int code) = 0;
};

// A message box with OK that shows `error`: its text, caption and icon.
void show_error(DialogUi& ui, const Error& error);
// The question before a destructive action: OK and Cancel, Cancel the
// default. True for OK.
bool confirm(DialogUi& ui, const std::string& text, const std::string& caption, MessageIcon icon);

// The question before a PC file that is there already is replaced, one box
// per file: the text below, the file's name as the caption, Yes and No, No
// the default. Yes replaces the file; No leaves it and skips this one.
inline constexpr const char* REPLACE_QUESTION = "A file of this name is there already. Replace it?";
ReplaceQuestion ask_before_replacing(DialogUi& ui);

}  // namespace retrodisk::ui
