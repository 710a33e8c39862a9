// Drives the running windowed program from another process, the way a user
// would, and checks what its windows show. Run under Wine by run_e2e.sh:
//
//   wine-driver.exe check IMAGE OUTPUT BIG BIG_OUTPUT
//                                        start-up state, open IMAGE (a 1 MiB
//                                        RAW image), convert it into OUTPUT
//                                        (HDF), cancel a write of IMAGE, open
//                                        a tool dialog; then open BIG (a large
//                                        RAW image) and stop its conversion
//                                        into BIG_OUTPUT with a right click
//                                        (a drive clicked meanwhile is not
//                                        selected); every text of the main
//                                        window fits its control
//   wine-driver.exe wait                 waits for the main window and prints
//                                        "window X Y WIDTH HEIGHT" (screen pixels)
//   wine-driver.exe close                Esc on the main window; the program
//                                        must end with exit code 0
//
// IMAGE and OUTPUT are Windows paths. Every check prints one line; the last
// line is "N passed, M failed", and the exit code is 1 when M is not 0.
#include "driver.h"

using namespace wine_driver;

namespace {

// Each expected control is looked up by its dialog ID. Its class name is compared ignoring case,
// so "BUTTON" would also pass for L"Button". Its text is compared only when the table gives one.
// Picture buttons, unnamed labels, digit-only edits and the progress range are checked after that.
void check_controls(Tally& t, HWND main) {
    struct Control {
        int id;
        const wchar_t* kind;
        const wchar_t* text;  // null: not looked at
    };
    const Control controls[] = {
        {IDC_DRIVE_LIST, L"ListBox", nullptr},
        {IDC_START_SECTOR, L"Edit", nullptr},
        {IDC_SECTOR_COUNT, L"Edit", nullptr},
        {IDC_SECTORS_PER_TRACK, L"Edit", nullptr},
        {IDC_HEADS, L"Edit", nullptr},
        {IDC_CYLINDERS, L"Edit", nullptr},
        {IDC_INFO_GROUP, L"Button", L"Info"},
        {IDC_CHS_GROUP, L"Button", L"CHS setting"},
        {IDC_FORMAT_GROUP, L"Button", L"Image format"},
        {IDC_SELECTED, L"Static", nullptr},
        {IDC_CONTENT, L"Static", nullptr},
        {IDC_COUNT_LINE, L"Static", nullptr},
        {IDC_SELECTED_IS, L"Static", L"Selected is:"},
        {IDC_PRODUCT, L"Static", nullptr},
        {IDC_RAW, L"Button", L"RAW"},
        {IDC_HDF, L"Button", L"HDF"},
        {IDC_HDF256, L"Button", L"HDF 256"},
        {IDC_SWAP_LH, L"Button", L"SWAP L/H"},
        {IDC_RWINFO, L"Static", L"RWinfo"},
        {IDC_PROGRESS, L"msctls_progress32", nullptr},
    };
    for (const Control& c : controls) {
        HWND item = GetDlgItem(main, c.id);
        const std::string name = "control " + std::to_string(c.id);
        // A missing control records one failure and skips its class and text checks, which would
        // otherwise query a null window.
        if (!t.check(item != nullptr, name + " exists")) continue;
        t.check(_wcsicmp(class_of(item).c_str(), c.kind) == 0, name + " is a " + utf8(c.kind),
                "class " + utf8(class_of(item)));
        if (c.text) t.check(text_of(item) == c.text, name + " reads \"" + utf8(c.text) + "\"", shown(main, c.id));
    }

    // These clickable images carry no text to compare. Each must be a static control in bitmap
    // mode with SS_NOTIFY, so that it sends the STN_CLICKED commands that the later checks post,
    // and it must have a bitmap loaded.
    const int pictures[] = {IDC_REFRESH,      IDC_SIZE_CHS, IDC_LBA,           IDC_HELP_BUTTON,
                            IDC_HOMESITE,     IDC_CREATE_IMAGE, IDC_INIT,      IDC_OPEN_IMAGE,
                            IDC_FILE_TRANSFER, IDC_READ,    IDC_WRITE,         IDC_QUIT};
    for (int id : pictures) {
        HWND item = GetDlgItem(main, id);
        // A missing control gets style 0, so the test on the next line fails without touching the
        // window.
        const LONG style = item ? GetWindowLongW(item, GWL_STYLE) : 0;
        // Static control types are values inside SS_TYPEMASK, not separate flags, so the masked
        // style must equal SS_BITMAP exactly; testing the SS_BITMAP bits alone could match another
        // type.
        const bool picture = item && (style & SS_TYPEMASK) == SS_BITMAP && (style & SS_NOTIFY) &&
                             send(item, STM_GETIMAGE, IMAGE_BITMAP) != 0;
        t.check(picture, "picture button " + std::to_string(id) + " shows a bitmap and reports clicks");
    }

    // Labels have no ID of their own. Each label is found by scanning every descendant whose
    // control ID has 0xFFFF in its low 16 bits (an ID of -1 gives 0xFFFF) and whose text matches
    // exactly.
    const wchar_t* labels[] = {L"Detected drives", L"Sectors from start:", L"Sector count:",
                               L"Sector/track:",   L"Heads:",              L"Cylinders:"};
    for (const wchar_t* label : labels) {
        bool found = false;
        for (HWND child : descendants(main))
            if ((GetDlgCtrlID(child) & 0xFFFF) == 0xFFFF && text_of(child) == label) found = true;
        t.check(found, "label \"" + utf8(label) + "\"");
    }

    // ES_NUMBER makes the edit refuse non-digit keystrokes. A missing edit fails this check.
    const int numeric[] = {IDC_START_SECTOR, IDC_SECTOR_COUNT, IDC_SECTORS_PER_TRACK, IDC_HEADS, IDC_CYLINDERS};
    for (int id : numeric) {
        HWND item = GetDlgItem(main, id);
        t.check(item && (GetWindowLongW(item, GWL_STYLE) & ES_NUMBER), "edit " + std::to_string(id) + " takes digits only");
    }

    HWND bar = GetDlgItem(main, IDC_PROGRESS);
    // With wParam TRUE, PBM_GETRANGE returns the low limit; with FALSE, it returns the high limit.
    // Both must match exactly, and a range of 0..100 would be reported as "0..100".
    const auto low = send(bar, PBM_GETRANGE, TRUE);
    const auto high = send(bar, PBM_GETRANGE, FALSE);
    t.check(low == 0 && high == 49, "progress bar runs from 0 to 49", std::to_string(low) + ".." + std::to_string(high));
}

// Checks the values the program fills in before any user input: the CHS fields and start sector,
// the RAW radio button, and a drive list of exactly 10 lines.
void check_start_up(Tally& t, HWND main) {
    struct Field {
        int id;
        const wchar_t* text;
    };
    const Field fields[] = {{IDC_SECTORS_PER_TRACK, L"1"}, {IDC_HEADS, L"2"}, {IDC_CYLINDERS, L"3"},
                            {IDC_START_SECTOR, L"0"}};
    for (const Field& f : fields)
        t.check(item_text(main, f.id) == f.text, "start-up field " + std::to_string(f.id) + " reads \"" +
                                                     utf8(f.text) + "\"",
                shown(main, f.id));
    t.check(IsDlgButtonChecked(main, IDC_RAW) == BST_CHECKED, "\"RAW\" is checked at start-up");
    const auto lines = send(GetDlgItem(main, IDC_DRIVE_LIST), LB_GETCOUNT);
    t.check(lines == 10, "the drive list has 10 lines", std::to_string(lines) + " lines");
}

// Stops early if the file dialog step fails. Otherwise it waits for each field to settle, since
// the program fills them in after the dialog closes.
void check_open_image(Tally& t, HWND main, const std::wstring& image) {
    if (!open_image_file(t, main, image)) return;
    t.check(wait_text(main, IDC_SELECTED, L"File selected"), "1018 reads \"File selected\"", shown(main, IDC_SELECTED));
    t.check(wait_text(main, IDC_CONTENT, L"FAT16 part."), "1019 reads \"FAT16 part.\"",
            shown(main, IDC_CONTENT));
    // 2048 is the 1 MiB image divided into 512-byte sectors: 1048576 / 512 = 2048.
    t.check(wait_text(main, IDC_SECTOR_COUNT, L"2048"), "1011 holds the 2048 sectors of the image",
            shown(main, IDC_SECTOR_COUNT));
    // Only the last 25 characters of the path are expected. A 40-character path gives characters
    // 15..39, and a path of 25 characters or fewer is expected whole.
    const std::wstring tail = image.size() > 25 ? image.substr(image.size() - 25) : image;
    t.check(wait_text(main, IDC_PRODUCT, tail), "1022 shows the tail of the path", shown(main, IDC_PRODUCT));
}

// With an image selected, "Read from sel'd" asks for a save target. The check then polls the
// status line until it reports the whole conversion. The expected output of 1048704 bytes is 128
// bytes more than the 2048 × 512 sectors read.
void check_conversion(Tally& t, HWND main, const std::wstring& output) {
    post_command(main, IDC_READ, STN_CLICKED);
    HWND dialog = wait_file_dialog(main);
    if (!t.check(dialog != nullptr, "\"Read from sel'd\" on an image opens a save dialog")) return;
    choose_file(dialog, output);
    const std::wstring expected = L"2048 sectors copied from img. file into file of 1048704 bytes.";
    // The file dialog may ask whether to replace the file that is there.
    const bool done = wait_for<bool>([&] {
        if (IsWindow(dialog))
            if (HWND question = message_box_of(dialog))
                if (GetDlgItem(question, IDYES)) post_command(question, IDYES, BN_CLICKED);
        return item_text(main, IDC_RWINFO) == expected;
    });
    t.check(done, "the conversion reports its result line", shown(main, IDC_RWINFO));
}

// The selected image as its own source is refused; another file is asked
// about, and Cancel writes nothing.
void check_cancelled_write(Tally& t, HWND main, const std::wstring& image, const std::wstring& other) {
    // The status line is saved first, so that the final check can tell whether anything changed.
    const std::wstring before = item_text(main, IDC_RWINFO);
    post_command(main, IDC_WRITE, STN_CLICKED);
    HWND dialog = wait_file_dialog(main);
    if (!t.check(dialog != nullptr, "\"Write to sel'd\" opens a file dialog")) return;
    choose_file(dialog, image);
    // The refusal appears as a message box owned by the main window, not by the file dialog.
    HWND refusal = wait_for<HWND>([main] { return message_box_of(main); });
    if (!t.check(refusal != nullptr, "writing the image onto itself is refused")) return;
    t.check(item_text(refusal, MESSAGE_TEXT) ==
                L"The file to write is the selected image file itself. Choose another file.",
            "the refusal says why", utf8(item_text(refusal, MESSAGE_TEXT)));
    post_command(refusal, IDOK, BN_CLICKED);
    wait_for<bool>([refusal] { return !IsWindow(refusal); });

    post_command(main, IDC_WRITE, STN_CLICKED);
    dialog = wait_file_dialog(main);
    if (!t.check(dialog != nullptr, "\"Write to sel'd\" opens a file dialog again")) return;
    // `other` is the file written by check_conversion, so it already exists when it is chosen
    // here.
    choose_file(dialog, other);
    HWND question = wait_for<HWND>([main] { return message_box_of(main); });
    if (!t.check(question != nullptr, "\"Write to sel'd\" asks first")) return;
    t.check(text_of(question) == L"Write to selected file!", "the question's caption names the file",
            utf8(text_of(question)));
    t.check(item_text(question, MESSAGE_TEXT) == L"Are you sure?", "the question reads \"Are you sure?\"",
            utf8(item_text(question, MESSAGE_TEXT)));
    t.check(GetDlgItem(question, IDOK) && GetDlgItem(question, IDCANCEL), "the question offers OK and Cancel");
    post_command(question, IDCANCEL, BN_CLICKED);
    const bool closed = wait_for<bool>([question] { return !IsWindow(question); });
    t.check(closed, "Cancel closes the question");
    // A missing change cannot be waited for, so a fixed pause gives any write time to show in the
    // status line before it is compared.
    Sleep(500);
    t.check(item_text(main, IDC_RWINFO) == before, "nothing is written after Cancel", shown(main, IDC_RWINFO));
}

// "File transfer" on a FAT16 image opens the GemDos browser as a modal dialog
// of the main window; Esc closes it and gives the main window back.
void check_tool_dialog(Tally& t, HWND main) {
    post_command(main, IDC_FILE_TRANSFER, STN_CLICKED);
    // The filter excludes windows that have a MESSAGE_TEXT item, so a message box owned by the
    // main window is not mistaken for the tool dialog.
    HWND dialog = wait_for<HWND>([main] {
        return owned_dialog(main, [](HWND w) { return GetDlgItem(w, MESSAGE_TEXT) == nullptr; });
    });
    if (!t.check(dialog != nullptr, "\"File transfer\" opens a dialog of the main window")) return;
    // A disabled owner is how the modal state shows from outside the process.
    t.check(!IsWindowEnabled(main), "the main window waits while the dialog is open",
            "dialog \"" + utf8(text_of(dialog)) + "\"");
    // An IDCANCEL command is what Esc produces in a dialog.
    post_command(dialog, IDCANCEL, BN_CLICKED);
    const bool closed = wait_for<bool>([dialog] { return !IsWindow(dialog); });
    t.check(closed, "Esc closes the dialog");
    t.check(wait_for<bool>([main] { return IsWindowEnabled(main) != FALSE; }), "the main window is usable again");
}

// A right click on the main window stops a running conversion: the result
// line then counts fewer sectors than the image holds.
void check_right_click_abort(Tally& t, HWND main, const std::wstring& big, const std::wstring& output) {
    post_command(main, IDC_OPEN_IMAGE, STN_CLICKED);
    HWND dialog = wait_file_dialog(main);
    if (!t.check(dialog != nullptr, "\"Open Image file\" opens a file dialog again")) return;
    choose_file(dialog, big);
    const std::wstring total = wait_for<bool>([main] { return item_text(main, IDC_SECTOR_COUNT) != L"2048"; })
                                   ? item_text(main, IDC_SECTOR_COUNT)
                                   : L"";
    post_command(main, IDC_READ, STN_CLICKED);
    dialog = wait_file_dialog(main);
    if (!t.check(dialog != nullptr, "the conversion of the large image asks for a target")) return;
    choose_file(dialog, output);
    // The output may already exist, so the replace question is answered Yes here, as in
    // check_conversion.
    const bool running = wait_for<bool>([&] {
        if (IsWindow(dialog))
            if (HWND question = message_box_of(dialog))
                if (GetDlgItem(question, IDYES)) post_command(question, IDYES, BN_CLICKED);
        return item_text(main, IDC_RWINFO) == L"File conversion... Right click to abort";
    });
    if (!t.check(running, "the status line says how to stop the conversion", shown(main, IDC_RWINFO))) return;
    // A click on a drive line while the conversion runs: the highlight moves,
    // the command is not followed.
    HWND list = GetDlgItem(main, IDC_DRIVE_LIST);
    // LB_SETCURSEL sends no notification by itself, so LBN_SELCHANGE is posted separately to act
    // like a user's click.
    send(list, LB_SETCURSEL, 1);
    post_command(main, IDC_DRIVE_LIST, LBN_SELCHANGE);
    // Both button messages are posted, so they queue behind the selection command and arrive while
    // the conversion is still running.
    PostMessageW(main, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
    PostMessageW(main, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
    const std::wstring suffix = L" sectors copied from img. file into file of ";
    const bool ended = wait_for<bool>([&] { return item_text(main, IDC_RWINFO).find(suffix) != std::wstring::npos; });
    const std::wstring line = item_text(main, IDC_RWINFO);
    // The result line begins with the copied count, which wcstol reads. For example, "1536 sectors
    // copied…" against a total of "40960" passes. If the line never appeared, -1 forces a failure.
    const long copied = ended ? std::wcstol(line.c_str(), nullptr, 10) : -1;
    const long whole = std::wcstol(total.c_str(), nullptr, 10);
    t.check(ended && copied >= 0 && copied < whole, "a right click stops the conversion early",
            utf8(line) + " of " + utf8(total));
    // The image stays the Device, and the list shows no drive selected again.
    t.check(item_text(main, IDC_SELECTED) == L"File selected", "a drive clicked during the conversion is not selected",
            shown(main, IDC_SELECTED));
    const LRESULT highlighted = send(list, LB_GETCURSEL);
    t.check(highlighted == LB_ERR, "the list's highlight agrees with the selected Device",
            "line " + std::to_string(static_cast<long>(highlighted)));
}

// The order of steps matters. The image is opened before the texts are measured, so the filled-in
// fields count. The conversion creates `output`, which then serves as the existing file in
// check_cancelled_write. The tool dialog needs the FAT16 image still selected. The large image
// comes last because it replaces the selection. Returns 1 only when no main window appears.
int run_checks(Tally& t, const std::wstring& image, const std::wstring& output, const std::wstring& big,
               const std::wstring& big_output) {
    HWND main = wait_for<HWND>(find_main_window);
    if (!t.check(main != nullptr, "the main window is up, captioned \"Drive imaging, file transfer V 1.36\"")) return 1;
    check_controls(t, main);
    check_start_up(t, main);
    check_open_image(t, main, image);
    check_texts_fit(t, main, "main window");
    check_conversion(t, main, output);
    check_cancelled_write(t, main, image, output);
    check_tool_dialog(t, main);
    check_right_click_abort(t, main, big, big_output);
    return 0;
}

// Prints the outer window rectangle in screen coordinates. For example, left 100 and right 740
// print a width of 640.
void run_wait(Tally& t) {
    HWND main = wait_for<HWND>(find_main_window);
    if (!t.check(main != nullptr, "the main window is up")) return;
    Sleep(500);  // let it finish painting
    RECT frame{};
    GetWindowRect(main, &frame);
    std::printf("window %ld %ld %ld %ld\n", frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top);
}

// The process handle is opened before Esc is sent, because once the program ends its window, and
// the process ID taken from it, can no longer be looked up. SYNCHRONIZE allows the wait, and
// limited query access allows reading the exit code.
void run_close(Tally& t) {
    HWND main = wait_for<HWND>(find_main_window);
    if (!t.check(main != nullptr, "the main window is up")) return;
    DWORD process_id = 0;
    GetWindowThreadProcessId(main, &process_id);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
    if (!t.check(process != nullptr, "the program's process can be watched")) return;
    post_command(main, IDCANCEL, BN_CLICKED);
    // Only an end within WAIT_MS counts. A timeout or a wait error both count as "did not end".
    const bool ended = WaitForSingleObject(process, WAIT_MS) == WAIT_OBJECT_0;
    // STILL_ACTIVE is the starting value, so a process that did not end can never appear to have
    // exited with 0.
    DWORD code = STILL_ACTIVE;
    if (ended) GetExitCodeProcess(process, &code);
    CloseHandle(process);
    t.check(ended, "Esc ends the program");
    t.check(ended && code == 0, "the program ends with exit code 0", "code " + std::to_string(code));
}

}  // namespace

// The built-in commands match only with their exact argument count. Any other first argument is
// looked up among the registered DriverCommand entries by name. An unknown command, a wrong
// argument count, or a command that returns 2 prints the usage and exits 2 without the tally line.
// Otherwise the exit code is 1 if any check failed.
int main(int argc, char** argv) {
    Tally tally;
    // With no arguments the command is empty, which matches no entry and leads to the usage text.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "check" && argc == 6) {
        run_checks(tally, wide(argv[2]), wide(argv[3]), wide(argv[4]), wide(argv[5]));
    } else if (command == "wait" && argc == 2) {
        run_wait(tally);
    } else if (command == "close" && argc == 2) {
        run_close(tally);
    } else {
        const DriverCommand* found = nullptr;
        // If two entries share a name, the later one in the list is the one used.
        for (const DriverCommand* c : DriverCommand::all())
            if (command == c->name) found = c;
        int code = 2;
        if (found) {
            std::vector<std::wstring> args;
            for (int i = 2; i < argc; ++i) args.push_back(wide(argv[i]));
            code = found->run(tally, args);
        }
        if (code == 2) {
            std::fprintf(stderr, "usage: wine-driver check IMAGE OUTPUT BIG BIG_OUTPUT | wine-driver wait | wine-driver close\n");
            for (const DriverCommand* c : DriverCommand::all())
                std::fprintf(stderr, "       wine-driver %s %s\n", c->name, c->usage);
            return 2;
        }
    }
    std::printf("%d passed, %d failed\n", tally.passed, tally.failed);
    return tally.failed == 0 ? 0 : 1;
}
