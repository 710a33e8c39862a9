// Test fixtures: temporary folders, files, real tools, hex dumps.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace retrodisk::testing {

// A fresh folder under the system's temp folder, removed at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> read_file(const std::string& path);
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Runs a shell command; returns its exit status (-1 when it could not run).
int run(const std::string& command);
// True when `tool` is on the PATH (or in /sbin, /usr/sbin).
bool have_tool(const std::string& tool);

// "0010: 52 53 2d 49 ..." lines around the first difference, for failures.
std::string hex_diff(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual);

}  // namespace retrodisk::testing

// Compares two byte blocks whole and shows a hex dump of the first difference.
#define EXPECT_BYTES_EQ(expected, actual)                                                          \
    EXPECT_TRUE((expected) == (actual)) << ::retrodisk::testing::hex_diff((expected), (actual))
