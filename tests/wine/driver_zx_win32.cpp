// The Wine driver's checks of the Vardel browser's ZX Spectrum buttons:
// "PC > Var." takes a .tap and a .z80 through the real file dialog, and
// "Save sel." writes them back beside them.
//
//   wine-driver.exe zx IMAGE TAP Z80
//
// IMAGE is a RAW Vardel disk laid out with 8 heads and 32 sectors per track.
#include "driver.h"
#include "vardel_browser_ids.h"

namespace wine_driver {
namespace {

constexpr wchar_t BROWSER_CAPTION[] = L"Vardel DoS br.";

std::vector<std::wstring> list_lines(HWND dialog, int id) {
    HWND list = GetDlgItem(dialog, id);
    std::vector<std::wstring> lines;
    const auto count = send(list, LB_GETCOUNT);
    for (int i = 0; i < count; ++i) lines.push_back(list_line(list, i));
    return lines;
}

// Selects the first line that starts with `prefix` and tells the dialog, as a click does.
bool pick_line(HWND dialog, int id, const std::wstring& prefix) {
    const auto lines = list_lines(dialog, id);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind(prefix, 0) != 0) continue;
        send(GetDlgItem(dialog, id), LB_SETCURSEL, i);
        send(dialog, WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
        return true;
    }
    return false;
}

bool has_line(HWND dialog, int id, const std::wstring& prefix) {
    for (const auto& line : list_lines(dialog, id))
        if (line.rfind(prefix, 0) == 0) return true;
    return false;
}

// "PC > Var." with one file; answers any message box with OK and returns its text.
std::wstring import_one(Tally& t, HWND browser, const std::wstring& path) {
    post_command(browser, IDC_VB_IMPORT, BN_CLICKED);
    HWND files = wait_for<HWND>([browser] {
        return owned_dialog(browser, [](HWND w) { return descendant_with_id(w, FILE_NAME_EDIT) != nullptr; });
    });
    if (!t.check(files != nullptr, "\"PC > Var.\" opens a file dialog")) return L"";
    choose_file(files, path);
    std::wstring message;
    wait_for<bool>([&] {
        if (HWND box = message_box_of(browser)) {
            message = item_text(box, MESSAGE_TEXT);
            post_command(box, IDOK, BN_CLICKED);
        }
        return !IsWindow(files) && IsWindowEnabled(browser);
    });
    Sleep(300);
    return message;
}

// After "PC > Var." the status line counts what came in, and the CAT shown
// is that of the Vardel the file went into, its line the chosen one.
void check_import_shown(Tally& t, HWND browser, const std::wstring& vardel, const std::wstring& name) {
    t.check(wait_text(browser, IDC_VB_TRINFO, L"1 file added."), "\"PC > Var.\" ends with its count",
            shown(browser, IDC_VB_TRINFO));
    HWND vardels = GetDlgItem(browser, IDC_VB_VARDELS);
    const auto chosen = send(vardels, LB_GETCURSEL);
    t.check(chosen >= 0 && list_line(vardels, static_cast<int>(chosen)).rfind(vardel, 0) == 0,
            "Vardel " + utf8(vardel) + " is the chosen one",
            chosen >= 0 ? utf8(list_line(vardels, static_cast<int>(chosen))) : "none chosen");
    t.check(has_line(browser, IDC_VB_CAT, name), "the CAT shown lists " + utf8(name));
    t.check(item_text(browser, IDC_VB_UFINFO).rfind(L"Used: ", 0) == 0, "UFinfo shows that Vardel's space",
            shown(browser, IDC_VB_UFINFO));
}

int run_zx(Tally& t, const std::vector<std::wstring>& args) {
    if (args.size() != 3) return 2;
    const std::wstring& image = args[0];
    HWND main = wait_for<HWND>(find_main_window);
    if (!t.check(main != nullptr, "the main window is up")) return 0;

    if (!open_image_file(t, main, image)) return 0;
    t.check(wait_text(main, IDC_SECTOR_COUNT, L"9472"), "the Vardel image is selected", shown(main, IDC_SECTOR_COUNT));
    send(GetDlgItem(main, IDC_HEADS), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"8"));
    send(GetDlgItem(main, IDC_SECTORS_PER_TRACK), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"32"));

    post_command(main, IDC_FILE_TRANSFER, STN_CLICKED);
    HWND browser = wait_for<HWND>([main] {
        return owned_dialog(main, [](HWND w) { return text_of(w) == BROWSER_CAPTION; });
    });
    if (!t.check(browser != nullptr, "\"File transfer\" opens the Vardel browser")) return 0;

    std::wstring said = import_one(t, browser, args[1]);
    t.check(said.empty(), "the .tap file is taken without a message", utf8(said));
    t.check(has_line(browser, IDC_VB_SELECTION, L"Manic"), "Selected/copied: lists the tape's program Manic");
    check_import_shown(t, browser, L"M:", L"Manic");
    said = import_one(t, browser, args[2]);
    t.check(said.empty(), "the .z80 file is taken without a message", utf8(said));
    t.check(has_line(browser, IDC_VB_SELECTION, L"jet"), "Selected/copied: lists the snapshot jet");
    check_import_shown(t, browser, L"J:", L"jet");

    // Pick Manic in Vardel M and jet in Vardel J, then "Save sel.".
    const bool picked = pick_line(browser, IDC_VB_VARDELS, L"M:") && pick_line(browser, IDC_VB_CAT, L"Manic") &&
                        pick_line(browser, IDC_VB_VARDELS, L"J:") && pick_line(browser, IDC_VB_CAT, L"jet");
    t.check(picked, "Manic and jet are picked from their Vardels");
    t.check(list_lines(browser, IDC_VB_SELECTION).size() == 2, "the selection starts afresh with the two picks");
    post_command(browser, IDC_VB_SAVE, BN_CLICKED);
    // jet.z80 (the version 3 file that went in) is there: it is asked
    // about, and Yes replaces it.
    HWND question = wait_for<HWND>([browser] { return message_box_of(browser); });
    t.check(question != nullptr && item_text(question, MESSAGE_TEXT) ==
                                       L"A file of this name is there already. Replace it?" &&
                text_of(question) == L"jet.z80",
            "\"Save sel.\" asks before it replaces jet.z80", question ? utf8(text_of(question)) : "no question");
    if (question) post_command(question, IDYES, BN_CLICKED);
    t.check(wait_text(browser, IDC_VB_TRINFO, L"1 TAP, 1 Z80/bin file saved."),
            "\"Save sel.\" reports one tape and one snapshot", shown(browser, IDC_VB_TRINFO));

    post_command(browser, IDCANCEL, BN_CLICKED);
    t.check(wait_for<bool>([browser] { return !IsWindow(browser); }), "Exit closes the browser");
    return 0;
}

DriverCommand zx_command{"zx", "IMAGE TAP Z80", run_zx};

}  // namespace
}  // namespace wine_driver
