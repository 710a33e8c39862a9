// The writing side of the GemDos browser (dialog 301) under Wine: open an
// Atari image, choose its partition, add three PC files with "Add files" and
// make a folder with "New folder"; run_e2e.sh then checks them with mtools.
//
//   wine-driver gemdos-write IMAGE FILE1 FILE2 FILE3 FOLDER
#include "driver.h"

namespace wine_driver {
namespace {

// Fills a partition of an Atari image through dialog 301 in one command, leaving the image for
// run_e2e.sh to inspect. After opening the image and the first partition, add_one is run once per
// PC file. It opens a file dialog owned by the browser through browser_file_dialog, waits for the
// new line with has_line, and handles the optional "Names shortened" box. A folder is then made
// from args[4], the same name is refused, and the dialog is closed. Each step expects the previous
// box to be gone, so boxes are closed and waited on before going on.
constexpr wchar_t BROWSER_CAPTION[] = L"GemDos, FAT16, BigDOS file browse, transfer & partition extract";

// Returns true on the first line whose whole text matches, and false for an empty list.
bool has_line(HWND list, const std::wstring& line) {
    const auto count = send(list, LB_GETCOUNT);
    for (int i = 0; i < count; ++i)
        if (list_line(list, i) == line) return true;
    return false;
}

// Finds the file dialog the same way as the destination lookup in the gemdos commands: an owned
// window of the browser with a file-name edit control.
HWND browser_file_dialog(HWND browser) {
    return wait_for<HWND>([browser] {
        return owned_dialog(browser, [](HWND w) { return descendant_with_id(w, FILE_NAME_EDIT) != nullptr; });
    });
}

// "Add files" with one PC file; its line must appear in the file list, 310
// end with `result` and 311 show `name`. A name made shorter is named in a
// box "Names shortened" with `renamed`; any other name gets no box.
void add_one(Tally& t, HWND browser, const std::wstring& file, const std::wstring& line, const std::wstring& name,
             const std::wstring& result, const std::wstring& renamed = L"") {
    // A missing file dialog only ends this call. The caller still goes on to the next file.
    post_command(browser, IDC_GD_ADD_FILES, STN_CLICKED);
    HWND chooser = browser_file_dialog(browser);
    if (!t.check(chooser != nullptr, "\"Add files\" opens a file dialog of the browser")) return;
    choose_file(chooser, file);
    HWND files = GetDlgItem(browser, IDC_GD_FILES);
    // The lambda captures by reference, which holds because `files` and `line` outlive the wait
    // inside this call.
    t.check(wait_for<bool>([&] { return has_line(files, line); }), "the file list shows \"" + utf8(line) + "\"");
    t.check(wait_text(browser, IDC_GD_WHERE, result), "310 ends the run with \"" + utf8(result) + "\"",
            shown(browser, IDC_GD_WHERE));
    t.check(item_text(browser, IDC_GD_NAME) == name, "311 shows " + utf8(name) + ", as extraction shows names",
            shown(browser, IDC_GD_NAME));
    // A box would appear asynchronously, so the 300 ms pause lets a late one show before its
    // absence is checked.
    if (renamed.empty()) {
        Sleep(300);
        t.check(message_box_of(browser) == nullptr, "no message box after adding " + utf8(line));
        return;
    }
    HWND box = wait_for<HWND>([browser] { return message_box_of(browser); });
    if (!t.check(box != nullptr, "a box names the shortened name")) return;
    // The message must match in full, for example "Added under a shorter name:\nread me.txt as
    // READ_ME.TXT".
    t.check(text_of(box) == L"Names shortened" &&
                item_text(box, MESSAGE_TEXT) == L"Added under a shorter name:\n" + renamed,
            "\"Names shortened\" says " + utf8(renamed),
            utf8(text_of(box)) + " / " + utf8(item_text(box, MESSAGE_TEXT)));
    // The box is closed and waited on so the next "Add files" does not find it as its own box.
    post_command(box, IDOK, BN_CLICKED);
    wait_for<bool>([box] { return !IsWindow(box); });
}

int run_gemdos_write(Tally& t, const std::vector<std::wstring>& args) {
    if (args.size() != 5) return 2;
    const std::wstring& image = args[0];
    HWND main = wait_for<HWND>(find_main_window);
    if (!t.check(main != nullptr, "the main window is up")) return 1;

    if (!open_image_file(t, main, image)) return 1;
    const std::wstring tail = image.size() > 25 ? image.substr(image.size() - 25) : image;
    t.check(wait_text(main, IDC_PRODUCT, tail), "the Atari image is selected", shown(main, IDC_PRODUCT));

    post_command(main, IDC_FILE_TRANSFER, STN_CLICKED);
    HWND browser = wait_for<HWND>([main] {
        return owned_dialog(main, [](HWND w) { return text_of(w) == BROWSER_CAPTION; });
    });
    if (!t.check(browser != nullptr, "\"File transfer\" opens dialog 301")) return 1;
    HWND parts = GetDlgItem(browser, IDC_GD_PARTITIONS);
    if (!t.check(wait_for<bool>([parts] { return send(parts, LB_GETCOUNT) >= 1; }), "a partition is listed"))
        return 1;
    send(parts, LB_SETCURSEL, 0);
    post_command(browser, IDC_GD_PARTITIONS, LBN_SELCHANGE);
    t.check(wait_text(browser, IDC_GD_WHERE, L"ROOT"), "choosing it shows ROOT", shown(browser, IDC_GD_WHERE));
    // Taken before any file is added; the check after "New folder" only needs the line to differ
    // from it.
    const std::wstring space_before = item_text(browser, IDC_GD_SPACE);

    add_one(t, browser, args[1], L"GAME    .PRG  5000", L"GAME.PRG", L"1 file added.");
    add_one(t, browser, args[2], L"READ_ME .TXT  2", L"READ_ME.TXT", L"1 file added, 1 name shortened.",
            L"read me.txt as READ_ME.TXT");
    add_one(t, browser, args[3], L"LONGFILE.BIN  3", L"LONGFILE.BIN", L"1 file added, 1 name shortened.",
            L"LONGFILENAME.BIN as LONGFILE.BIN");

    HWND name_field = GetDlgItem(browser, IDC_GD_FOLDER_NAME);
    // WM_SETTEXT is sent, so it is handled before the posted "New folder" command and the name is
    // in the field when the command runs.
    send(name_field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(args[4].c_str()));
    post_command(browser, IDC_GD_NEW_FOLDER, STN_CLICKED);
    HWND files = GetDlgItem(browser, IDC_GD_FILES);
    // The line pads the name to 8 characters and adds the empty extension and DIR. "DOCS" becomes
    // "DOCS    .     DIR", and a longer name is cut to its first 8 characters.
    std::wstring folder_line = args[4];
    folder_line.resize(8, L' ');
    folder_line += L".     DIR";
    t.check(wait_for<bool>([&] { return has_line(files, folder_line); }), "\"New folder\" lists the folder");
    t.check(wait_for<bool>([&] { return item_text(browser, IDC_GD_SPACE) != space_before; }),
            "the free-space line changed", shown(browser, IDC_GD_SPACE));

    // The same folder again is refused with its caption.
    post_command(browser, IDC_GD_NEW_FOLDER, STN_CLICKED);
    // The name is still in the field, so the second click asks for the same folder again.
    HWND refusal = wait_for<HWND>([browser] { return message_box_of(browser); });
    // The texts are checked and the box is closed only when it appears; the dialog is closed
    // either way.
    if (t.check(refusal != nullptr, "the same folder name again is refused")) {
        t.check(text_of(refusal) == L"Name already in Dir." && item_text(refusal, MESSAGE_TEXT) == L"Name exists!",
                "with \"Name exists!\" under \"Name already in Dir.\"",
                utf8(text_of(refusal)) + " / " + utf8(item_text(refusal, MESSAGE_TEXT)));
        post_command(refusal, IDOK, BN_CLICKED);
        wait_for<bool>([refusal] { return !IsWindow(refusal); });
    }

    post_command(browser, IDC_GD_CLOSE, STN_CLICKED);
    t.check(wait_for<bool>([browser] { return !IsWindow(browser); }), "the close button ends the dialog");
    t.check(wait_for<bool>([main] { return IsWindowEnabled(main) != FALSE; }), "the main window is back");
    return 0;
}

const DriverCommand gemdos_write{"gemdos-write", "IMAGE FILE1 FILE2 FILE3 FOLDER", run_gemdos_write};

}  // namespace
}  // namespace wine_driver
