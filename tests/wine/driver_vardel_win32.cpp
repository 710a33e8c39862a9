// The Vardel dialogs under Wine: "Init" opens dialog 201 on an image file
// and initialises it; after the image is opened again, "File transfer"
// opens dialog 155 on it, which lists the 36 Vardels and a CAT. Both open
// centred on the main window, and their lists keep their columns.
//
//   wine-driver vardel-init IMAGE    IMAGE: a zero-filled RAW image of 8 x 32 x 64
//   wine-driver vardel-browse IMAGE  the same image once initialised, with
//                                    files of several name widths in Vardel A
#include "driver.h"

namespace wine_driver {
namespace {

// Drives the two Vardel dialogs under two commands. vardel-init opens a blank image, checks dialog
// 201, checks that an oversized layout is refused and restored, then performs the init and
// confirms it. vardel-browse opens the initialised image in dialog 155, checks its lists, erases
// one file, runs "Guess geo." and hands a span back to the main window. wait_dialog finds each
// dialog by its exact caption. check_texts_fit_here measures texts in each control's own font,
// beside the shared check_texts_fit.
constexpr wchar_t INIT_CAPTION[] = L"Disk initialization - creating Vardels";
constexpr wchar_t BROWSER_CAPTION[] = L"Vardel DoS br.";

HWND wait_dialog(HWND main, const wchar_t* caption) {
    return wait_for<HWND>([main, caption] {
        return owned_dialog(main, [caption](HWND w) { return text_of(w) == caption; });
    });
}

// The text of each static, button and list line of `dialog` fits its
// control's width in the control's own font, so it can be read.
void check_texts_fit_here(Tally& t, HWND dialog, const char* name) {
    int checked = 0;
    std::string overflowing;
    for (HWND child : descendants(dialog)) {
        const std::wstring kind = class_of(child);
        std::vector<std::wstring> texts;
        RECT box{};
        GetClientRect(child, &box);
        // Starts as the full client width; checkboxes and lists reduce it below.
        LONG room = box.right - box.left;
        if (kind == L"Static" || kind == L"Button") {
            texts.push_back(text_of(child));
            const LONG style = GetWindowLongW(child, GWL_STYLE);
            // Multi-line buttons are skipped before anything is measured, since their text wraps.
            if (kind == L"Button" && (style & BS_MULTILINE)) continue;  // wraps by design
            // The low four style bits give the button type. An auto checkbox loses the check-mark
            // width plus 4 pixels, so a 100-pixel control with a 13-pixel metric leaves 83.
            if (kind == L"Button" && ((style & 0xF) == BS_AUTOCHECKBOX)) room -= GetSystemMetrics(SM_CXMENUCHECK) + 4;
        } else if (kind == L"ListBox") {
            const auto lines = send(child, LB_GETCOUNT);
            for (LRESULT i = 0; i < lines; ++i) texts.push_back(list_line(child, static_cast<int>(i)));
            // List lines get 2 pixels less than the client width.
            room -= 2;
        } else {
            continue;
        }
        HDC dc = GetDC(child);
        // The control's own font is selected for measuring. The previous object is put back before
        // the DC is released.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(send(child, WM_GETFONT)));
        for (const std::wstring& text : texts) {
            // Empty texts are neither measured nor counted. At least one text must be checked for
            // the verdict to pass.
            if (text.empty()) continue;
            SIZE size{};
            GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
            ++checked;
            if (size.cx > room)
                overflowing += " [" + std::to_string(GetDlgCtrlID(child)) + " \"" + utf8(text) + "\" " +
                               std::to_string(size.cx) + ">" + std::to_string(room) + "]";
        }
        SelectObject(dc, old);
        ReleaseDC(child, dc);
    }
    t.check(overflowing.empty() && checked > 0,
            std::string("every text of ") + name + " fits its control (" + std::to_string(checked) + " texts)",
            overflowing);
}

// If the image cannot be opened, the content line is not checked.
void open_image(Tally& t, HWND main, const std::wstring& image, const wchar_t* content) {
    if (!open_image_file(t, main, image)) return;
    t.check(wait_text(main, IDC_CONTENT, content), "the image shows \"" + utf8(content) + "\"", shown(main, IDC_CONTENT));
}

// Vardel A made three cylinders larger runs past the end of the disk:
// "Perform Init" refuses it at once, with no "Are you sure?" first. Three
// presses of "<" give the proposal back.
void check_over_large_layout_refused(Tally& t, HWND init) {
    HWND list = GetDlgItem(init, IDC_VI_LIST);
    send(list, LB_SETCURSEL, 0);
    post_command(init, IDC_VI_LIST, LBN_SELCHANGE);
    // Vardel A is selected first so that each of the three posted "bigger" clicks grows it by one
    // cylinder.
    for (int i = 0; i < 3; ++i) post_command(init, IDC_VI_BIGGER, BN_CLICKED);
    // "Free:" turning negative shows that the layout now runs past the end of the disk.
    t.check(wait_for<bool>([init] { return item_text(init, IDC_VI_FREE).rfind(L"-", 0) == 0; }),
            "three cylinders more for Vardel A make \"Free:\" negative", shown(init, IDC_VI_FREE));
    post_command(init, IDC_VI_PERFORM, BN_CLICKED);
    HWND box = wait_for<HWND>([init] { return message_box_of(init); });
    if (!t.check(box != nullptr, "\"Perform Init\" answers the over-large layout")) return;
    t.check(text_of(box) == L"Init refused" && item_text(box, MESSAGE_TEXT) != L"Are you sure?",
            "it is refused with no question first",
            utf8(text_of(box)) + " / " + utf8(item_text(box, MESSAGE_TEXT)));
    post_command(box, IDOK, BN_CLICKED);
    t.check(wait_for<bool>([box] { return !IsWindow(box); }), "OK closes the refusal");
    // The pause lets a late "Are you sure?" appear before its absence is checked.
    Sleep(300);
    t.check(message_box_of(init) == nullptr, "nothing is asked after the refusal");
    for (int i = 0; i < 3; ++i) post_command(init, IDC_VI_SMALLER, BN_CLICKED);
    // Three "<" presses must bring back the exact proposed line, so the real init below uses the
    // proposal.
    t.check(wait_for<bool>([list] { return list_line(list, 0) == L"A -   384 KB    48"; }),
            "three presses of \"<\" give Vardel A its proposed size back", utf8(list_line(list, 0)));
}

void check_init(Tally& t, HWND main) {
    post_command(main, IDC_INIT, STN_CLICKED);
    HWND init = wait_dialog(main, INIT_CAPTION);
    if (!t.check(init != nullptr, "\"Init\" opens dialog 201")) return;
    check_centred_on_owner(t, init, main, "dialog 201");
    check_columns_line_up(t, GetDlgItem(init, IDC_VI_LIST), "dialog 201's Vardel list");
    t.check(send(GetDlgItem(init, IDC_VI_LIST), LB_GETCOUNT) == 36, "dialog 201 lists 36 Vardels");
    t.check(list_line(GetDlgItem(init, IDC_VI_LIST), 0) == L"A -   384 KB    48", "the line of Vardel A",
            utf8(list_line(GetDlgItem(init, IDC_VI_LIST), 0)));
    t.check(item_text(init, IDC_VI_CAPACITY) == L"8192 KB", "the disk capacity", shown(init, IDC_VI_CAPACITY));
    t.check(item_text(init, IDC_VI_DATA_AT_EDIT) == L"1", "data at cylinder 1", shown(init, IDC_VI_DATA_AT_EDIT));
    check_texts_fit_here(t, init, "dialog 201");
    check_texts_fit(t, init, "dialog 201");

    // Runs before the real init and leaves the layout as proposed.
    check_over_large_layout_refused(t, init);

    post_command(init, IDC_VI_PERFORM, BN_CLICKED);
    HWND question = wait_for<HWND>([init] { return message_box_of(init); });
    if (!t.check(question != nullptr, "\"Perform Init\" asks first")) return;
    t.check(text_of(question) == L"DATA LOSS DANGER!", "the question's caption", utf8(text_of(question)));
    t.check(item_text(question, MESSAGE_TEXT) == L"Are you sure?", "the question reads \"Are you sure?\"");
    post_command(question, IDOK, BN_CLICKED);
    t.check(wait_for<bool>([question] { return !IsWindow(question); }), "OK closes the question");
    // The pause lets a late box show before the check that none came.
    Sleep(500);
    t.check(message_box_of(init) == nullptr, "the init ends without a message box");
    t.check(wait_text(init, IDC_VI_RESULT, L"Vardels created."), "dialog 201 says the Vardels were created",
            shown(init, IDC_VI_RESULT));
    post_command(init, IDC_VI_EXIT, BN_CLICKED);
    t.check(wait_for<bool>([init] { return !IsWindow(init); }), "\">> EXIT >>\" closes dialog 201");
    // The main window shows 8 heads again, matching the 8 x 32 x 64 image.
    t.check(wait_text(main, IDC_HEADS, L"8"), "the main window shows the geometry again", shown(main, IDC_HEADS));
    t.check(wait_text(main, IDC_CONTENT, L"Vardel DoS 16-bit"), "the content line shows the new Vardel disk",
            shown(main, IDC_CONTENT));
}

// The last file of Vardel A picked and erased: it leaves the CAT and
// "Selected/copied:" both, and the status line counts it.
void check_erase(Tally& t, HWND browser) {
    HWND vardels = GetDlgItem(browser, IDC_VB_VARDELS);
    HWND cat = GetDlgItem(browser, IDC_VB_CAT);
    HWND picked = GetDlgItem(browser, IDC_VB_SELECTION);
    // check_browser leaves Vardel B chosen, so Vardel A is chosen again and its CAT reloaded
    // before a file is picked.
    send(vardels, LB_SETCURSEL, 0);
    post_command(browser, IDC_VB_VARDELS, LBN_SELCHANGE);
    if (!t.check(wait_for<bool>([cat] { return send(cat, LB_GETCOUNT) == 3; }), "Vardel A lists 3 files again"))
        return;
    send(cat, LB_SETCURSEL, 2);
    post_command(browser, IDC_VB_CAT, LBN_SELCHANGE);
    t.check(wait_for<bool>([picked] { return send(picked, LB_GETCOUNT) == 1; }), "the last file is picked");
    post_command(browser, IDC_VB_ERASE, BN_CLICKED);
    t.check(wait_text(browser, IDC_VB_TRINFO, L"1 files erased."), "\"Erase sel.\" erases it",
            shown(browser, IDC_VB_TRINFO));
    t.check(wait_for<bool>([cat] { return send(cat, LB_GETCOUNT) == 2; }), "the CAT lists 2 files");
    // Read once, after the CAT already dropped to 2 lines.
    t.check(send(picked, LB_GETCOUNT) == 0, "\"Selected/copied:\" no longer lists the erased file");
    HWND box = message_box_of(browser);
    t.check(box == nullptr, "no message box after the erase", box ? utf8(item_text(box, MESSAGE_TEXT)) : "");
    // Any stray box is closed so it does not block the steps after the erase.
    if (box) post_command(box, IDOK, BN_CLICKED);
}

void check_browser(Tally& t, HWND main) {
    post_command(main, IDC_FILE_TRANSFER, STN_CLICKED);
    HWND browser = wait_dialog(main, BROWSER_CAPTION);
    if (!t.check(browser != nullptr, "\"File transfer\" opens dialog 155 on the Vardel disk")) return;
    check_centred_on_owner(t, browser, main, "dialog 155");
    HWND cat = GetDlgItem(browser, IDC_VB_CAT);
    send(GetDlgItem(browser, IDC_VB_VARDELS), LB_SETCURSEL, 0);
    post_command(browser, IDC_VB_VARDELS, LBN_SELCHANGE);
    t.check(wait_for<bool>([cat] { return send(cat, LB_GETCOUNT) == 3; }), "the CAT of Vardel A lists its 3 files");
    check_columns_line_up(t, cat, "dialog 155's CAT");
    t.check(send(GetDlgItem(browser, IDC_VB_VARDELS), LB_GETCOUNT) == 36, "dialog 155 lists 36 Vardels");
    t.check(list_line(GetDlgItem(browser, IDC_VB_VARDELS), 0) == L"A:  384 KB", "the line of Vardel A",
            utf8(list_line(GetDlgItem(browser, IDC_VB_VARDELS), 0)));
    t.check(item_text(browser, IDC_VB_HEADERLESS) == L"hl", "the headerless prefix starts as \"hl\"");
    send(GetDlgItem(browser, IDC_VB_VARDELS), LB_SETCURSEL, 1);
    post_command(browser, IDC_VB_VARDELS, LBN_SELCHANGE);
    t.check(wait_for<bool>([browser] { return item_text(browser, IDC_VB_UFINFO).rfind(L"Used: 0 KB, Free: ", 0) == 0; }),
            "choosing Vardel B shows its used and free space", shown(browser, IDC_VB_UFINFO));
    check_erase(t, browser);
    // check_erase left Vardel A chosen, so Vardel B is chosen again before "Guess geo.".
    send(GetDlgItem(browser, IDC_VB_VARDELS), LB_SETCURSEL, 1);
    post_command(browser, IDC_VB_VARDELS, LBN_SELCHANGE);
    post_command(browser, IDC_VB_GUESS, BN_CLICKED);
    t.check(wait_text(browser, IDC_VB_TRINFO, L"256 is Sec/tr*Heads "), "\"Guess geo.\" finds 256",
            shown(browser, IDC_VB_TRINFO));
    t.check(wait_text(browser, IDC_VB_UFINFO, L"No Vardel chosen."),
            "after the guess UFinfo keeps no figures of the Vardel it no longer shows", shown(browser, IDC_VB_UFINFO));
    check_texts_fit_here(t, browser, "dialog 155");
    check_texts_fit(t, browser, "dialog 155");
    // Both clicks are posted, so "Span" is handled before "Exit". The main window's start sector
    // must then read 1024.
    post_command(browser, IDC_VB_SPAN, STN_CLICKED);
    post_command(browser, IDC_VB_EXIT, BN_CLICKED);
    t.check(wait_for<bool>([browser] { return !IsWindow(browser); }), "\"Exit\" closes dialog 155");
    t.check(wait_text(main, IDC_START_SECTOR, L"1024"), "the span of Vardel B is handed back",
            shown(main, IDC_START_SECTOR));
}

// Returns 2 on a wrong argument count and 1 without a main window. Otherwise it returns 0, and
// failed checks stay recorded in `t`.
int run_vardel_init(Tally& t, const std::vector<std::wstring>& args) {
    if (args.size() != 1) return 2;
    HWND main = wait_for<HWND>(find_main_window);
    if (!t.check(main != nullptr, "the main window is up")) return 1;
    // A zero-filled image is expected to show " " as its content line.
    open_image(t, main, args[0], L" ");
    check_init(t, main);
    return 0;
}

int run_vardel_browse(Tally& t, const std::vector<std::wstring>& args) {
    if (args.size() != 1) return 2;
    HWND main = wait_for<HWND>(find_main_window);
    if (!t.check(main != nullptr, "the main window is up")) return 1;
    open_image(t, main, args[0], L"Vardel DoS 16-bit");
    check_browser(t, main);
    return 0;
}

DriverCommand vardel_init{"vardel-init", "IMAGE", run_vardel_init};
DriverCommand vardel_browse{"vardel-browse", "IMAGE", run_vardel_browse};

}  // namespace
}  // namespace wine_driver
