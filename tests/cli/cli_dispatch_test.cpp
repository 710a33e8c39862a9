// The dispatcher: usage errors, help, version, the groups not yet there.
#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include "support/cli_fake_drives.h"

namespace retrodisk::testing {
namespace {

// One bad command line: its arguments, the exit status wanted and a piece of text stderr must
// contain. Status 2 is a usage error, 1 an error found while running.
struct UsageCase {
    std::vector<std::string> args;
    int status;
    std::string err_has;
};

TEST(CliDispatch, BadCommandLinesAreUsageErrors) {
    // The numbers probe the edges: 18446744073709551616 is one past the largest 64-bit count
    // accepted, signs and a leading space are refused, and 65536,256,256 multiplies to 2^32
    // sectors, one past 4294967295. The vardel case on a missing file is the one run-time error
    // (status 1).
    const UsageCase cases[] = {
        {{}, 2, "which command?"},
        {{"bogus"}, 2, "unknown command 'bogus'"},
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"read", "a"}, 2, "too few arguments"},
        {{"read", "a", "b", "c"}, 2, "unexpected argument 'c'"},
        {{"read", "a", "b", "--frobnicate"}, 2, "unknown option '--frobnicate'"},
        {{"read", "a", "b", "--start", "-1"}, 2, "--start wants a whole number"},
        {{"read", "a", "b", "--start", "+1"}, 2, "--start wants a whole number"},
        {{"read", "a", "b", "--count", "18446744073709551616"}, 2,
         "--count wants a whole number from 0 to 18446744073709551615"},
        {{"read", "a", "b", "--count"}, 2, "--count needs a value"},
        {{"write", "a", "b", "--count", "12abc"}, 2, "--count wants"},
        {{"swap", "a", "b", "--start", " 1"}, 2, "--start wants"},
        {{"create", "x"}, 2, "--chs C,H,S is needed"},
        {{"create", "x", "--chs", "1,2"}, 2, "--chs wants cylinders,heads,sectors"},
        {{"create", "x", "--chs", "1,2,3,4"}, 2, "--chs wants"},
        {{"create", "x", "--chs", "65536,256,256"}, 2, "more than 4294967295 sectors"},
        {{"create", "x", "--chs", "0,0,0"}, 2, "--chs 0,0,0 gives no sector"},
        {{"create", "x", "--chs", "0,2,8", "--format", "hdf"}, 2, "gives no sector"},
        {{"create", "x", "--chs", "70000,1,1", "--format", "hdf"}, 2, "an HDF header holds at most"},
        {{"info", "x", "--format", "fat"}, 2, "--format wants raw, hdf, hdf256 or auto"},
        {{"info", "drive:12"}, 2, "a drive is drive:0 to drive:9"},
        {{"info", "drive:x"}, 2, "a drive is drive:0 to drive:9"},
        {{"drives", "--json=yes"}, 2, "--json takes no value"},
        {{"vardel", "list", "x"}, 1, "Error: File open failed."},
        {{"atari", "ls", "x", "0"}, 2, "is no ROW[:PATH]"},
        {{"atari", "get", "x"}, 2, "too few arguments"},
    };
    for (const UsageCase& c : cases) {
        // Fresh fake drives for each case, so no case sees state another left behind.
        FakeDrives drives;
        add_standard_drives(drives);
        const CliRun run = run_cli_in_process(drives, c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(run.status, c.status) << joined << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err_has), std::string::npos) << joined << "\n" << run.err;
        // No case may print anything to stdout, whatever its status.
        EXPECT_EQ(run.out, "") << joined;
        // Only usage errors must repeat the usage line; the status-1 case is not held to it.
        if (c.status == 2) {
            EXPECT_NE(run.err.find("usage: retrodisk"), std::string::npos) << joined;
        }
    }
}

TEST(CliDispatch, HelpOnTheProgramAndEveryCommand) {
    FakeDrives drives;
    // Help is asked with arguments missing (write --help) or left over (read x --help); each must
    // still exit 0 with the usage on stdout and stderr empty.
    const std::vector<std::vector<std::string>> asks = {
        {"--help"}, {"-h"}, {"help"}, {"drives", "--help"}, {"info", "-h"}, {"read", "x", "--help"},
        {"write", "--help"}, {"create", "--help"}, {"convert", "--help"}, {"swap", "--help"}, {"vardel", "--help"},
        {"atari", "-h"},
    };
    for (const auto& args : asks) {
        const CliRun run = run_cli_in_process(drives, args);
        EXPECT_EQ(run.status, 0) << args[0];
        EXPECT_NE(run.out.find("usage: retrodisk"), std::string::npos) << args[0] << "\n" << run.out;
        EXPECT_EQ(run.err, "");
    }
    const CliRun all = run_cli_in_process(drives, {"--help"});
    // The two spaces before and one after each name make it match as an entry of the command list
    // rather than inside other text.
    for (const char* name : {"drives", "info", "read", "write", "create", "convert", "swap"})
        EXPECT_NE(all.out.find(std::string("  ") + name + " "), std::string::npos) << name;
    EXPECT_NE(run_cli_in_process(drives, {"write", "--help"}).out.find("--verify"), std::string::npos);
}

TEST(CliDispatch, Version) {
    FakeDrives drives;
    const CliRun run = run_cli_in_process(drives, {"--version"});
    EXPECT_EQ(run.status, 0);
    // The second line must name the zlib and zstd versions this test is compiled against, taken
    // from the libraries' own header macros.
    EXPECT_EQ(run.out, std::string("retrodisk 1.36\nzlib ") + ZLIB_VERSION + ", zstd " + ZSTD_VERSION_STRING + "\n");
}

}  // namespace
}  // namespace retrodisk::testing
