/*
 * Helpers for tests that use the real file system and shell: a temp folder that removes itself,
 * whole-file reads and writes, shell commands run with the sbin folders on PATH, and a hex dump of
 * where two byte blocks first differ.
 */
#include "support/fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include <sys/wait.h>

namespace retrodisk::testing {

TempDir::TempDir() {
    std::random_device rd;
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path() / ("retrodisk-test-" + std::to_string(rd()));
        // create_directory returns false when the name already exists, so the loop keeps drawing
        // random names until it makes a new folder.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields no characters, so the result is empty.
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int run(const std::string& command) {
    // /sbin and /usr/sbin are appended so that tools kept there are found even when the caller's
    // PATH lacks them.
    const int status = std::system(("PATH=\"$PATH:/sbin:/usr/sbin\"; " + command).c_str());
    if (status == -1) return -1;
    // A command killed by a signal is reported as -1, the same as one that could not run.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have_tool(const std::string& tool) { return run("command -v " + tool + " >/dev/null 2>&1") == 0; }

std::string hex_diff(const std::vector<std::uint8_t>& expected, const std::vector<std::uint8_t>& actual) {
    std::ostringstream out;
    if (expected.size() != actual.size())
        out << "sizes differ: expected " << expected.size() << ", actual " << actual.size() << "\n";
    std::size_t first = 0;
    while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) ++first;
    // The dump starts at the 16-byte row that holds the first difference: first = 37 gives row 32
    // and bytes 32 to 47 of each block, fewer for a block that ends sooner.
    const std::size_t row = first / 16 * 16;
    auto dump = [&](const char* label, const std::vector<std::uint8_t>& b) {
        out << label;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%06zx:", row);
        out << buf;
        for (std::size_t i = row; i < row + 16 && i < b.size(); ++i) {
            std::snprintf(buf, sizeof buf, " %02x", b[i]);
            out << buf;
        }
        out << "\n";
    };
    out << "first difference at offset " << first << "\n";
    dump("expected ", expected);
    dump("actual   ", actual);
    return out.str();
}

}  // namespace retrodisk::testing
