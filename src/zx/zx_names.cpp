/*
 * Converts between 15-byte Vardel CAT names and PC file names. pc_file_name makes export names
 * that cannot leave the folder; derived_name, prefixed_name and header_name build import names.
 * place_name picks the Vardel for a name and replaces control and high bytes in it.
 */
#include "zx/zx_names.h"

#include <algorithm>
#include <cctype>

namespace retrodisk::zx {

namespace {

// Allows printable ASCII from 0x20 to 0x7E, space included, except the nine listed characters.
bool pc_name_safe(std::uint8_t c) {
    if (c < 0x20 || c >= 0x7F) return false;
    return std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) == std::string_view::npos;
}

bool reserved_device_name(std::string_view base) {
    std::string upper;
    for (char c : base) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Windows also takes trailing spaces as part of nothing: "CON .tap" is CON.
    while (!upper.empty() && upper.back() == ' ') upper.pop_back();
    static constexpr std::string_view plain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (auto r : plain)
        if (upper == r) return true;
    // Matches exactly one digit from 1 to 9: "com3" matches, but "COM0" and "COM10" do not.
    if (upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
        upper[3] <= '9')
        return true;
    return false;
}

}  // namespace

std::string pc_file_name(const CatName& name, std::string_view extension) {
    std::size_t end = CAT_NAME_SIZE;
    while (end > 0 && name[end - 1] == ' ') --end;
    if (end == 0) end = 1;  // a name of spaces keeps its first character
    std::string base;
    for (std::size_t i = 0; i < end; ++i) base += pc_name_safe(name[i]) ? static_cast<char>(name[i]) : '_';
    // Only the part before the first '.' is tested, so "NUL.x" becomes "_NUL.x" and then gets the
    // extension.
    const std::string_view stem = std::string_view(base).substr(0, base.find('.'));
    if (reserved_device_name(stem)) base.insert(base.begin(), '_');
    return base + std::string(extension);
}

CatName derived_name(std::string_view file_name) {
    CatName name;
    name.fill(' ');
    // Negative for names under five characters, which gives all spaces. "game.tap" (8) keeps
    // "game"; a 20-character name keeps its first 11.
    const int n = static_cast<int>(std::min<std::size_t>(file_name.size(), CAT_NAME_SIZE)) - 4;
    for (int i = 0; i < n; ++i) name[i] = static_cast<std::uint8_t>(file_name[i]);
    return name;
}

CatName prefixed_name(std::string_view prefix, std::uint8_t counter, const CatName& derived) {
    std::string text = std::string(prefix) + std::to_string(counter);
    text.append(derived.begin(), derived.end());
    CatName name;
    // text always has at least 15 characters, because derived alone has 15. Counter 200 leaves
    // room for 10 characters of derived after "hl200".
    std::copy_n(text.begin(), CAT_NAME_SIZE, name.begin());
    return name;
}

CatName header_name(Bytes name10) {
    CatName name;
    name.fill(' ');
    // A name shorter than 10 bytes leaves more trailing spaces.
    std::copy_n(name10.begin(), std::min<std::size_t>(name10.size(), 10), name.begin());
    return name;
}

int place_name(CatName& name) {
    // The Vardel is chosen before bytes are replaced. "_game" goes to index 35 as "9game"; "Zed"
    // goes to 25.
    const std::uint8_t c = name[0];
    int index;
    if (c >= 'a' && c <= 'z') {
        index = c - 'a';
    } else if (c >= 'A' && c <= 'Z') {
        index = c - 'A';
    } else if (c >= '0' && c <= '9') {
        index = 26 + (c - '0');
    } else {
        index = 35;
        name[0] = '9';
    }
    for (auto& b : name)
        if (b >= 0x80 || b <= 0x1F) b = '?';
    return index;
}

}  // namespace retrodisk::zx
