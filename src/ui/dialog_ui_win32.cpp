/*
 * Implements the dialog interface over real Win32 dialogs. Win32Shared holds what every window
 * shares: the module instance, the grey brush and its templates, cached bitmaps and fonts, and the
 * folder the program started in. A DialogBinding ties a Win32DialogUi to its controller. Its
 * address goes in as the creation parameter, is kept in the window's user data from WM_INITDIALOG
 * and is removed at WM_NCDESTROY, so the binding must live until then. Every message passes
 * through dialog_procedure to handle_message, which runs before_init and on_init once and then
 * forwards commands and right clicks.
 */
#include "ui/dialog_ui_win32.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>

#include "platform/text_win32.h"
#include "ui/file_dialog_text.h"

namespace retrodisk::ui {

namespace {

// Room for the answer of a file dialog: one long path, or a folder and many
// names when several files may be chosen.
constexpr std::size_t FILE_DIALOG_BUFFER = 32768;

UINT icon_flags(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Information: return MB_ICONINFORMATION;
        case MessageIcon::Question: return MB_ICONQUESTION;
        case MessageIcon::Warning: return MB_ICONWARNING;
        case MessageIcon::Error: return MB_ICONERROR;
        case MessageIcon::None: break;
    }
    return 0;
}

UINT button_flags(Buttons buttons) {
    switch (buttons) {
        case Buttons::OkCancel: return MB_OKCANCEL;
        case Buttons::YesNo: return MB_YESNO;
        case Buttons::YesNoCancel: return MB_YESNOCANCEL;
        case Buttons::Ok: break;
    }
    return MB_OK;
}

// Any number other than 1 or 2 makes the first button the default. For example, the replace
// question's 1 makes No, the second of Yes and No, the default.
UINT default_button_flags(int default_button) {
    switch (default_button) {
        case 1: return MB_DEFBUTTON2;
        case 2: return MB_DEFBUTTON3;
        default: return MB_DEFBUTTON1;
    }
}

Answer answer_of(int code) {
    switch (code) {
        case IDOK: return Answer::Ok;
        case IDYES: return Answer::Yes;
        case IDNO: return Answer::No;
        default: return Answer::Cancel;  // also a box that could not be shown
    }
}

// OFN_EXPLORER is always set; each true request field adds its own OFN flag.
DWORD file_dialog_flags(const FileDialogRequest& ask) {
    DWORD flags = OFN_EXPLORER;
    if (ask.file_must_exist) flags |= OFN_FILEMUSTEXIST;
    if (ask.path_must_exist) flags |= OFN_PATHMUSTEXIST;
    if (ask.confirm_overwrite) flags |= OFN_OVERWRITEPROMPT;
    if (ask.hide_read_only) flags |= OFN_HIDEREADONLY;
    if (ask.multi_select) flags |= OFN_ALLOWMULTISELECT;
    return flags;
}

// A target with a drive, a scheme or a leading slash is taken as it is;
// anything else is relative.
bool is_relative(const std::wstring& target) {
    // An empty target is not relative, so nothing is put in front of it.
    if (target.empty()) return false;
    // Any colon counts as a drive or a scheme: "docs\\guide.txt" is relative,
    // "C:\\docs\\guide.txt" is not.
    if (target.find(L':') != std::wstring::npos) return false;
    return target[0] != L'\\' && target[0] != L'/';
}

std::wstring window_text(HWND window) {
    if (!window) return {};
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    // The string has room for the terminating zero and is then cut to the count GetWindowTextW
    // reports, since the length asked for first can be larger than the text.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return text;
}

// The binding that handle_message stored at WM_INITDIALOG; null before that and after
// WM_NCDESTROY.
DialogBinding* binding_of(HWND window) {
    return reinterpret_cast<DialogBinding*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

INT_PTR handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_INITDIALOG) {
        // WM_INITDIALOG carries the binding as its parameter. Keeping it in the user data is what
        // lets every later message find it.
        auto* binding = reinterpret_cast<DialogBinding*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(binding));
        // A dialog created without a binding gets no controller; TRUE lets the system set the
        // focus.
        if (!binding) return TRUE;
        binding->ui.attach(window);
        // before_init runs first, so the window is centred and its list fonts are set before the
        // controller fills anything in.
        if (binding->before_init) binding->before_init(binding->ui);
        binding->controller.on_init(binding->ui);
        // init_result is the procedure's answer to WM_INITDIALOG, which decides whether the system
        // sets the first focus.
        return binding->init_result;
    }

    DialogBinding* binding = binding_of(window);
    // Messages that come before WM_INITDIALOG or after WM_NCDESTROY are left to the system.
    if (!binding) return FALSE;

    switch (message) {
        // The low word of wparam is the control identifier, the high word the notification code.
        case WM_COMMAND:
            // The controller's own guard keeps one command at a time, as it
            // does under the in-memory UI.
            binding->controller.command(binding->ui, LOWORD(wparam), HIWORD(wparam));
            return TRUE;
        case WM_RBUTTONDOWN:
            binding->controller.on_right_click(binding->ui);
            return TRUE;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORDLG: {
            // Only grey templates are painted here; FALSE leaves the colours of the other dialogs
            // to the system.
            if (!binding->ui.grey()) return FALSE;
            HDC dc = reinterpret_cast<HDC>(wparam);
            SetTextColor(dc, RGB(0, 0, 0));
            SetBkMode(dc, TRANSPARENT);
            // The returned brush paints the dialog or static control grey, and the black text on a
            // transparent background lies on that grey.
            return reinterpret_cast<INT_PTR>(binding->ui.shared().grey_brush());
        }
        case WM_NCDESTROY:
            // The user data is cleared before the binding can go away, so no later message reaches
            // it; the ui also lets go of the window.
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            binding->ui.attach(nullptr);
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

Win32Shared::Win32Shared(HINSTANCE instance, HBRUSH grey_brush, std::set<int> grey_templates)
    : instance_(instance), grey_brush_(grey_brush), grey_templates_(std::move(grey_templates)) {
    // With no buffer, the call returns the size needed, including the terminating zero.
    const DWORD length = GetCurrentDirectoryW(0, nullptr);
    if (length > 0) {
        std::wstring folder(length, L'\0');
        const DWORD got = GetCurrentDirectoryW(length, folder.data());
        // On success, the second call returns the characters written without the zero, which is
        // less than `length`. Any other answer leaves start_folder_ empty.
        folder.resize(got < length ? got : 0);
        // A trailing backslash lets shell_open put a relative name straight after the folder:
        // "C:\\Tools" becomes "C:\\Tools\\".
        if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
        start_folder_ = folder;
    }
}

// Each bitmap is loaded from the module once and kept by its resource number.
HBITMAP Win32Shared::picture(int bitmap) {
    const auto found = pictures_.find(bitmap);
    if (found != pictures_.end()) return found->second;
    auto* loaded = static_cast<HBITMAP>(
        LoadImageW(instance_, MAKEINTRESOURCEW(bitmap), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
    // A failed load is not stored, so it returns null now and is tried again on the next call.
    if (loaded) pictures_.emplace(bitmap, loaded);
    return loaded;
}

// One Courier New font per height, created on first use and then kept.
HFONT Win32Shared::fixed_pitch_font(LONG height) {
    const auto found = fixed_fonts_.find(height);
    if (found != fixed_fonts_.end()) return found->second;
    LOGFONTW look{};
    look.lfHeight = height;
    look.lfWeight = FW_NORMAL;
    look.lfCharSet = DEFAULT_CHARSET;
    look.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    // At most LF_FACESIZE - 1 characters are copied; the last one stays zero from the
    // value-initialised LOGFONTW.
    wcsncpy(look.lfFaceName, L"Courier New", LF_FACESIZE - 1);
    HFONT font = CreateFontIndirectW(&look);
    if (font) fixed_fonts_.emplace(height, font);
    return font;
}

namespace {

// The template's font may be missing (Fixedsys on systems without it), and
// the system's stand-in proportional: the lists that line their columns up
// then get a fixed-pitch font of the same height.
void keep_lists_fixed_pitch(Win32DialogUi& ui, const std::vector<int>& lists) {
    // The dialog's template font is selected into the window's device context, measured, and
    // swapped back out before the context is released.
    HWND dialog = ui.window();
    auto font = reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0));
    HDC dc = GetDC(dialog);
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    if (old) SelectObject(dc, old);
    ReleaseDC(dialog, dc);
    // TMPF_FIXED_PITCH set means a variable pitch.
    if (!(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH)) return;
    // The new font takes the measured height, so the lines stay as tall as before.
    HFONT fixed = ui.shared().fixed_pitch_font(metrics.tmHeight);
    if (!fixed) return;
    for (int id : lists) SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(fixed), TRUE);
}

// Moves `dialog`, keeping its size, so that its middle is the middle of
// `owner`, then back inside the work area of the owner's monitor where it
// would stick out (its top-left corner wins when it is larger than the area).
void centre_on_owner(HWND dialog, HWND owner) {
    RECT frame{};
    if (!GetWindowRect(dialog, &frame)) return;
    RECT around{};
    // Without an owner, or when the owner's frame cannot be read, the dialog's own frame is the
    // middle: it stays where it is unless it sticks out.
    if (!owner || !GetWindowRect(owner, &around)) around = frame;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetMonitorInfoW(MonitorFromWindow(owner ? owner : dialog, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& work = monitor.rcWork;
    const LONG width = frame.right - frame.left;
    const LONG height = frame.bottom - frame.top;
    // For example, an owner from x 100 to 500 and a dialog 200 wide give x = 100 + (400 - 200) / 2
    // = 200.
    LONG x = around.left + (around.right - around.left - width) / 2;
    LONG y = around.top + (around.bottom - around.top - height) / 2;
    // min keeps the right edge inside the work area and max keeps the left edge inside. max comes
    // last, so a dialog wider than the area is put at the area's left edge.
    x = std::max(work.left, std::min(x, work.right - width));
    y = std::max(work.top, std::min(y, work.bottom - height));
    SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

Win32DialogUi::Win32DialogUi(Win32Shared& shared, bool grey) : shared_(shared), grey_(grey) {}

LRESULT Win32DialogUi::send(int id, UINT message, WPARAM wparam, LPARAM lparam) {
    return SendDlgItemMessageW(window_, id, message, wparam, lparam);
}

void Win32DialogUi::set_text(int id, std::string_view text) {
    SetDlgItemTextW(window_, id, widen(std::string(text)).c_str());
}

std::string Win32DialogUi::text(int id) { return narrow(window_text(GetDlgItem(window_, id))); }

void Win32DialogUi::set_checked(int id, bool checked) {
    CheckDlgButton(window_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

bool Win32DialogUi::checked(int id) { return IsDlgButtonChecked(window_, id) == BST_CHECKED; }

void Win32DialogUi::enable(int id, bool enabled) { EnableWindow(GetDlgItem(window_, id), enabled ? TRUE : FALSE); }

void Win32DialogUi::list_reset(int id) { send(id, LB_RESETCONTENT); }

int Win32DialogUi::list_add(int id, std::string_view line) {
    const std::wstring wide = widen(std::string(line));
    const auto index = send(id, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    // LB_ADDSTRING answers with a negative code on failure, and each such code becomes -1.
    return index < 0 ? -1 : static_cast<int>(index);
}

void Win32DialogUi::list_insert(int id, int index, std::string_view line) {
    const std::wstring wide = widen(std::string(line));
    send(id, LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(wide.c_str()));
}

void Win32DialogUi::list_delete(int id, int index) { send(id, LB_DELETESTRING, static_cast<WPARAM>(index)); }

// A failed count reads as an empty list.
int Win32DialogUi::list_count(int id) {
    const auto count = send(id, LB_GETCOUNT);
    return count < 0 ? 0 : static_cast<int>(count);
}

std::string Win32DialogUi::list_text(int id, int index) {
    const auto length = send(id, LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length == LB_ERR || length < 0) return {};
    // There is one more character for the terminating zero that LB_GETTEXT writes; the string is
    // then cut to the length it reports.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto got = send(id, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return narrow(text);
}

int Win32DialogUi::list_caret(int id) {
    const auto caret = send(id, LB_GETCARETINDEX);
    return caret < 0 ? -1 : static_cast<int>(caret);
}

void Win32DialogUi::list_set_caret(int id, int index) {
    send(id, LB_SETCARETINDEX, static_cast<WPARAM>(index), FALSE);
}

void Win32DialogUi::list_select(int id, int index) { send(id, LB_SETCURSEL, static_cast<WPARAM>(index)); }

// LB_GETSELCOUNT answers only for multiple-selection lists; a single-selection list is asked for
// its one current line instead.
std::vector<int> Win32DialogUi::list_selected(int id) {
    const auto count = send(id, LB_GETSELCOUNT);
    if (count == LB_ERR) {  // a single-selection list
        const auto current = send(id, LB_GETCURSEL);
        if (current == LB_ERR) return {};
        return {static_cast<int>(current)};
    }
    if (count <= 0) return {};
    std::vector<int> items(static_cast<std::size_t>(count));
    const auto got = send(id, LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(items.data()));
    // The vector is cut to the number LB_GETSELITEMS reports, or to empty when it fails.
    items.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return items;
}

void Win32DialogUi::list_set_selected(int id, int index, bool selected) {
    send(id, LB_SETSEL, selected ? TRUE : FALSE, static_cast<LPARAM>(index));
}

void Win32DialogUi::list_select_range(int id, int first, int last, bool selected) {
    // Either order of ends is accepted: (5, 2) is handled as 2 to 5.
    if (first > last) std::swap(first, last);
    if (selected) {
        // With first not above last, LB_SELITEMRANGEEX adds the whole range to the selection.
        send(id, LB_SELITEMRANGEEX, static_cast<WPARAM>(first), static_cast<LPARAM>(last));
        return;
    }
    // Deselecting clears each line of the range in turn with LB_SETSEL.
    for (int index = first; index <= last; ++index) send(id, LB_SETSEL, FALSE, static_cast<LPARAM>(index));
}

int Win32DialogUi::list_top(int id) {
    const auto top = send(id, LB_GETTOPINDEX);
    return top < 0 ? 0 : static_cast<int>(top);
}

void Win32DialogUi::list_set_top(int id, int index) { send(id, LB_SETTOPINDEX, static_cast<WPARAM>(index)); }

void Win32DialogUi::set_picture(int id, int bitmap) {
    HBITMAP picture = shared_.picture(bitmap);
    if (!picture) return;
    send(id, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(picture));
    // Shown at once: the operation that follows does not return to the loop.
    if (HWND control = GetDlgItem(window_, id)) UpdateWindow(control);
}

// The icon, the buttons and the default button each map to their own flag, and the flags are
// combined into one MessageBoxW style.
Answer Win32DialogUi::message_box(const MessageBoxRequest& ask) {
    const UINT flags = icon_flags(ask.icon) | button_flags(ask.buttons) | default_button_flags(ask.default_button);
    return answer_of(MessageBoxW(ask.owned ? window_ : nullptr, widen(ask.text).c_str(),
                                 widen(ask.caption).c_str(), flags));
}

std::vector<std::string> Win32DialogUi::file_dialog(const FileDialogRequest& ask) {
    std::vector<std::pair<std::wstring, std::wstring>> pairs;
    for (const FileFilter& filter : ask.filters) pairs.emplace_back(widen(filter.description), widen(filter.pattern));
    // filter_text builds the single filter string from the widened description and pattern pairs.
    const std::wstring filter = filter_text(pairs);
    const std::wstring extension = widen(ask.default_extension);
    const std::wstring title = widen(ask.title);
    std::wstring buffer(FILE_DIALOG_BUFFER, L'\0');
    const std::wstring initial_name = widen(ask.initial_name);
    const std::wstring initial_folder = widen(ask.initial_folder);
    // The starting name goes into the zero-filled buffer, cut so that at least the last character
    // stays zero.
    initial_name.copy(buffer.data(), std::min(initial_name.size(), buffer.size() - 1));

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = window_;
    dialog.hInstance = shared_.instance();
    // No filters means no filter string at all; otherwise nFilterIndex 1 selects the first pair.
    dialog.lpstrFilter = ask.filters.empty() ? nullptr : filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = buffer.data();
    // One less than the buffer's size, so the buffer's last character always stays zero.
    dialog.nMaxFile = static_cast<DWORD>(buffer.size() - 1);
    dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
    dialog.lpstrTitle = title.empty() ? nullptr : title.c_str();
    dialog.lpstrInitialDir = initial_folder.empty() ? nullptr : initial_folder.c_str();
    dialog.Flags = file_dialog_flags(ask);

    const BOOL chosen = ask.save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    // Cancel, or a failure of the dialog, gives no path.
    if (!chosen) return {};
    std::vector<std::string> paths;
    for (const std::wstring& path : chosen_paths(buffer)) paths.push_back(narrow(path));
    // Without multi_select only the first path is kept, so a single-file request never returns
    // more than one.
    if (!ask.multi_select && paths.size() > 1) paths.resize(1);
    return paths;
}

std::optional<std::string> Win32DialogUi::folder_dialog(const std::string& title) {
    const std::wstring wide_title = widen(title);
    wchar_t display[MAX_PATH] = {};
    BROWSEINFOW browse{};
    browse.hwndOwner = window_;
    browse.pszDisplayName = display;
    browse.lpszTitle = wide_title.empty() ? nullptr : wide_title.c_str();
    browse.ulFlags = BIF_RETURNONLYFSDIRS;
    // Only file-system folders can be chosen; a null answer means Cancel.
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&browse);
    if (!chosen) return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    const BOOL has_path = SHGetPathFromIDListW(chosen, path);
    CoTaskMemFree(chosen);
    // A chosen item without a file-system path gives nothing, as Cancel does.
    if (!has_path || path[0] == L'\0') return std::nullopt;
    return narrow(path);
}

void Win32DialogUi::set_cursor(Cursor cursor) {
    SetCursor(LoadCursorW(nullptr, cursor == Cursor::Wait ? IDC_WAIT : IDC_ARROW));
}

void Win32DialogUi::repaint() {
    RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Zero or a negative time sleeps 0 ms, which only gives up the rest of the time slice.
void Win32DialogUi::sleep_ms(int ms) { Sleep(ms > 0 ? static_cast<DWORD>(ms) : 0); }

// Both progress calls do nothing on a window without a progress bar.
void Win32DialogUi::progress_set(int position) {
    if (progress_) SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void Win32DialogUi::progress_step() {
    if (progress_) SendMessageW(progress_, PBM_STEPIT, 0, 0);
}

bool Win32DialogUi::poll_right_click() {
    bool stop = false;
    MSG message;
    // One pending message of the thread, without waiting. A right click on
    // the window or any of its controls stops; anything else is dispatched,
    // so the window and its controls keep painting.
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_RBUTTONDOWN &&
            (message.hwnd == window_ || IsChild(window_, message.hwnd))) {
            stop = true;
        } else {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The wait cursor is set on every poll, whether or not a message came.
    set_cursor(Cursor::Wait);
    return stop;
}

void Win32DialogUi::shell_open(const std::string& target) {
    // A relative document is found from the folder the program started in:
    // the file dialogs move the working folder wherever the user went.
    std::wstring wide = widen(target);
    // For example, "help.txt" with the start folder "C:\\Tools\\" opens "C:\\Tools\\help.txt".
    if (is_relative(wide)) wide = shared_.start_folder() + wide;
    // The start folder is also the working folder handed to the shell; when it is empty, the shell
    // gets none.
    const wchar_t* folder = shared_.start_folder().empty() ? nullptr : shared_.start_folder().c_str();
    ShellExecuteW(window_, L"open", wide.c_str(), nullptr, folder, SW_SHOWNORMAL);
}

// The binding lives on this stack frame. DialogBoxParamW returns only after the dialog has ended
// and WM_NCDESTROY has removed the pointer, so the window never sees the binding gone.
int Win32DialogUi::run_modal(int template_id, DialogController& controller) {
    const std::vector<int> lists = shared_.fixed_pitch_lists(template_id);
    HWND owner = window_;
    // The list identifiers and the owner are copied into before_init, which centres the dialog on
    // this window and sets the list fonts during WM_INITDIALOG.
    DialogBinding binding(shared_, controller, shared_.grey(template_id), [lists, owner](Win32DialogUi& ui) {
        centre_on_owner(ui.window(), owner);
        if (!lists.empty()) keep_lists_fixed_pitch(ui, lists);
    });
    // Returns the code given to end_dialog, or -1 when the dialog could not be created.
    const INT_PTR code = DialogBoxParamW(shared_.instance(), MAKEINTRESOURCEW(template_id), window_,
                                         dialog_procedure, reinterpret_cast<LPARAM>(&binding));
    return static_cast<int>(code);
}

void Win32DialogUi::end_dialog(int code) { EndDialog(window_, code); }

// ExitProcess does not return, so nothing after this call runs.
void Win32DialogUi::quit_process(int code) { ExitProcess(static_cast<UINT>(code)); }

// A modeless dialog has no owner. `binding` must stay alive until the window is destroyed, because
// its address is kept in the window's user data.
HWND create_modeless_dialog(const wchar_t* template_name, DialogBinding& binding) {
    return CreateDialogParamW(binding.ui.shared().instance(), template_name, nullptr, dialog_procedure,
                              reinterpret_cast<LPARAM>(&binding));
}

INT_PTR CALLBACK dialog_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    try {
        return handle_message(window, message, wparam, lparam);
    } catch (...) {
        // Nothing may unwind through the system's code; the message counts
        // as not handled.
        return FALSE;
    }
}

}  // namespace retrodisk::ui
