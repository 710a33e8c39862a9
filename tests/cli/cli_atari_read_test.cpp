// retrodisk atari parts, ls, get: the same lines, tree and times as the
// browser, on an image file made by the tools people use and on a crafted
// byte-swapped one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/atari_disks.h"
#include "support/cli_fake_drives.h"
#include "support/fixtures.h"

namespace retrodisk::testing {
namespace {

namespace fs = std::filesystem;

// An Atari disk: parted's atari label with two partitions, the second
// formatted by mkfs.fat -A with 1,024-byte sectors and filled by mtools.
class CliAtariRead : public ::testing::Test {
protected:
    // Skips the whole fixture unless all four tools are present. The files get their times with
    // touch before mcopy -m copies them, so the FAT entries carry that time. Only the second
    // partition gets a volume; the first stays zeroed.
    void SetUp() override {
        for (const char* tool : {"parted", "mkfs.fat", "mcopy", "mmd"})
            if (!have_tool(tool)) GTEST_SKIP() << tool << " not installed";
        image_ = dir_.file("atari.img");
        const std::string part = dir_.file("part.img"), src = dir_.file("src");
        fs::create_directories(src);
        std::ofstream(src + "/GAME.PRG") << "0123456789";
        std::ofstream(src + "/README") << "read me";
        // With TZ=UTC, the touch time and the local time that mtools writes into each entry are
        // the same wall clock: 09:06:28 on 2024-02-20.
        must_run("cd " + src + " && TZ=UTC touch -d '2024-02-20 09:06:28' GAME.PRG README");
        // -C makes a new file of 8192 one-KiB blocks, which is 16384 sectors of 512 bytes. That is
        // exactly the size parted gives the second partition (8192s to 24575s).
        must_run("mkfs.fat -A -F 16 -S 1024 -C " + part + " 8192 >/dev/null 2>&1");
        const std::string m = "TZ=UTC MTOOLS_SKIP_CHECK=1 ";
        // The parent comes before the child in one call, so GAMES.OLD has a folder to go into.
        must_run(m + "mmd -i " + part + " ::/AUTO ::/AUTO/GAMES.OLD");
        // -m keeps the modification time set above, so ls and get can be checked against a known
        // time.
        must_run(m + "mcopy -m -i " + part + " " + src + "/README ::/");
        must_run(m + "mcopy -m -i " + part + " " + src + "/GAME.PRG ::/AUTO/GAMES.OLD/");
        // 16 MiB is 32768 sectors. Partition 1 spans 64 to 8191, which is 8128 sectors or 4064 KB.
        // Partition 2 spans 8192 to 24575, which is 16384 sectors or 8192 KB. These are the
        // numbers the parts test expects.
        must_run("truncate -s 16M " + image_ + " && parted -s " + image_ +
                 " mklabel atari mkpart primary fat16 64s 8191s mkpart primary fat16 8192s 24575s >/dev/null 2>&1");
        // seek=8192 blocks of 512 bytes puts the volume at partition 2's first sector.
        // conv=notrunc keeps the rest of the image, including the table parted wrote in sector 0.
        must_run("dd if=" + part + " of=" + image_ + " bs=512 seek=8192 conv=notrunc status=none");
    }
    // Runs the CLI in this process against the fixture's fake drives, so stdout, stderr and status
    // come back in one CliRun.
    CliRun cli(const std::vector<std::string>& args) { return run_cli_in_process(drives_, args); }

    TempDir dir_;
    // Set in SetUp; the tests only read it.
    std::string image_;
    FakeDrives drives_;
};

TEST_F(CliAtariRead, PartsLsAndGet) {
    const CliRun parts = cli({"atari", "parts", image_});
    ASSERT_EQ(parts.status, 0) << parts.err;
    // Each line is row, type, size in KB (sectors / 2, so 8128 gives 4064), then start and size in
    // sectors. The --json form carries the same fields, with the text part as "line".
    EXPECT_EQ(parts.out, "1: Primary: 4064 KB  start 64  size 8128\n2: Primary: 8192 KB  start 8192  size 16384\n");
    const CliRun json = cli({"atari", "parts", image_, "--json"});
    EXPECT_EQ(json.out, "[{\"row\":1,\"line\":\"Primary: 4064 KB\",\"start\":64,\"size\":8128},"
                        "{\"row\":2,\"line\":\"Primary: 8192 KB\",\"start\":8192,\"size\":16384}]\n");

    const CliRun ls = cli({"atari", "ls", image_, "2"});
    ASSERT_EQ(ls.status, 0) << ls.err;
    // The listing is cut before the "Used" summary, whose free-space figure depends on mkfs. Names
    // are padded to eight characters, a dot, then the extension. Folders show DIR instead of a
    // size.
    EXPECT_EQ(ls.out.substr(0, ls.out.find("Used")), "AUTO    .     DIR\nREADME  .     7\n");
    // The lowercase "/auto" still finds AUTO. With -r each line is the full path, a tab, then the
    // listing line, and the folder asked for is not itself listed.
    const CliRun tree = cli({"atari", "ls", image_, "2:/auto", "-r"});
    EXPECT_EQ(tree.out.substr(0, tree.out.find("Used")),
              "/AUTO/GAMES.OLD/\tGAMES   .OLD  DIR\n/AUTO/GAMES.OLD/GAME.PRG\tGAME    .PRG  10\n");
    // A path naming one file lists just that entry. The JSON is checked up to "cluster", because
    // the cluster mtools picked is not fixed here.
    const CliRun file = cli({"atari", "ls", image_, "2:/AUTO/GAMES.OLD/game.prg", "--json"});
    EXPECT_NE(file.out.find("{\"entries\":[{\"path\":\"/AUTO/GAMES.OLD/GAME.PRG\",\"line\":\"GAME    .PRG  10\","
                            "\"size\":10,\"dir\":false,\"volume\":false,\"date\":\"2024-02-20\","
                            "\"time\":\"09:06:28\",\"cluster\":"),
              std::string::npos)
        << file.out;

    const std::string out = dir_.file("out");
    fs::create_directories(out);
    // A folder source brings its whole tree under -C; a file source lands by its name alone.
    // Stdout shows each file's path relative to the target folder and its size.
    const CliRun get = cli({"atari", "get", image_, "2:/AUTO", "2:/README", "-C", out});
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "AUTO/GAMES.OLD/GAME.PRG  10\nREADME  7\n");
    EXPECT_EQ(read_file(out + "/AUTO/GAMES.OLD/GAME.PRG"), read_file(dir_.file("src/GAME.PRG")));
    struct stat st {};
    ASSERT_EQ(::stat((out + "/README").c_str(), &st), 0);
    // The mtime set on the extracted file is the time mcopy stored in the entry.
    EXPECT_EQ(st.st_mtime, 1708419988);  // 2024-02-20 09:06:28 UTC
}

// A folder of 1,700 entries (53 KiB) is listed and copied out whole.
TEST(CliAtariBigFolder, LsAndGetSeeEveryFile) {
    // There is no partition table here: mkfs.fat formats the whole image, and the CLI reaches it
    // as row 1.
    for (const char* tool : {"mkfs.fat", "mcopy", "mmd"})
        if (!have_tool(tool)) GTEST_SKIP() << tool << " not installed";
    TempDir dir;
    const std::string image = dir.file("big.img"), src = dir.file("src");
    fs::create_directories(src);
    // Names F10000 to F11699 all fit 8.3. Each file holds its index in decimal, so contents
    // differ.
    for (int i = 0; i < 1700; ++i) std::ofstream(src + "/F" + std::to_string(10000 + i) + ".TXT") << i;
    must_run("mkfs.fat -F 16 -C " + image + " 16384 >/dev/null 2>&1");
    must_run("MTOOLS_SKIP_CHECK=1 mmd -i " + image + " ::/BIG && MTOOLS_SKIP_CHECK=1 mcopy -i " + image + " " + src +
             "/* ::/BIG/");
    FakeDrives drives;
    const CliRun ls = run_cli_in_process(drives, {"atari", "ls", image, "1:/BIG"});
    ASSERT_EQ(ls.status, 0) << ls.err;
    // Expects one line per file plus exactly one more. The message shows only the last 200
    // characters, since the full listing is long.
    EXPECT_EQ(std::count(ls.out.begin(), ls.out.end(), '\n'), 1700 + 1) << ls.out.substr(ls.out.size() - 200);
    const std::string out = dir.file("out");
    fs::create_directories(out);
    const CliRun get = run_cli_in_process(drives, {"atari", "get", image, "1:/BIG", "-C", out});
    ASSERT_EQ(get.status, 0) << get.err;
    std::size_t copied = 0;
    // is_regular_file adds 1 or 0, so subfolders, if any, are not counted.
    for (const auto& entry : fs::directory_iterator(out + "/BIG")) copied += entry.is_regular_file();
    EXPECT_EQ(copied, 1700u);
    // F11699 is 10000 + 1699, the last file copied in, which checks that the tail of the
    // many-cluster folder was read.
    EXPECT_EQ(read_file(out + "/BIG/F11699.TXT"), read_file(src + "/F11699.TXT"));
}

// A second extraction into the same folder replaces nothing without
// --overwrite and never writes through a link there; two files of one name
// from different folders never replace each other.
TEST_F(CliAtariRead, GetNeverReplacesSilentlyNorFollowsALink) {
    const std::string out = dir_.file("out");
    fs::create_directories(out);
    // A README with other bytes is already in the target folder.
    write_file(out + "/README", {'m', 'i', 'n', 'e'});
    write_file(dir_.file("outside"), {'o'});
    // A link named GAME.PRG points outside the folder. An extraction that followed it would change
    // "outside".
    fs::create_symlink(dir_.file("outside"), out + "/GAME.PRG");
    // Both are file sources, so GAME.PRG lands directly in out, where the link is.
    const std::vector<std::string> get = {"atari", "get", image_, "2:/README", "2:/AUTO/GAMES.OLD/GAME.PRG", "-C", out};
    const CliRun kept = cli(get);
    // Status is 1 when anything is skipped. Nothing goes to stdout; each skip and the summary go
    // to stderr.
    EXPECT_EQ(kept.status, 1);
    EXPECT_EQ(kept.out, "");
    EXPECT_EQ(kept.err, "README: skipped, a file of that name is there already (--overwrite replaces it)\n"
                        "GAME.PRG: skipped, a file of that name is there already (--overwrite replaces it)\n"
                        "0 files extracted, 2 skipped.\n");
    EXPECT_EQ(read_file(out + "/README"), (std::vector<std::uint8_t>{'m', 'i', 'n', 'e'}));
    EXPECT_EQ(read_file(dir_.file("outside")), std::vector<std::uint8_t>{'o'});

    // The same request plus --overwrite. The link itself must be replaced by a regular file while
    // its target keeps its one byte.
    std::vector<std::string> overwrite = get;
    overwrite.push_back("--overwrite");
    const CliRun replaced = cli(overwrite);
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.out, "README  7\nGAME.PRG  10\n");
    EXPECT_EQ(read_file(out + "/README"), read_file(dir_.file("src/README")));
    EXPECT_FALSE(fs::is_symlink(out + "/GAME.PRG"));
    EXPECT_EQ(read_file(out + "/GAME.PRG"), read_file(dir_.file("src/GAME.PRG")));
    EXPECT_EQ(read_file(dir_.file("outside")), std::vector<std::uint8_t>{'o'});

    // README from the root and from AUTO, into one folder: the second is
    // skipped, --overwrite or not.
    must_run("TZ=UTC MTOOLS_SKIP_CHECK=1 mcopy -i " + image_ + "@@" + std::to_string(8192 * 512) + " " +
             dir_.file("src/GAME.PRG") + " ::/AUTO/README");
    const std::string both = dir_.file("both");
    fs::create_directories(both);
    // Both sources extract to the same name in one folder. The first is kept and the second
    // skipped even with --overwrite, so the status is 1.
    const CliRun twice = cli({"atari", "get", image_, "2:/README", "2:/AUTO/README", "-C", both, "--overwrite"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_EQ(twice.out, "README  7\n");
    EXPECT_NE(twice.err.find("README: skipped, a file of that name was extracted before it in this run"),
              std::string::npos)
        << twice.err;
    // The kept file has the root README's 7 bytes, which shows the earlier source won.
    EXPECT_EQ(read_file(both + "/README"), read_file(dir_.file("src/README")));
}

// Each case checks the exit status and that stderr contains the given text. Status 2 is for a row
// argument that does not parse; status 1 is for the other refusals.
TEST_F(CliAtariRead, Refusals) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"atari", "ls", image_, "3"}, 1, "No partition 3"},
        {{"atari", "ls", image_, "1"}, 1, "FAT16"},  // parted's first partition holds no volume
        {{"atari", "ls", image_, "2:/NOPE"}, 1, "No such file or folder."},
        {{"atari", "ls", image_, "2:/README/X"}, 1, "Not a folder."},
        {{"atari", "ls", image_, "x:/"}, 2, "ROW[:PATH]"},
        {{"atari", "get", image_, "2:/README", "-C", dir_.file("missing")}, 1, "does not exist"},
        {{"atari", "parts", dir_.file("missing.img")}, 1, "Error: File open failed. (" + dir_.file("missing.img")},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[3];
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args[3] << ": " << r.err;
    }
}

// A folder whose chain loops is named on stderr by `ls -r`, which fails;
// the rest is listed.
TEST(CliAtariBigFolder, LsOfAFolderWhoseChainLoopsSaysSo) {
    TempDir dir;
    std::vector<std::uint8_t> disk;
    put_atari_entry(disk, 0, 0, "GEM", 16, 2048);
    CraftedVolume v(disk, 16, FatLayout{});
    v.put_entry(0, 0, "LOOP       ", ATTR_DIRECTORY, 2, 0);
    v.put_entry(0, 1, "HELLO   TXT", 0, 0, 0);
    v.make_folder(2, 0);
    // Cluster 2 points to 3 and 3 points back to 2, so LOOP's chain revisits 2. The listing
    // reports this against /LOOP while still listing HELLO.TXT, and exits 1.
    v.set_fat(2, 3);
    v.set_fat(3, 2);
    write_file(dir.file("loop.img"), disk);
    FakeDrives drives;
    const CliRun ls = run_cli_in_process(drives, {"atari", "ls", dir.file("loop.img"), "1", "-r"});
    EXPECT_EQ(ls.status, 1);
    EXPECT_NE(ls.out.find("/HELLO.TXT"), std::string::npos) << ls.out;
    EXPECT_NE(ls.err.find("the folder at cluster 2: its cluster chain loops at cluster 2. (/LOOP)"), std::string::npos)
        << ls.err;
}

// A byte-swapped disk crafted in an image file lists the same lines.
TEST(CliAtariSwapped, ListsTheSameAsPlain) {
    TempDir dir;
    std::vector<std::uint8_t> disk;
    put_atari_entry(disk, 0, 0, "GEM", 16, 2048);
    CraftedVolume v(disk, 16, FatLayout{});
    v.put_entry(0, 0, "HELLO   TXT", 0, 0, 0);
    write_file(dir.file("plain.img"), disk);
    // swap_words exchanges the bytes of each 16-bit word. Listing the swapped image must give the
    // same text as the plain one.
    swap_words(disk);
    write_file(dir.file("swapped.img"), disk);
    FakeDrives drives;
    const CliRun plain = run_cli_in_process(drives, {"atari", "ls", dir.file("plain.img"), "1"});
    const CliRun swapped = run_cli_in_process(drives, {"atari", "ls", dir.file("swapped.img"), "1"});
    ASSERT_EQ(swapped.status, 0) << swapped.err;
    EXPECT_EQ(swapped.out, plain.out);
    // rfind with position 0 is a prefix test: the listing starts with the HELLO line, then the
    // summary.
    EXPECT_EQ(plain.out.rfind("HELLO   .TXT  0\nUsed: 0 KB  Free: ", 0), 0u) << plain.out;
}

}  // namespace
}  // namespace retrodisk::testing
