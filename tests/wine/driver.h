// What every part of the Wine driver shares: the tally of checks, window
// lookup, texts, clicks and the file dialogs, and the table of driver
// commands. Each window's checks live in a driver_*_win32.cpp of their own
// and register their commands with a DriverCommand object:
//
//   static DriverCommand vardel{"vardel", "IMAGE", run_vardel};
//
// run_e2e.sh runs `wine-driver.exe NAME ARGS...` while the program is up.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "resource_ids.h"

namespace wine_driver {

inline constexpr wchar_t MAIN_CAPTION[] = L"Drive imaging, file transfer V 1.36";
inline constexpr int FILE_NAME_EDIT = 0x47c;  // the file name field of the system's file dialogs
inline constexpr int MESSAGE_TEXT = 0xFFFF;   // the text of a message box
inline constexpr DWORD WAIT_MS = 20000;
inline constexpr DWORD STEP_MS = 100;

struct Tally {
    int passed = 0;
    int failed = 0;

    bool check(bool ok, const std::string& what, const std::string& detail = {}) {
        if (ok) {
            ++passed;
            std::printf("ok     %s\n", what.c_str());
        } else {
            ++failed;
            std::printf("FAILED %s%s%s\n", what.c_str(), detail.empty() ? "" : ": ", detail.c_str());
        }
        std::fflush(stdout);
        return ok;
    }
};

inline std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

inline std::wstring wide(const char* text) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

// Window text through a message with a time limit, so that a busy program
// cannot hang the driver.
inline std::wstring text_of(HWND window) {
    if (!window) return {};
    wchar_t buffer[1024] = {};
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG, 5000,
                             &copied))
        return {};
    return buffer;
}

inline std::wstring class_of(HWND window) {
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return name;
}

inline std::wstring item_text(HWND dialog, int id) { return text_of(GetDlgItem(dialog, id)); }

inline LRESULT send(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG, 5000, &result);
    return static_cast<LRESULT>(result);
}

// Polls `found` every 100 ms until it answers or 20 s have passed.
template <class T>
inline T wait_for(const std::function<T()>& found) {
    for (DWORD waited = 0; waited <= WAIT_MS; waited += STEP_MS) {
        if (T value = found()) return value;
        Sleep(STEP_MS);
    }
    return T{};
}

inline BOOL CALLBACK collect_window(HWND window, LPARAM list) {
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
    return TRUE;
}

inline std::vector<HWND> top_level_windows() {
    std::vector<HWND> windows;
    EnumWindows(collect_window, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

inline std::vector<HWND> descendants(HWND parent) {
    std::vector<HWND> windows;
    EnumChildWindows(parent, collect_window, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

inline HWND descendant_with_id(HWND parent, int id) {
    for (HWND child : descendants(parent))
        if (GetDlgCtrlID(child) == id) return child;
    return nullptr;
}

inline bool is_dialog(HWND window) { return IsWindowVisible(window) && class_of(window) == L"#32770"; }

inline HWND find_main_window() {
    for (HWND window : top_level_windows())
        if (is_dialog(window) && text_of(window) == MAIN_CAPTION) return window;
    return nullptr;
}

// A visible dialog owned by `owner` that `wanted` accepts.
inline HWND owned_dialog(HWND owner, const std::function<bool(HWND)>& wanted) {
    for (HWND window : top_level_windows())
        if (is_dialog(window) && GetWindow(window, GW_OWNER) == owner && wanted(window)) return window;
    return nullptr;
}

inline HWND wait_file_dialog(HWND main) {
    return wait_for<HWND>([main] {
        return owned_dialog(main, [](HWND w) { return descendant_with_id(w, FILE_NAME_EDIT) != nullptr; });
    });
}

inline HWND message_box_of(HWND owner) {
    return owned_dialog(owner, [](HWND w) { return GetDlgItem(w, MESSAGE_TEXT) != nullptr; });
}

inline void post_command(HWND dialog, int id, int notification) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, notification), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Types `path` into a file dialog and confirms it.
inline void choose_file(HWND dialog, const std::wstring& path) {
    HWND field = descendant_with_id(dialog, FILE_NAME_EDIT);
    send(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    for (HWND inner : descendants(field))
        if (class_of(inner) == L"Edit") send(inner, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
    post_command(dialog, IDOK, BN_CLICKED);
}

inline bool wait_text(HWND dialog, int id, const std::wstring& expected) {
    return wait_for<bool>([&] { return item_text(dialog, id) == expected; });
}

inline std::string shown(HWND dialog, int id) { return "shows \"" + utf8(item_text(dialog, id)) + "\""; }

// Whether each control's text shows whole in its rectangle, measured with
// the control's own font (GetTextExtentPoint32): labels, radio buttons and
// check boxes (less their mark), group box captions, and the numbers in
// edit fields, whose font must also fit their height. Pictures, list boxes
// and empty texts are not looked at. Call it for every dialog.
// `wrap_width` > 0: the text breaks at spaces into lines of that width, as
// a label or a multi-line button draws it; the answer is the widest line
// (a word wider than the width stays wider) and the height of all lines.
inline SIZE text_extent(HWND control, const std::wstring& text, LONG wrap_width = 0) {
    SIZE extent{};
    HDC dc = GetDC(control);
    HFONT font = reinterpret_cast<HFONT>(send(control, WM_GETFONT));
    if (!font) font = reinterpret_cast<HFONT>(send(GetParent(control), WM_GETFONT));  // the dialog's font
    HGDIOBJ old = font ? SelectObject(dc, font) : nullptr;
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    // One line is as tall as the control's font (a character that Wine
    // borrows from another font would otherwise count that font's height).
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    extent.cy = metrics.tmHeight;
    if (wrap_width > 0 && extent.cx > wrap_width) {
        RECT lines{0, 0, wrap_width, 0};
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &lines, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        extent.cx = lines.right - lines.left;
        extent.cy = lines.bottom - lines.top;
    }
    if (old) SelectObject(dc, old);
    ReleaseDC(control, dc);
    return extent;
}

// "Open Image file" with `image` typed into the file dialog; false when no
// file dialog came.
inline bool open_image_file(Tally& t, HWND main, const std::wstring& image) {
    post_command(main, IDC_OPEN_IMAGE, STN_CLICKED);
    HWND chooser = wait_file_dialog(main);
    if (!t.check(chooser != nullptr, "\"Open Image file\" opens a file dialog")) return false;
    choose_file(chooser, image);
    return true;
}

// Line `index` of list box `list`.
inline std::wstring list_line(HWND list, int index) {
    const auto length = send(list, LB_GETTEXTLEN, static_cast<WPARAM>(index));
    if (length < 0) return {};
    std::wstring line(static_cast<std::size_t>(length) + 1, L'\0');
    send(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line.data()));
    line.resize(static_cast<std::size_t>(length));
    return line;
}

inline void check_texts_fit(Tally& t, HWND dialog, const std::string& name) {
    for (HWND control : descendants(dialog)) {
        if (GetParent(control) != dialog || !IsWindowVisible(control)) continue;
        const std::wstring kind = class_of(control);
        const LONG style = GetWindowLongW(control, GWL_STYLE);
        std::wstring text = text_of(control);
        RECT box{};
        GetClientRect(control, &box);
        LONG width = box.right - box.left;
        const LONG height = box.bottom - box.top;
        const std::string what =
            name + " control " + std::to_string(GetDlgCtrlID(control)) + " \"" + utf8(text) + "\"";
        bool wraps = false;
        if (_wcsicmp(kind.c_str(), L"Static") == 0) {
            const LONG type = style & SS_TYPEMASK;
            if (type == SS_BITMAP || type == SS_ICON || text.find_first_not_of(L' ') == std::wstring::npos) continue;
            wraps = type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT;
        } else if (_wcsicmp(kind.c_str(), L"Button") == 0) {
            if (text.empty()) continue;  // a bare check box, labelled by a static beside it
            wraps = (style & BS_MULTILINE) != 0;
            const LONG type = style & BS_TYPEMASK;
            if (type == BS_GROUPBOX) {
                width -= 16;  // the frame's corners around the caption
            } else if (type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON || type == BS_AUTOCHECKBOX ||
                       type == BS_CHECKBOX) {
                width -= GetSystemMetrics(SM_CXMENUCHECK) + 4;  // the mark and the gap after it
            } else {
                continue;
            }
        } else if (_wcsicmp(kind.c_str(), L"Edit") == 0) {
            if (text.empty()) text = L"0";
            width -= 4;  // the edit's margins
        } else {
            continue;
        }
        SIZE extent = text_extent(control, text, wraps ? width : 0);
        // A label or button shows one line even when its cell is a little
        // shorter than the font's; an edit needs the whole height for its
        // digits, and a text that wraps needs room for every line.
        const LONG line = text_extent(control, L"0").cy;
        if (!wraps || extent.cx <= width) extent.cy = std::min(extent.cy, line);  // one line
        const bool is_edit = _wcsicmp(kind.c_str(), L"Edit") == 0;
        const LONG room = is_edit ? height : std::max(height, line);
        t.check(extent.cx <= width && extent.cy <= room, what + " fits its rectangle",
                "text " + std::to_string(extent.cx) + "x" + std::to_string(extent.cy) + " in " +
                    std::to_string(width) + "x" + std::to_string(height));
    }
}

// `dialog` sits with its middle on the middle of `owner` (within 2 pixels;
// along an axis where it had to be moved back inside the work area, it lies
// against that edge instead) and wholly inside the work area.
inline void check_centred_on_owner(Tally& t, HWND dialog, HWND owner, const std::string& name) {
    RECT frame{}, around{}, work{};
    GetWindowRect(dialog, &frame);
    GetWindowRect(owner, &around);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const auto placed = [](LONG low, LONG high, LONG around_low, LONG around_high, LONG work_low, LONG work_high) {
        const LONG off_centre = (low + high) - (around_low + around_high);  // twice the distance
        return std::abs(off_centre) <= 4 || low == work_low || high == work_high;
    };
    const std::string where = "at " + std::to_string(frame.left) + "," + std::to_string(frame.top) + "-" +
                              std::to_string(frame.right) + "," + std::to_string(frame.bottom) + ", main window at " +
                              std::to_string(around.left) + "," + std::to_string(around.top) + "-" +
                              std::to_string(around.right) + "," + std::to_string(around.bottom) + ", work area " +
                              std::to_string(work.right) + "x" + std::to_string(work.bottom);
    t.check(placed(frame.left, frame.right, around.left, around.right, work.left, work.right) &&
                placed(frame.top, frame.bottom, around.top, around.bottom, work.top, work.bottom),
            name + " opens centred on the main window", where);
    t.check(frame.left >= work.left && frame.top >= work.top && frame.right <= work.right &&
                frame.bottom <= work.bottom,
            name + " lies inside the work area", where);
}

// Where the words of line `index` of list `list` begin on the screen, in
// pixels from the line's left edge: the line is copied from the screen (a
// font of the program cannot be selected in this process, so the text is
// not measured but looked at), every pixel column that differs from the
// line's background is ink, and the `words` - 1 widest gaps between runs of
// ink are the spaces between words. Empty when the line is not on the screen
// or shows another number of words.
inline std::vector<LONG> word_starts_on_screen(HWND list, int index, std::size_t words) {
    RECT item{}, client{};
    GetClientRect(list, &client);
    if (send(list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)) == LB_ERR ||
        item.top < 0 || item.bottom > client.bottom || words == 0)
        return {};
    POINT origin{item.left, item.top};
    ClientToScreen(list, &origin);
    const int width = item.right - item.left, height = item.bottom - item.top;
    if (width < 4 || height < 4) return {};
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HDC copy = CreateCompatibleDC(screen);
    void* bits = nullptr;
    HBITMAP picture = CreateDIBSection(copy, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<bool> ink(static_cast<std::size_t>(width), false);
    if (picture && bits) {
        HGDIOBJ old = SelectObject(copy, picture);
        BitBlt(copy, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
        GdiFlush();
        const auto* pixels = static_cast<const DWORD*>(bits);
        // The outermost pixels may belong to the focus rectangle.
        const DWORD background = pixels[static_cast<std::size_t>(height / 2) * width + (width - 3)] & 0xFFFFFF;
        for (int y = 2; y < height - 2; ++y)
            for (int x = 2; x < width - 2; ++x)
                if ((pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) != background)
                    ink[static_cast<std::size_t>(x)] = true;
        SelectObject(copy, old);
        DeleteObject(picture);
    }
    DeleteDC(copy);
    ReleaseDC(nullptr, screen);
    struct Run {
        LONG start, end;
    };
    std::vector<Run> runs;
    for (int x = 0; x < width; ++x) {
        if (!ink[static_cast<std::size_t>(x)]) continue;
        if (!runs.empty() && runs.back().end == x) runs.back().end = x + 1;
        else runs.push_back({x, x + 1});
    }
    if (runs.size() < words) return {};
    std::vector<std::size_t> gaps;  // gap k lies before run k
    for (std::size_t k = 1; k < runs.size(); ++k) gaps.push_back(k);
    std::stable_sort(gaps.begin(), gaps.end(), [&runs](std::size_t a, std::size_t b) {
        return runs[a].start - runs[a - 1].end > runs[b].start - runs[b - 1].end;
    });
    gaps.resize(words - 1);
    std::sort(gaps.begin(), gaps.end());
    std::vector<LONG> starts{runs[0].start};
    for (std::size_t k : gaps) starts.push_back(runs[k].start);
    return starts;
}

// Every column of list `list` starts at the same pixel offset on every line:
// wherever lines have a word beginning with the same character at the same
// place in the text, that word begins at the same pixel on the screen.
inline void check_columns_line_up(Tally& t, HWND list, const std::string& name) {
    const auto count = static_cast<int>(send(list, LB_GETCOUNT));
    const auto top = send(list, LB_GETTOPINDEX);
    RECT client{};
    GetClientRect(list, &client);
    const auto line_height = std::max<LRESULT>(1, send(list, LB_GETITEMHEIGHT));
    const int page = std::max(1, static_cast<int>(client.bottom / line_height));
    std::vector<std::pair<std::pair<std::size_t, wchar_t>, std::pair<int, LONG>>> seen;  // (place, char) -> (line, x)
    std::string ragged, unseen;
    int compared = 0, misplaced = 0;
    for (int first = 0; first < count; first += page) {
        send(list, LB_SETTOPINDEX, static_cast<WPARAM>(first));
        Sleep(300);  // repainted
        for (int i = first; i < std::min(count, first + page); ++i) {
            const std::wstring line = list_line(list, i);
            std::vector<std::size_t> places;
            for (std::size_t c = 0; c < line.size(); ++c)
                if (line[c] != L' ' && (c == 0 || line[c - 1] == L' ')) places.push_back(c);
            const std::vector<LONG> starts = word_starts_on_screen(list, i, places.size());
            if (starts.size() != places.size()) {
                unseen += " \"" + utf8(line) + "\"";
                continue;
            }
            for (std::size_t w = 1; w < places.size(); ++w) {
                const std::pair<std::size_t, wchar_t> key{places[w], line[places[w]]};
                const auto same = std::find_if(seen.begin(), seen.end(), [&key](const auto& s) { return s.first == key; });
                if (same == seen.end()) {
                    seen.push_back({key, {i, starts[w]}});
                    continue;
                }
                ++compared;
                if (same->second.second != starts[w] && ++misplaced <= 6)  // the first few tell enough
                    ragged += " [\"" + utf8(line) + "\" column " + std::to_string(places[w]) + " at " +
                              std::to_string(starts[w]) + " px, line " + std::to_string(same->second.first) +
                              " at " + std::to_string(same->second.second) + " px]";
            }
        }
    }
    send(list, LB_SETTOPINDEX, static_cast<WPARAM>(top < 0 ? 0 : top));
    t.check(compared > 0 && ragged.empty() && unseen.empty(),
            name + ": every column starts at the same pixel on each of its " + std::to_string(count) + " lines (" +
                std::to_string(compared) + " compared)",
            std::to_string(misplaced) + " misplaced:" + ragged + (unseen.empty() ? "" : " not made out:" + unseen));
}

// A command of the driver: `run` gets the arguments after its name and
// returns 2 for a usage error. Objects of this type register themselves.
struct DriverCommand {
    using Run = int (*)(Tally& tally, const std::vector<std::wstring>& args);
    DriverCommand(const char* name_, const char* usage_, Run run_) : name(name_), usage(usage_), run(run_) {
        all().push_back(this);
    }
    static std::vector<DriverCommand*>& all() {
        static std::vector<DriverCommand*> commands;
        return commands;
    }
    const char* name;
    const char* usage;
    Run run;
};

}  // namespace wine_driver
