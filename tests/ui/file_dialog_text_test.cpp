/*
 * Checks that the file-dialog text helpers build and read NUL-separated buffers the way the dialog
 * uses them.
 */
#include "ui/file_dialog_text.h"

#include <gtest/gtest.h>

namespace retrodisk::ui {
namespace {

using namespace std::string_literals;

TEST(FileDialogText, FilterPairsEndWithOneMoreNul) {
    EXPECT_EQ(filter_text({{L"Hdf Files (*.hdf)", L"*.hdf"}, {L"All Files (*.*)", L"*.*"}}),
              L"Hdf Files (*.hdf)\0*.hdf\0All Files (*.*)\0*.*\0\0"s);
    // An empty filter list still ends with one NUL.
    EXPECT_EQ(filter_text({}), L"\0"s);
}

struct ChosenCase {
    const char* name;
    std::wstring buffer;
    std::vector<std::wstring> paths;
};

TEST(FileDialogText, ChosenPaths) {
    // A buffer holds one full path, or a folder followed by names, joined with a backslash unless
    // the folder already ends in one. Reading stops at the first double NUL; a buffer with no
    // trailing NUL still gives its last path.
    const ChosenCase cases[] = {
        {"nothing chosen", L"\0\0"s, {}},
        {"one file", L"C:\\images\\card.hdf\0\0"s, {L"C:\\images\\card.hdf"}},
        {"several files", L"C:\\zx\0game.z80\0screen.scr\0\0"s, {L"C:\\zx\\game.z80", L"C:\\zx\\screen.scr"}},
        {"several files in a root folder", L"C:\\\0a.tap\0b.tap\0\0"s, {L"C:\\a.tap", L"C:\\b.tap"}},
        {"a buffer filled to its end", L"C:\\zx\0game.z80"s, {L"C:\\zx\\game.z80"}},
        {"the rest of the buffer is not read", L"C:\\one.img\0\0C:\\stale.img\0\0"s, {L"C:\\one.img"}},
    };
    for (const ChosenCase& c : cases) EXPECT_EQ(chosen_paths(c.buffer), c.paths) << c.name;
}

}  // namespace
}  // namespace retrodisk::ui
