#include "cli/json.h"

#include <cstdio>

namespace retrodisk::cli {
namespace {

// Length of the valid UTF-8 sequence at `at`, or 0 when it is not one.
std::size_t utf8_sequence(std::string_view s, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t code = 0;
    // Only C2..DF, E0..EF and F0..F4 can start a sequence; C0 and C1 (always overlong), F5 and
    // above, and continuation bytes return 0.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, code = lead & 0x07;
    else return 0;
    // A sequence cut off by the end of the string is not valid.
    if (at + length > s.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    // Lead bytes from C2 up already rule out two-byte overlongs; E0 80 80 decodes to 0, below
    // 0x800, and is refused.
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    // ED A0 80 decodes to 0xD800, a surrogate, and is refused; F4 90 80 80 decodes to 0x110000,
    // past 0x10FFFF, and is refused.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    if (overlong || surrogate || code > 0x10FFFF) return 0;
    return length;
}

}  // namespace

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        char escape[8];
        if (c == '"') out += "\\\"";
        else if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (const std::size_t length = utf8_sequence(text, i)) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        } else {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        }
        ++i;
    }
    return out + "\"";
}

// A value right after a key takes no comma; in a container the first member takes none and later
// ones do; at top level the stack is empty and nothing is added.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        if (!first_.back()) text_ += ",";
        first_.back() = false;
    }
}

JsonWriter& JsonWriter::begin_object() {
    before_value();
    text_ += "{";
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    // The flag of the container just closed is dropped; its parent's flag was already cleared by
    // begin_object, so a later sibling gets its comma.
    first_.pop_back();
    text_ += "}";
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    before_value();
    text_ += "[";
    first_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    first_.pop_back();
    text_ += "]";
    return *this;
}

// The comma goes before the key, and after_key_ makes the next value skip it.
JsonWriter& JsonWriter::key(std::string_view name) {
    before_value();
    text_ += json_string(name) + ":";
    after_key_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    before_value();
    text_ += json_string(text);
    return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
    before_value();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(std::uint64_t number) {
    before_value();
    text_ += std::to_string(number);
    return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
    before_value();
    text_ += flag ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::null() {
    before_value();
    text_ += "null";
    return *this;
}

}  // namespace retrodisk::cli
