// The Win32 side of the dialog interface: a DialogUi that forwards to a real
// dialog window, and the one dialog procedure that hands a window's init,
// commands and colours to its controller.
//
// A window's controller and its DialogUi travel together in a DialogBinding,
// stored in the window's GWLP_USERDATA from WM_INITDIALOG until WM_NCDESTROY.
// Nothing thrown by a controller leaves the dialog procedure.
#pragma once

#ifdef _WIN32
#include <windows.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ui/dialog_ui.h"

namespace retrodisk::ui {

// What every window of the program shares for the whole run: the module, the
// grey brush, the pictures (each loaded once, kept until the end) and the
// folder the program was started in.
class Win32Shared {
public:
    // `grey_templates`: the dialog templates painted with the grey brush.
    Win32Shared(HINSTANCE instance, HBRUSH grey_brush, std::set<int> grey_templates = {});
    Win32Shared(const Win32Shared&) = delete;
    Win32Shared& operator=(const Win32Shared&) = delete;

    HINSTANCE instance() const { return instance_; }
    HBRUSH grey_brush() const { return grey_brush_; }
    bool grey(int template_id) const { return grey_templates_.count(template_id) != 0; }
    // Bitmap resource `bitmap`, loaded on first use; null if there is none.
    HBITMAP picture(int bitmap);
    // The working folder at start-up, with a trailing backslash.
    const std::wstring& start_folder() const { return start_folder_; }

private:
    HINSTANCE instance_;
    HBRUSH grey_brush_;
    std::set<int> grey_templates_;
    std::map<int, HBITMAP> pictures_;
    std::wstring start_folder_;
};

class Win32DialogUi final : public DialogUi {
public:
    Win32DialogUi(Win32Shared& shared, bool grey);

    HWND window() const { return window_; }
    void attach(HWND window) { window_ = window; }
    bool grey() const { return grey_; }
    Win32Shared& shared() { return shared_; }
    // The progress bar of this window, once it exists.
    void set_progress_bar(HWND bar) { progress_ = bar; }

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
    void repaint() override;
    void sleep_ms(int ms) override;

    bool has_progress() override { return progress_ != nullptr; }
    void progress_set(int position) override;
    void progress_step() override;

    bool poll_right_click() override;
    void shell_open(const std::string& target) override;

    int run_modal(int template_id, DialogController& controller) override;
    void end_dialog(int code) override;
    void quit_process(int code) override;

private:
    LRESULT send(int id, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

    Win32Shared& shared_;
    bool grey_;
    HWND window_ = nullptr;
    HWND progress_ = nullptr;
};

// A window and its controller. `before_init` runs at WM_INITDIALOG before the
// controller's on_init (the main window creates its progress bar there).
struct DialogBinding {
    DialogBinding(Win32Shared& shared, DialogController& window_controller, bool grey,
                  std::function<void(Win32DialogUi&)> prepare = {})
        : ui(shared, grey), controller(window_controller), before_init(std::move(prepare)) {}

    Win32DialogUi ui;
    DialogController& controller;
    std::function<void(Win32DialogUi&)> before_init;
    // What WM_INITDIALOG answers: TRUE lets the system focus the first
    // control; the main window answers FALSE.
    BOOL init_result = TRUE;
};

// Creates a modeless dialog from template `template_name`, owned by nobody.
// `binding` must outlive the window. Null when the template cannot be made.
HWND create_modeless_dialog(const wchar_t* template_name, DialogBinding& binding);

// The dialog procedure of every window of the program.
INT_PTR CALLBACK dialog_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace retrodisk::ui
#endif
