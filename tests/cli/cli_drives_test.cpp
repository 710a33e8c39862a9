// retrodisk drives: the list lines, text and JSON.
#include <gtest/gtest.h>

#include "support/cli_fake_drives.h"

namespace retrodisk::testing {
namespace {

// Splits text at each newline, dropping the newlines: "a\nb\n" and "a\nb" both give {"a", "b"}, so
// a final newline adds no empty line, and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        // With no newline left, end is npos: substr takes the rest and at jumps to the end, which
        // stops the loop.
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

TEST(CliDrives, TextListsTheTenLinesEachFollowedByWhatTheDriveIs) {
    FakeDrives drives;
    add_standard_drives(drives);
    const CliRun run = run_cli_in_process(drives, {"drives"});
    ASSERT_EQ(run.status, 0) << run.err;
    // MB is sectors * 512 / 1048576 rounded down: 60000000 sectors give 29296.875, shown as 29296,
    // and 2000 sectors show 0 MB. Slots without a drive still get a line.
    const std::vector<std::string> expected = {
        "0: 60000000 sectors = 29296 MB",
        "    /dev/rdtesta  \"System SSD\"  [system, mounted]",
        "1: Removable, 3987456 sectors = 1947 MB",
        "    /dev/rdtestb  \"Card Reader\"  [removable]",
        "2: 4000001 sectors = 1953 MB",
        "    /dev/rdtestc  \"Big Disk\"",
        "3: Removable, 2000 sectors = 0 MB",
        "    /dev/rdtestd  [removable, mounted]",
        "4:  - - - -",
        "5:  - - - -",
        "6:  - - - -",
        "7:  - - - -",
        "8:  - - - -",
        "9:  - - - -",
    };
    EXPECT_EQ(lines_of(run.out), expected);
}

TEST(CliDrives, JsonHasOneObjectPerDrive) {
    FakeDrives drives;
    add_standard_drives(drives);
    // A product holding a quote and a newline checks the JSON escaping seen below: a quote becomes
    // \" and the newline \n.
    drives.drive(1).info.product = "Card \"7\"\n";
    const CliRun run = run_cli_in_process(drives, {"drives", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The array opens directly with its first object and closes right after the last one, then a
    // newline.
    EXPECT_EQ(run.out.substr(0, 2), "[{");
    EXPECT_EQ(run.out.substr(run.out.size() - 3), "}]\n");
    EXPECT_NE(run.out.find("{\"number\":1,\"path\":\"/dev/rdtestb\",\"line\":\"1: Removable, 3987456 sectors = "
                           "1947 MB\",\"sectors\":3987456,\"removable\":true,\"product\":\"Card \\\"7\\\"\\n\","
                           "\"system\":false,\"mounted\":false}"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"number\":0,\"path\":\"/dev/rdtesta\""), std::string::npos);
    EXPECT_NE(run.out.find("\"system\":true,\"mounted\":true}"), std::string::npos);
    // An empty slot is still an object, with an empty path and zero sectors.
    EXPECT_NE(run.out.find("{\"number\":9,\"path\":\"\",\"line\":\"9:  - - - -\",\"sectors\":0"), std::string::npos);
}

// A card of 2 TiB and a bit: the line and the JSON give its true count,
// never the low 32 bits (2048).
TEST(CliDrives, SizesPast32BitsAreShownWhole) {
    FakeDrives drives;
    // 4294967296 + 2048 sectors: 4294969344 * 512 / 1048576 = 2097153 MB, where a count cut to 32
    // bits would give 2048 sectors and 1 MB.
    drives.add(4, "/dev/rdtestbig", 4294967296ull + 2048, 4);
    const CliRun text = run_cli_in_process(drives, {"drives"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("4: 4294969344 sectors = 2097153 MB\n"), std::string::npos) << text.out;
    const CliRun json = run_cli_in_process(drives, {"drives", "--json"});
    EXPECT_NE(json.out.find("\"sectors\":4294969344,"), std::string::npos) << json.out;
}

}  // namespace
}  // namespace retrodisk::testing
