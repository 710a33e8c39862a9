/*
 * Turns a directory entry's short name into a PC file name. Bad bytes are replaced first, then
 * empty and dot names, then Windows device names get a leading "_".
 */
#include "atari/pc_names.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace retrodisk {
namespace {

bool unsafe(unsigned char c) {
    // Bytes from 0x80 up are never replaced, so multi-byte UTF-8 sequences stay whole.
    if (c < 0x20 || c == 0x7F) return true;
    return std::string_view("/\\:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos;
}

bool reserved_device_name(const std::string& name) {
    // Only the stem before the first dot is compared, so "aux.txt" and "Com3" are caught but
    // "COM0" and "COM10" are not.
    const std::string stem = name.substr(0, name.find('.'));
    std::string upper;
    for (char c : stem) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
        if (upper == device) return true;
    if (upper.size() == 4 && (upper.rfind("COM", 0) == 0 || upper.rfind("LPT", 0) == 0))
        return upper[3] >= '1' && upper[3] <= '9';
    return false;
}

}  // namespace

std::string pc_name(const ShortName& name, CodePage page) {
    std::string out = dotted_name(name, page);
    for (char& ch : out)
        if (unsafe(static_cast<unsigned char>(ch))) ch = '_';
    // "" and "." become "_"; ".." becomes "__".
    if (out.empty() || out == "." || out == "..") return std::string(std::max<std::size_t>(out.size(), 1), '_');
    if (reserved_device_name(out)) out.insert(out.begin(), '_');
    return out;
}

}  // namespace retrodisk
