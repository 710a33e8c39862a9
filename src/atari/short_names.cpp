#include "atari/short_names.h"

#include <algorithm>

#include "atari/write_texts.h"

namespace retrodisk {
namespace {

constexpr std::uint8_t SPACE = 0x20;
constexpr std::string_view FORBIDDEN = "\"*+,/:;<=>?[\\]|";

// The text as one byte per character of the code page; the reason when a
// character has no byte there.
Result<std::string> bytes_of_text(std::string_view name, CodePage page) {
    const auto characters = characters_of_utf8(name);
    if (!characters) return atari_texts::invalid_short_name(std::string(name), "the name is not UTF-8 text.");
    std::string bytes;
    for (char32_t c : *characters) {
        const auto b = byte_of(page, c);
        if (!b)
            return atari_texts::invalid_short_name(std::string(name), "\"" + utf8_of_character(c) + "\" is not in " +
                                                                          code_page_name(page) + ".");
        bytes += static_cast<char>(*b);
    }
    return bytes;
}

// A PC name mapped for a short name: a-z upper-cased, spaces to "_", the
// base before the first dot not at position 0 cut to 8, that dot with up to
// 3 characters after it; without such a dot the whole name cut to 8.
// "MyGame.prog" gives "MYGAME.PRO", "read me.txt" gives "READ_ME.TXT".
std::string mapped_pc_text(std::string mapped) {
    for (char& ch : mapped) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        if (ch == ' ') ch = '_';
    }
    const std::size_t dot = mapped.size() > 1 ? mapped.find('.', 1) : std::string::npos;
    if (dot == std::string::npos) return mapped.substr(0, 8);
    return mapped.substr(0, std::min<std::size_t>(dot, 8)) + mapped.substr(dot, 4);
}

std::string shown_byte(std::uint8_t b, CodePage page) {
    if (b < 0x20 || b == 0x7F) {
        static constexpr char HEX[] = "0123456789ABCDEF";
        return std::string("0x") + HEX[b >> 4] + HEX[b & 15];
    }
    return "\"" + utf8_of_character(unicode_of(page, b)) + "\"";
}

// Checks the 11 bytes and stores a first 0xE5 as 0x05.
Result<ShortName> checked(std::string_view name, ShortName made, CodePage page) {
    if (made[0] == SPACE)
        return atari_texts::invalid_short_name(std::string(name), "a short name cannot begin with a space or a dot.");
    for (std::uint8_t b : made) {
        if (b < 0x20 || b == 0x7F)
            return atari_texts::invalid_short_name(std::string(name), "the control character " + shown_byte(b, page) +
                                                                          " cannot stand in a short name.");
        if (b == '.' || FORBIDDEN.find(static_cast<char>(b)) != std::string_view::npos)
            return atari_texts::invalid_short_name(std::string(name), shown_byte(b, page) +
                                                                          " cannot stand in a short name.");
    }
    if (made[0] == ENTRY_DELETED) made[0] = ENTRY_E5_STORED;
    return made;
}

Result<ShortName> short_name_of(std::string_view name, CodePage page, bool pc_name) {
    if (name == "." || name == "..")
        return atari_texts::invalid_short_name(std::string(name), "\".\" and \"..\" are a folder's own entries.");
    auto bytes = bytes_of_text(name, page);
    if (!bytes) return bytes.error();
    const auto made = short_name_from_text(pc_name ? mapped_pc_text(*bytes) : *bytes);
    if (!made) return atari_texts::must_have_dot();
    return checked(name, *made, page);
}

}  // namespace

Result<ShortName> short_name_of_pc_name(std::string_view pc_name, CodePage page) {
    return short_name_of(pc_name, page, true);
}

Result<ShortName> short_name_of_typed_text(std::string_view text, CodePage page) {
    return short_name_of(text, page, false);
}

std::string ascii_upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

bool short_name_keeps(std::string_view pc_name, const ShortName& name, CodePage page) {
    return dotted_name(name, page) == ascii_upper(std::string(pc_name));
}

}  // namespace retrodisk
