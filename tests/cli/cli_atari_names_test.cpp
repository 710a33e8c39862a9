// Names above ASCII, and names that cannot be short names, through
// `atari put`, `mkdir`, `ls` and `get` on an Atari disk and a DOS disk made
// by parted and mkfs.fat, checked by fsck.fat and (code page 850, its
// default) mdir.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/cli_fake_drives.h"
#include "support/gemdos_disks.h"

namespace retrodisk::testing {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct NameCase {
    const char* pc;    // the PC file's name
    const char* back;  // its name on the disk and as extracted
};

struct DiskKind {
    const char* label;
    bool atari;                      // an Atari root sector, else a lone FAT volume
    std::vector<NameCase> names;     // the first of each begins with the byte 0xE5
    const char* folder;              // made by mkdir; begins with the byte 0xE5
};

const DiskKind KINDS[] = {
    {"atari", true,
     {{"\u03c3-x.prg", "\u03c3-X.PRG"}, {"caf\u00e9.txt", "CAF\u00e9.TXT"}, {"\u00df\u00fc\u00f1.\u03b2", "\u00df\u00fc\u00f1.\u03b2"}},
     "\u03c3DIR"},
    {"dos", false,
     {{"\u00d5l\u00e9.doc", "\u00d5L\u00e9.DOC"}, {"caf\u00e9.txt", "CAF\u00e9.TXT"}, {"\u00c6r\u00f8.\u00b1", "\u00c6R\u00f8.\u00b1"}},
     "\u00d5DIR"},
};

// A disk of the kind with one FAT16 partition at `start`.
struct NamesDisk {
    TempDir dir;
    std::string path = dir.file("disk.img");
    std::uint64_t start = 0;
    std::uint64_t sectors = 0;

    explicit NamesDisk(bool atari) {
        make_blank_disk(path, 70000);
        if (atari) {
            run("parted -s '" + path + "' mklabel atari mkpart primary fat16 2048s 67583s >/dev/null 2>&1");
            start = 2048, sectors = 65536;
            make_fat16(path, start, sectors, "-A -s 2", 1024);
        } else {
            sectors = 70000;
            make_fat16(path, 0, sectors, "-F 16 -s 2");
        }
    }
};

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(CliAtariNames, PutThenGetComesBackUnderTheSameName) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, mkfs.fat or mtools missing";
    for (const DiskKind& kind : KINDS) {
        SCOPED_TRACE(kind.label);
        NamesDisk disk(kind.atari);
        const std::string baseline = fsck_findings(disk.path, disk.start, disk.sectors, disk.dir);
        fs::create_directories(disk.dir.file("in"));
        fs::create_directories(disk.dir.file("out"));
        std::vector<std::string> args{"atari", "put", disk.path, "1:/"};
        for (const NameCase& c : kind.names) {
            write_file(disk.dir.file("in/") + c.pc, bytes_of(c.pc));
            args.push_back(disk.dir.file("in/") + c.pc);
        }
        FakeDrives drives;
        CliRun run = run_cli_in_process(drives, args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("3 files added."), std::string::npos) << run.out;
        run = run_cli_in_process(drives, {"atari", "mkdir", disk.path, std::string("1:/") + kind.folder});
        ASSERT_EQ(run.status, 0) << run.err;

        // Listed (a first byte 0xE5 too), in UTF-8, lines and JSON paths.
        const CliRun ls = run_cli_in_process(drives, {"atari", "ls", disk.path, "1", "-r"});
        ASSERT_EQ(ls.status, 0) << ls.err;
        const CliRun json = run_cli_in_process(drives, {"atari", "ls", disk.path, "1", "--json"});
        for (const NameCase& c : kind.names) {
            EXPECT_NE(ls.out.find(std::string("/") + c.back + "\t"), std::string::npos) << ls.out;
            EXPECT_NE(json.out.find(std::string("\"path\":\"/") + c.back + "\""), std::string::npos) << json.out;
        }
        EXPECT_NE(ls.out.find(std::string("/") + kind.folder + "/\t"), std::string::npos) << ls.out;

        // Back to the PC by the names as given (a-z in either case), under
        // the names the disk shows.
        for (const NameCase& c : kind.names) {
            run = run_cli_in_process(drives, {"atari", "get", disk.path, std::string("1:/") + c.pc, "-C",
                                              disk.dir.file("out")});
            ASSERT_EQ(run.status, 0) << c.pc << ": " << run.err;
            EXPECT_EQ(read_file(disk.dir.file("out/") + c.back), bytes_of(c.pc)) << c.back;
        }
        run = run_cli_in_process(drives, {"atari", "get", disk.path, std::string("1:/") + kind.folder, "-C",
                                          disk.dir.file("out")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(fs::is_directory(disk.dir.file("out/") + kind.folder));

        EXPECT_EQ(fsck_findings(disk.path, disk.start, disk.sectors, disk.dir), baseline);
        if (!kind.atari) {
            // mtools reads names through code page 850 as well.
            const ToolOutput mdir = mtools("mdir -b", disk.path, disk.start, "::/");
            for (const NameCase& c : kind.names)
                EXPECT_NE(mdir.text.find(std::string("::/") + c.back + "\n"), std::string::npos) << mdir.text;
            EXPECT_NE(mdir.text.find(std::string("::/") + kind.folder), std::string::npos) << mdir.text;
        }
    }
}

TEST(CliAtariNames, RefusesWhatCannotBeAShortNameAndChangesNothing) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, mkfs.fat or mtools missing";
    NamesDisk disk(true);
    const Bytes before = read_file(disk.path);
    fs::create_directories(disk.dir.file("in"));
    const std::pair<const char*, const char*> files[] = {
        {"\u5927.txt", "\u5927.txt: \"\u5927\" is not in the Atari ST character set."},
        {"a|b.txt", "a|b.txt: \"|\" cannot stand in a short name."},
        {"a:b", "a:b: \":\" cannot stand in a short name."},
        {"x+y.txt", "x+y.txt: \"+\" cannot stand in a short name."},
    };
    std::vector<std::string> args{"atari", "put", disk.path, "1:/"};
    for (auto [name, reason] : files) {
        write_file(disk.dir.file("in/") + name, Bytes{'x'});
        args.push_back(disk.dir.file("in/") + name);
    }
    FakeDrives drives;
    CliRun run = run_cli_in_process(drives, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("0 files added."), std::string::npos) << run.out;
    for (auto [name, reason] : files)
        EXPECT_NE(run.err.find(std::string("Invalid filename!: ") + reason), std::string::npos) << run.err;

    const std::pair<const char*, const char*> folders[] = {
        {".", ".: \".\" and \"..\" are a folder's own entries."},
        {"..", "..: \".\" and \"..\" are a folder's own entries."},
        {"A*B", "A*B: \"*\" cannot stand in a short name."},
        {"\u5927", "\u5927: \"\u5927\" is not in the Atari ST character set."},
    };
    for (auto [name, reason] : folders) {
        run = run_cli_in_process(drives, {"atari", "mkdir", disk.path, std::string("1:/") + name});
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_NE(run.err.find(std::string("Invalid filename!: ") + reason), std::string::npos) << run.err;
    }
    EXPECT_TRUE(before == read_file(disk.path));
}

}  // namespace
}  // namespace retrodisk::testing
