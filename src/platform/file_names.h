// File names as the program keeps them: UTF-8 text.
#pragma once

#include <filesystem>
#include <string>

namespace retrodisk {

// The path of a UTF-8 name (on Windows a plain std::string would be read in
// the ANSI code page).
std::filesystem::path path_of(const std::string& utf8);
// The UTF-8 name of a path: path_of's inverse.
std::string utf8_of(const std::filesystem::path& path);

// True when both names lead to the same existing file.
bool same_file(const std::string& a, const std::string& b);

}  // namespace retrodisk
