// The built program stopped by real signals in the middle of adding and
// extracting many files: it stops cleanly between files (a second signal
// does not end it mid-write), says how far it came, ends with 130, and what
// it wrote is whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "support/cli_fake_drives.h"
#include "support/fixtures.h"
#include "support/gemdos_disks.h"

namespace retrodisk::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint64_t DISK_SECTORS = 262144;  // 128 MiB
constexpr int FOLDERS = 3;
constexpr int FILES_PER_FOLDER = 200;
constexpr std::size_t FILE_BYTES = 96 * 1024;

Bytes patterned(int seed) {
    Bytes b(FILE_BYTES);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(seed) * 13 + i / 509);
    return b;
}

// tree/D0..D2/F0.BIN..F199.BIN, each file with bytes of its own.
std::map<std::string, Bytes> make_tree(const std::string& tree) {
    std::map<std::string, Bytes> files;
    for (int d = 0; d < FOLDERS; ++d) {
        fs::create_directories(tree + "/D" + std::to_string(d));
        for (int f = 0; f < FILES_PER_FOLDER; ++f) {
            const std::string name = "D" + std::to_string(d) + "/F" + std::to_string(f) + ".BIN";
            files[name] = patterned(d * FILES_PER_FOLDER + f);
            write_file(tree + "/" + name, files[name]);
        }
    }
    return files;
}

// Runs the program in the background and returns its exit status. It
// starts stopped and runs in short steps, stopped again after each, so that
// however busy the machine is, the first signal comes while it has a file
// below `watched` open; the second comes while it is stopping.
int run_and_signal(const std::string& args, const std::string& watched, const std::string& signal, const TempDir& dir) {
    const std::string script =
        "sh -c 'kill -STOP $$; exec \"$@\"' sh " + std::string(RETRODISK_CLI) + " " + args + " >" +
        dir.file("out.txt") + " 2>" + dir.file("err.txt") + " </dev/null & pid=$!\n"
        "state() { cut -d' ' -f3 /proc/$pid/stat 2>/dev/null; }\n"
        "until [ \"$(state)\" = T ]; do :; done\n"
        "i=0\n"
        "while [ $i -lt 100000 ] && ! ls -l /proc/$pid/fd 2>/dev/null | grep -q '" + watched + "/'; do\n"
        "  i=$((i+1)); kill -CONT $pid; kill -STOP $pid\n"
        "  while [ \"$(state)\" = R ] || [ \"$(state)\" = S ] || [ \"$(state)\" = D ]; do :; done\n"
        "done\n"
        "kill -" + signal + " $pid; kill -CONT $pid; sleep 0.02; kill -" + signal + " $pid 2>/dev/null; wait $pid";
    return run(script);
}

std::string text_of(const std::string& path) {
    const Bytes b = read_file(path);
    return std::string(b.begin(), b.end());
}

// The number in a line "PREFIX N...", or -1.
long number_after(const std::string& text, const std::string& prefix) {
    const std::size_t at = text.find(prefix);
    if (at == std::string::npos) return -1;
    return std::stol(text.substr(at + prefix.size()));
}

// fsck.fat's findings without lost clusters: a stop between files may
// leave the clusters of the file it cut short allocated to nothing.
std::string findings_but_lost_clusters(const std::string& disk, const TempDir& dir) {
    std::istringstream lines(fsck_findings(disk, 0, DISK_SECTORS, dir));
    std::string kept, line;
    while (std::getline(lines, line))
        if (line.find("unused cluster") == std::string::npos && line.find("lost") == std::string::npos) kept += line + "\n";
    return kept;
}

class CliStop : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!have_fat_tools()) GTEST_SKIP() << "mkfs.fat, fsck.fat or mtools missing";
        if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "needs /proc";
        disk_ = dir_.file("disk.img");
        make_blank_disk(disk_, DISK_SECTORS);
        ASSERT_EQ(make_fat16(disk_, 0, DISK_SECTORS, "-F 16"), 0);
        baseline_ = findings_but_lost_clusters(disk_, dir_);
        source_ = make_tree(dir_.file("tree"));
    }
    TempDir dir_;
    std::string disk_, baseline_;
    std::map<std::string, Bytes> source_;
};

TEST_P(CliStop, PutOfATreeStopsBetweenFiles) {
    const int status = run_and_signal("atari put " + disk_ + " 1:/ " + dir_.file("tree") + " -r", dir_.file("tree"),
                                      GetParam(), dir_);
    const std::string err = text_of(dir_.file("err.txt"));
    ASSERT_EQ(status, 130) << err;
    const long added = number_after(err, "Stopped: ");
    ASSERT_GE(added, 0) << err;
    EXPECT_LE(added, FOLDERS * FILES_PER_FOLDER);
    EXPECT_NE(text_of(dir_.file("out.txt")).find(std::to_string(added) + (added == 1 ? " file added, " : " files added, ")), std::string::npos);
    EXPECT_EQ(findings_but_lost_clusters(disk_, dir_), baseline_);
    // The files the line counts are on the disk, whole.
    const ToolOutput listed = mtools("mdir", disk_, 0, "-/ -b ::/TREE");
    long on_disk = 0;
    std::istringstream lines(listed.text);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 4 || line.substr(line.size() - 4) != ".BIN") continue;
        ++on_disk;
        const std::string name = line.substr(line.find("/TREE/") + 6);
        if (on_disk % 50 == 1) {
            EXPECT_EQ(mtools_read(disk_, 0, "TREE/" + name, dir_), source_.at(name)) << name;
        }
    }
    EXPECT_EQ(on_disk, added) << listed.text;
}

TEST_P(CliStop, GetOfATreeStopsBetweenFilesAndLeavesOnlyWholeOnes) {
    FakeDrives drives;
    const CliRun put = run_cli_in_process(drives, {"atari", "put", disk_, "1:/", dir_.file("tree"), "-r"});
    ASSERT_EQ(put.status, 0) << put.err;
    const std::string out = dir_.file("out");
    fs::create_directories(out);
    const int status = run_and_signal("atari get " + disk_ + " 1:/TREE -C " + out, out, GetParam(), dir_);
    const std::string err = text_of(dir_.file("err.txt"));
    ASSERT_EQ(status, 130) << err;
    const long extracted = number_after(err, "Stopped: ");
    ASSERT_GE(extracted, 0) << err;
    EXPECT_LT(extracted, FOLDERS * FILES_PER_FOLDER) << err;
    long found = 0;
    for (const auto& item : fs::recursive_directory_iterator(out)) {
        if (!item.is_regular_file()) continue;
        ++found;
        const std::string name = fs::relative(item.path(), fs::path(out) / "TREE").generic_string();
        ASSERT_TRUE(source_.count(name)) << name;
        EXPECT_EQ(read_file(item.path().string()), source_.at(name)) << name;
    }
    EXPECT_EQ(found, extracted);
}

INSTANTIATE_TEST_SUITE_P(Signals, CliStop, ::testing::Values("INT", "TERM"));

}  // namespace
}  // namespace retrodisk::testing
