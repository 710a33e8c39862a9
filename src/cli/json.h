// A tiny JSON writer for --json output: objects, arrays, strings, numbers,
// booleans. Strings are escaped; bytes that are not valid UTF-8 are written
// as the code points of the same value, so the document is always valid.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace retrodisk::cli {

class JsonWriter {
public:
    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    // The key of the next value inside an object.
    JsonWriter& key(std::string_view name);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(std::int64_t number);
    JsonWriter& value(std::uint64_t number);
    JsonWriter& value(std::int32_t number) { return value(static_cast<std::int64_t>(number)); }
    JsonWriter& value(std::uint32_t number) { return value(static_cast<std::uint64_t>(number)); }
    JsonWriter& value(bool flag);
    JsonWriter& null();

    // The document, with a final newline.
    std::string str() const { return text_ + "\n"; }

private:
    void before_value();
    std::string text_;
    std::vector<bool> first_;  // per open container: no member written yet
    bool after_key_ = false;
};

// "text" with JSON escapes, quotes included.
std::string json_string(std::string_view text);

}  // namespace retrodisk::cli
