// Program entry of the windowed program: the main window as a modeless
// dialog and the message loop that serves it until the process ends.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>

#include "app/main_window.h"
#include "atari/drive_size.h"
#include "platform/drives.h"
#include "platform/text_win32.h"
#include "resource_ids.h"
#include "ui/dialog_ui_win32.h"

namespace {

// The grey of the main window and dialogs 201 and 301, made before entry and
// never deleted: it is in use until the process ends.
const HBRUSH grey_brush = CreateSolidBrush(RGB(217, 217, 217));

// The pictures that picture buttons switch between; loaded once at start.
constexpr int SWITCHED_PICTURES[] = {
    IDB_READ,  IDB_READ_PRESSED,  IDB_FILE_TRANSFER, IDB_FILE_TRANSFER_PRESSED, IDB_WRITE,
    IDB_WRITE_PRESSED, IDB_REFRESH, IDB_REFRESH_PRESSED, IDB_OPEN_IMAGE, IDB_OPEN_IMAGE_PRESSED};

// Moves the window, keeping its size, so that it sits in the middle of the
// desktop.
void centre_on_desktop(HWND window) {
    RECT desktop{};
    RECT frame{};
    GetWindowRect(GetDesktopWindow(), &desktop);
    GetWindowRect(window, &frame);
    const int x = (desktop.right - frame.right) / 2;
    const int y = (desktop.bottom - frame.bottom) / 2;
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void set_program_icon(HWND window, HINSTANCE instance) {
    auto load = [instance](int width_metric, int height_metric) {
        return reinterpret_cast<LPARAM>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_PROGRAM), IMAGE_ICON,
                                                   GetSystemMetrics(width_metric),
                                                   GetSystemMetrics(height_metric), LR_DEFAULTCOLOR));
    };
    SendMessageW(window, WM_SETICON, ICON_SMALL, load(SM_CXSMICON, SM_CYSMICON));
    SendMessageW(window, WM_SETICON, ICON_BIG, load(SM_CXICON, SM_CYICON));
}

// The progress bar of long operations, at a fixed place in pixels. Null if
// it cannot be made; the controller then says so.
HWND create_progress_bar(HWND window, HINSTANCE instance) {
    HWND bar = CreateWindowExW(0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE, 10, 260, 400, 14, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PROGRESS)), instance, nullptr);
    if (!bar) return nullptr;
    SendMessageW(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 49));
    SendMessageW(bar, PBM_SETSTEP, 1, 0);
    return bar;
}

// What the main window needs from the system before its controller starts.
void prepare_main_window(retrodisk::ui::Win32DialogUi& ui) {
    HWND window = ui.window();
    HINSTANCE instance = ui.shared().instance();
    centre_on_desktop(window);
    set_program_icon(window, instance);
    for (int picture : SWITCHED_PICTURES) ui.shared().picture(picture);
    ui.set_progress_bar(create_progress_bar(window, instance));
}

int run_message_loop(HWND main_window) {
    MSG message{};
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) break;
        if (IsDialogMessageW(main_window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof(controls);
    controls.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
    // The folder chooser and the shell's "open" want COM on this thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    int code = 0;
    {
        // Painted grey besides the main window: dialogs 201 and 301.
        retrodisk::ui::Win32Shared shared(instance, grey_brush, {DIALOG_VARDEL_INIT, DIALOG_GEMDOS_BROWSER});
        // The lists that line their columns up: the CAT of dialog 155, the
        // Vardel list of dialog 201, the file and partition lists of 301.
        shared.set_fixed_pitch_lists(DIALOG_VARDEL_BROWSER, {IDC_VB_CAT});
        shared.set_fixed_pitch_lists(DIALOG_VARDEL_INIT, {IDC_VI_LIST});
        shared.set_fixed_pitch_lists(DIALOG_GEMDOS_BROWSER, {IDC_GD_FILES, IDC_GD_PARTITIONS});
        auto drives = retrodisk::system_drive_access(retrodisk::atari_chain_size);
        auto tools = retrodisk::standard_tool_dialogs();
        retrodisk::MainWindow controller(*drives, *tools);
        retrodisk::ui::DialogBinding binding(shared, controller, true, prepare_main_window);
        binding.init_result = FALSE;

        HWND window = retrodisk::ui::create_modeless_dialog(L"DIALOG_NAME", binding);
        if (!window) {
            const std::wstring reason = retrodisk::widen(retrodisk::win32_error_text(GetLastError()));
            MessageBoxW(nullptr, reason.c_str(), L"Main window failed.", MB_OK | MB_ICONERROR);
            code = 1;
        } else {
            code = run_message_loop(window);
            DestroyWindow(window);  // before its controller goes
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return code;
}
