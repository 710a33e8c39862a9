// The GemDos browser (dialog 301) under Wine: open an Atari image, choose
// its partition, walk into a folder, choose the destination and extract
// everything in the folder; the dialog opens centred on the main window,
// every text of it fits its control and its lists keep their columns.
//
//   wine-driver gemdos-open IMAGE    up to the folder, the dialog left open
//   wine-driver gemdos-extract DEST  the rest, and the dialog closed
//   wine-driver gemdos-seek IMAGE BACKUP PARTITION_IMAGE
//                                    the image with sector 0 wiped: the hint,
//                                    Seek P, Write PT, the partition copy
#include "driver.h"

namespace wine_driver {
namespace {

// Drives dialog 301 through three commands. gemdos-open picks the second partition, walks into
// AUTO and checks the layout. gemdos-extract does not open the dialog: it looks for the one
// gemdos-open left open and fails with 1 if there is none, so it must run after gemdos-open.
// gemdos-seek runs on its own, from the main window to a closed dialog. wait_browser and
// browser_file_dialog find the dialogs by polling the owned windows, find_line turns list text
// into an index, and text_width feeds the fit checks in check_lines_and_pictures.
constexpr wchar_t BROWSER_CAPTION[] = L"GemDos, FAT16, BigDOS file browse, transfer & partition extract";

// Scans every line and compares its whole text, returning the first match. An empty list leaves
// the loop unrun and gives -1, the same as no match.
int find_line(HWND list, const std::wstring& line) {
    const auto count = send(list, LB_GETCOUNT);
    for (int i = 0; i < count; ++i)
        if (list_line(list, i) == line) return i;
    return -1;
}

// Width in pixels of `text` in the control's font as this process can reach
// it: a font handle of the program does not select here, so the system font
// stands in, which is wider than the dialog's own.
int text_width(HWND control, const std::wstring& text) {
    HDC dc = GetDC(control);
    auto font = reinterpret_cast<HFONT>(send(control, WM_GETFONT));
    // With no font set on the control, WM_GETFONT gives null, the DC keeps its default font and
    // `old` stays null, so nothing is restored below.
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return size.cx;
}

// Every text label and button caption, and every line of both lists, fits
// the width of its control; every picture button shows its picture.
void check_lines_and_pictures(Tally& t, HWND dialog) {
    // Both counters take part in the verdict below. It needs more than 10 texts and exactly 7
    // pictures, so a dialog that shows fewer controls fails even when no text overflows.
    int texts = 0, pictures = 0;
    std::string misfits;
    for (HWND control : descendants(dialog)) {
        const std::wstring kind = class_of(control);
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        RECT area{};
        GetClientRect(control, &area);
        // A bitmap static is counted as a picture and never measured as text. A null STM_GETIMAGE
        // means no bitmap was set, and the control ID goes into the report.
        if (kind == L"Static" && (style & SS_TYPEMASK) == SS_BITMAP) {
            ++pictures;
            if (!send(control, STM_GETIMAGE, IMAGE_BITMAP)) misfits += " picture " + std::to_string(GetDlgCtrlID(control));
            continue;
        }
        if (kind == L"ListBox") {
            const auto count = send(control, LB_GETCOUNT);
            for (int i = 0; i < count; ++i) {
                ++texts;
                // GetClientRect puts left at 0, so area.right is the usable width. List lines get
                // no margin, unlike buttons.
                if (text_width(control, list_line(control, i)) > area.right)
                    misfits += " \"" + utf8(list_line(control, i)) + "\"";
            }
            continue;
        }
        if (kind != L"Static" && kind != L"Button") continue;
        const std::wstring text = text_of(control);
        // Empty texts and a single space are blank placeholders, like the " " the result line
        // holds when idle. They are neither measured nor counted.
        if (text.empty() || text == L" ") continue;
        ++texts;
        // A button caption needs 6 pixels beyond its text. A 50-pixel caption in a 55-pixel button
        // fails, because 56 > 55.
        const int margin = kind == L"Button" ? 6 : 0;
        if (text_width(control, text) + margin > area.right) misfits += " \"" + utf8(text) + "\"";
    }
    t.check(misfits.empty() && texts > 10 && pictures == 7,
            "every text of dialog 301 fits its control and its 7 pictures show (" + std::to_string(texts) + " texts)",
            misfits);

    // Every control lies inside the dialog's client area.
    RECT inside{};
    GetClientRect(dialog, &inside);
    std::string outside;
    for (HWND control : descendants(dialog)) {
        // Only the dialog's direct children are tested. Controls nested inside another child are
        // skipped.
        if (GetParent(control) != dialog) continue;
        RECT r{};
        GetWindowRect(control, &r);
        // Maps the screen rectangle into the dialog's client coordinates as two POINTs. That makes
        // it comparable with `inside`, whose origin is 0,0.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
        if (r.left < 0 || r.top < 0 || r.right > inside.right || r.bottom > inside.bottom)
            outside += " " + std::to_string(GetDlgCtrlID(control));
    }
    t.check(outside.empty(), "every control of dialog 301 lies inside it", outside);

}

// Polls until a dialog owned by `main` has exactly the browser caption. Callers treat a null
// result as the dialog never appearing.
HWND wait_browser(HWND main) {
    return wait_for<HWND>([main] {
        return owned_dialog(main, [](HWND w) { return text_of(w) == BROWSER_CAPTION; });
    });
}

// Returns 2 on a wrong argument count and 1 when a step needed by the following ones fails.
// Otherwise it returns 0, and failed checks stay recorded in `t` only.
int run_gemdos_open(Tally& t, const std::vector<std::wstring>& args) {
    if (args.size() != 1) return 2;
    const std::wstring& image = args[0];
    HWND main = wait_for<HWND>(find_main_window);
    if (!t.check(main != nullptr, "the main window is up")) return 1;

    if (!open_image_file(t, main, image)) return 1;
    // The product field is compared with the last 25 characters of the path. A 40-character path
    // is compared from index 15 on; a path of 25 or fewer is compared whole.
    const std::wstring tail = image.size() > 25 ? image.substr(image.size() - 25) : image;
    t.check(wait_text(main, IDC_PRODUCT, tail), "the Atari image is selected", shown(main, IDC_PRODUCT));

    post_command(main, IDC_FILE_TRANSFER, STN_CLICKED);
    HWND browser = wait_browser(main);
    if (!t.check(browser != nullptr, "\"File transfer\" opens dialog 301 with its caption")) return 1;
    check_centred_on_owner(t, browser, main, "dialog 301");
    HWND parts = GetDlgItem(browser, IDC_GD_PARTITIONS);
    HWND files = GetDlgItem(browser, IDC_GD_FILES);
    // The dialog fills the partition list after it appears, so the count is polled rather than
    // read once.
    t.check(wait_for<bool>([parts] { return send(parts, LB_GETCOUNT) == 2; }), "the partition list has two lines");
    t.check(list_line(parts, 1) == L"Primary: 8192 KB", "the second partition reads \"Primary: 8192 KB\"",
            utf8(list_line(parts, 1)));

    // LB_SETCURSEL does not notify the dialog, so the LBN_SELCHANGE command is posted by hand to
    // make it load the partition.
    send(parts, LB_SETCURSEL, 1);
    post_command(browser, IDC_GD_PARTITIONS, LBN_SELCHANGE);
    t.check(wait_text(browser, IDC_GD_WHERE, L"ROOT"), "choosing it shows ROOT", shown(browser, IDC_GD_WHERE));
    const int autos = wait_for<int>([files] { return find_line(files, L"AUTO    .     DIR") + 1; }) - 1;
    if (!t.check(autos >= 0, "the root lists AUTO as a folder")) return 1;
    t.check(wait_for<bool>([browser] { return item_text(browser, IDC_GD_SPACE).rfind(L"Used: ", 0) == 0; }),
            "the free-space line is shown", shown(browser, IDC_GD_SPACE));

    // LB_SETSEL marks just the AUTO line in the multi-selection file list before "Open Dir" is
    // posted.
    send(files, LB_SETSEL, TRUE, autos);
    post_command(browser, IDC_GD_OPEN_DIR, STN_CLICKED);
    t.check(wait_text(browser, IDC_GD_WHERE, L"/AUTO/"), "\"Open Dir\" walks into /AUTO/", shown(browser, IDC_GD_WHERE));
    t.check(wait_for<bool>([files] { return find_line(files, L"GAMES   .OLD  DIR") >= 0; }),
            "AUTO lists GAMES.OLD");
    // The layout checks run on the dialog as it shows /AUTO/. It stays open for gemdos-extract.
    check_lines_and_pictures(t, browser);
    check_columns_line_up(t, files, "dialog 301's file list");
    wine_driver::check_texts_fit(t, browser, "dialog 301");
    return 0;
}

int run_gemdos_extract(Tally& t, const std::vector<std::wstring>& args) {
    if (args.size() != 1) return 2;
    const std::wstring& dest = args[0];
    HWND main = wait_for<HWND>(find_main_window);
    // A missing main window also yields a null browser, so the one check below covers both cases.
    HWND browser = main ? wait_browser(main) : nullptr;
    if (!t.check(browser != nullptr, "dialog 301 is still open")) return 1;
    HWND files = GetDlgItem(browser, IDC_GD_FILES);

    post_command(browser, IDC_GD_DEST_DIR, STN_CLICKED);
    // The destination dialog is the owned window of the browser that contains the file-name edit
    // control.
    HWND dest_dialog = wait_for<HWND>([browser] {
        return owned_dialog(browser, [](HWND w) { return descendant_with_id(w, FILE_NAME_EDIT) != nullptr; });
    });
    if (!t.check(dest_dialog != nullptr, "\"Dest Dir\" opens a file dialog of the browser")) return 1;
    // The field is read both as a direct item and as a nested descendant of the dialog; either one
    // holding "d" passes.
    t.check(utf8(item_text(dest_dialog, FILE_NAME_EDIT)) == "d" ||
                utf8(text_of(descendant_with_id(dest_dialog, FILE_NAME_EDIT))) == "d",
            "its file name field holds d");
    choose_file(dest_dialog, dest + L"\\d");
    // The file dialog closing is the only sign that the typed path was accepted.
    t.check(wait_for<bool>([dest_dialog] { return !IsWindow(dest_dialog); }), "the destination is taken");

    post_command(browser, IDC_GD_SELECT_ALL, BN_CLICKED);
    // Every line is selected once the selection count equals the line count.
    t.check(wait_for<bool>([files] { return send(files, LB_GETSELCOUNT) == send(files, LB_GETCOUNT); }),
            "\"Select all\" selects every line");
    post_command(browser, IDC_GD_EXTRACT, STN_CLICKED);
    // The file is two levels deep, under GAMES.OLD. Its presence shows that the extraction went
    // into subfolders.
    const std::wstring deepest = dest + L"\\GAMES.OLD\\GAME.PRG";
    t.check(wait_for<bool>([&] { return GetFileAttributesW(deepest.c_str()) != INVALID_FILE_ATTRIBUTES; }),
            "\"Extract\" writes GAMES.OLD\\GAME.PRG");
    t.check(wait_text(browser, IDC_GD_WHERE, L"2 files extracted."), "310 ends the extraction with its count",
            shown(browser, IDC_GD_WHERE));
    t.check(wait_for<bool>([files] { return find_line(files, L"GAMES   .OLD  DIR") >= 0; }),
            "the file list shows /AUTO/ again after the walk");
    t.check(item_text(browser, IDC_GD_NAME) == L"RUN.PRG", "311 shows the last name handled as NAME.EXT",
            shown(browser, IDC_GD_NAME));
    t.check(item_text(browser, IDC_GD_RESULT) == L" ", "no entry failed", shown(browser, IDC_GD_RESULT));

    post_command(browser, IDC_GD_CLOSE, STN_CLICKED);
    t.check(wait_for<bool>([browser] { return !IsWindow(browser); }), "the close button ends the dialog");
    t.check(wait_for<bool>([main] { return IsWindowEnabled(main) != FALSE; }), "the main window is back");
    return 0;
}

HWND browser_file_dialog(HWND browser) {
    return wait_for<HWND>([browser] {
        return owned_dialog(browser, [](HWND w) { return descendant_with_id(w, FILE_NAME_EDIT) != nullptr; });
    });
}

// A disk whose sector 0 was wiped: dialog 301 says that no table was found
// and points to "Seek P"; "Seek P", "Write PT" and the partition copy each
// end with a line of what is now true.
int run_gemdos_seek(Tally& t, const std::vector<std::wstring>& args) {
    // args[1] receives the old sector 0 from "Write PT", and args[2] receives the partition copy.
    if (args.size() != 3) return 2;
    const std::wstring& image = args[0];
    HWND main = wait_for<HWND>(find_main_window);
    if (!t.check(main != nullptr, "the main window is up")) return 1;
    if (!open_image_file(t, main, image)) return 1;
    const std::wstring tail = image.size() > 25 ? image.substr(image.size() - 25) : image;
    t.check(wait_text(main, IDC_PRODUCT, tail), "the wiped image is selected", shown(main, IDC_PRODUCT));

    post_command(main, IDC_FILE_TRANSFER, STN_CLICKED);
    HWND browser = wait_browser(main);
    if (!t.check(browser != nullptr, "\"File transfer\" opens dialog 301 on it")) return 1;
    HWND parts = GetDlgItem(browser, IDC_GD_PARTITIONS);
    HWND files = GetDlgItem(browser, IDC_GD_FILES);
    t.check(wait_text(browser, IDC_GD_WHERE, L"No partition table found."), "310 says no table was found",
            shown(browser, IDC_GD_WHERE));
    t.check(item_text(browser, IDC_GD_SPACE) == L"\"Seek P\" searches for partitions.", "313 points to \"Seek P\"",
            shown(browser, IDC_GD_SPACE));
    // These counts are read once, not polled. They are read after 310 already shows its message.
    t.check(send(parts, LB_GETCOUNT) == 0 && send(files, LB_GETCOUNT) == 0, "both lists are empty");

    post_command(browser, IDC_GD_SEEK, BN_CLICKED);
    t.check(wait_text(browser, IDC_GD_WHERE, L"1 partition found."), "\"Seek P\" ends with what it found, no colons left",
            shown(browser, IDC_GD_WHERE));
    t.check(send(files, LB_GETCOUNT) == 1 && list_line(files, 0) == L"8192  8 MB", "the file list shows the find",
            send(files, LB_GETCOUNT) > 0 ? utf8(list_line(files, 0)) : "empty");
    t.check(item_text(browser, IDC_GD_SPACE) == L" ", "313 shows no used/free line", shown(browser, IDC_GD_SPACE));

    post_command(browser, IDC_GD_WRITE_PT, BN_CLICKED);
    HWND save = browser_file_dialog(browser);
    if (!t.check(save != nullptr, "\"Write PT\" asks where the old sector 0 goes")) return 1;
    choose_file(save, args[1]);
    t.check(wait_text(browser, IDC_GD_WHERE, L"1 entry written to sector 0."), "\"Write PT\" says what it wrote",
            shown(browser, IDC_GD_WHERE));
    // After "Write PT" the partition list is refilled from the new table and must hold exactly one
    // line.
    t.check(wait_for<bool>([parts] { return send(parts, LB_GETCOUNT) == 1; }), "the new table lists the partition");

    send(parts, LB_SETCURSEL, 0);
    post_command(browser, IDC_GD_PARTITIONS, LBN_SELCHANGE);
    t.check(wait_text(browser, IDC_GD_WHERE, L"ROOT"), "choosing it shows ROOT", shown(browser, IDC_GD_WHERE));
    t.check(wait_for<bool>([browser] { return item_text(browser, IDC_GD_SPACE).rfind(L"Used: ", 0) == 0; }),
            "and its used/free line", shown(browser, IDC_GD_SPACE));

    // The copy starts from a click on the "Partitions:" label, sent as STN_CLICKED like the other
    // labels.
    post_command(browser, IDC_GD_PARTITIONS_LABEL, STN_CLICKED);
    HWND target = browser_file_dialog(browser);
    if (!t.check(target != nullptr, "a click on \"Partitions:\" asks for the image file")) return 1;
    choose_file(target, args[2]);
    t.check(wait_text(browser, IDC_GD_WHERE, L"Partition copied: 16384 sectors to part.img."),
            "the partition copy ends with its result", shown(browser, IDC_GD_WHERE));
    // Checked once, right after the result line, not polled.
    t.check(message_box_of(browser) == nullptr, "no message box on the way");

    post_command(browser, IDC_GD_CLOSE, STN_CLICKED);
    t.check(wait_for<bool>([browser] { return !IsWindow(browser); }), "the close button ends the dialog");
    t.check(wait_for<bool>([main] { return IsWindowEnabled(main) != FALSE; }), "the main window is back");
    return 0;
}

const DriverCommand gemdos_open{"gemdos-open", "IMAGE", run_gemdos_open};
const DriverCommand gemdos_extract{"gemdos-extract", "DEST", run_gemdos_extract};
const DriverCommand gemdos_seek{"gemdos-seek", "IMAGE BACKUP PARTITION_IMAGE", run_gemdos_seek};

}  // namespace
}  // namespace wine_driver
