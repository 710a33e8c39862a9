/*
 * Builds the NUL-separated filter text handed to a file dialog, and splits the NUL-separated
 * answer it gives back into full paths.
 */
#include "ui/file_dialog_text.h"

#include <algorithm>

namespace retrodisk::ui {

std::wstring filter_text(const std::vector<std::pair<std::wstring, std::wstring>>& filters) {
    std::wstring text;
    for (const auto& [description, pattern] : filters) {
        text += description;
        text += L'\0';
        text += pattern;
        text += L'\0';
    }
    text += L'\0';
    return text;
}

std::vector<std::wstring> chosen_paths(std::wstring_view buffer) {
    std::vector<std::wstring> parts;
    std::size_t at = 0;
    while (at < buffer.size() && buffer[at] != L'\0') {
        // With no further NUL, find gives npos; clamping to the size takes the rest as the last
        // part and ends the loop.
        const std::size_t end = std::min(buffer.find(L'\0', at), buffer.size());
        parts.emplace_back(buffer.substr(at, end - at));
        at = end + 1;
    }
    if (parts.size() <= 1) return parts;

    std::wstring folder = parts.front();
    if (folder.back() != L'\\') folder += L'\\';
    std::vector<std::wstring> paths;
    for (std::size_t i = 1; i < parts.size(); ++i) paths.push_back(folder + parts[i]);
    return paths;
}

}  // namespace retrodisk::ui
