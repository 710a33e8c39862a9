// The built program itself: exit statuses as a script sees them.
#include <gtest/gtest.h>

#include "support/fixtures.h"

namespace retrodisk::testing {
namespace {

TEST(CliBinary, ExitStatuses) {
    TempDir dir;
    const std::string cli = std::string(RETRODISK_CLI) + " ";
    const struct {
        std::string args;
        int status;
    } cases[] = {
        {"--version", 0},
        {"", 2},
        {"bogus", 2},
        {"info " + dir.file("missing.img"), 1},
        {"create " + dir.file("made.img") + " --chs 2,2,8", 0},
        {"info " + dir.file("made.img") + " --json", 0},
        {"read " + dir.file("made.img") + " " + dir.file("made.img"), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(cli + c.args + " >/dev/null 2>&1 </dev/null"), c.status) << c.args;
    EXPECT_EQ(read_file(dir.file("made.img")).size(), 16384u);
}

// The second line of --version names the zlib and libzstd the program runs
// with: the system's, as pkg-config knows them.
TEST(CliBinary, VersionNamesTheCompressionLibraries) {
    TempDir dir;
    ASSERT_EQ(run(std::string(RETRODISK_CLI) + " --version | sed -n 2p >" + dir.file("line.txt") +
                  " && echo \"zlib $(pkg-config --modversion zlib), zstd $(pkg-config --modversion libzstd)\" >" +
                  dir.file("expected.txt")),
              0);
    const std::vector<std::uint8_t> line = read_file(dir.file("line.txt"));
    EXPECT_EQ(line, read_file(dir.file("expected.txt"))) << std::string(line.begin(), line.end());
}

// Ctrl-C stops a long read the way the abort does: the result line counts
// what was done, the file holds it, the status is 130.
TEST(CliBinary, InterruptStopsAReadWithAPartialResult) {
    if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "needs /dev/zero";
    TempDir dir;
    const std::string target = dir.file("zero.img");
    // Every zero written (no holes), so that the file grows while the read goes on.
    const std::string script = std::string(RETRODISK_CLI) + " read /dev/zero " + target + " --count 8000000 --no-sparse >" +
                               dir.file("out.txt") + " 2>" + dir.file("err.txt") +
                               " & pid=$!; i=0; while [ ! -s " + target +
                               " ] && [ $i -lt 1000 ]; do sleep 0.01; i=$((i+1)); done; kill -INT $pid; wait $pid";
    EXPECT_EQ(run(script), 130);
    const std::vector<std::uint8_t> out = read_file(dir.file("out.txt"));
    const std::string line(out.begin(), out.end());
    const std::size_t space = line.find(' ');
    ASSERT_NE(space, std::string::npos) << line;
    const unsigned long long done = std::stoull(line.substr(0, space));
    EXPECT_LT(done, 8000000u);
    EXPECT_EQ(line.substr(space), " sectors copied from drive into file of " + std::to_string(done * 512) +
                                      " bytes.\n");
    EXPECT_EQ(std::filesystem::file_size(target), done * 512);
}

}  // namespace
}  // namespace retrodisk::testing
