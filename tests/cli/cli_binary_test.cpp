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

}  // namespace
}  // namespace retrodisk::testing
