// retrodisk mount on real FUSE mounts: the folders of Atari, DOS and lone
// FAT disks read back as mtools reads the volumes, Vardel folders hold what
// "Save sel." writes, hostile volumes mount without hanging, and the mount
// ends cleanly. Skipped where the machine cannot mount (no /dev/fuse).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/statvfs.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "support/cli_fake_drives.h"
#include "support/gemdos_disks.h"
#include "support/mounts.h"
#include "support/zx_fixtures.h"
#include "vardel/vardel_layout.h"
#include "vardel/vardel_rig.h"
#include "zx/tape.h"

namespace retrodisk::testing {
namespace {

namespace fs = std::filesystem;
using Vec = std::vector<std::uint8_t>;

#define SKIP_WITHOUT_MOUNTS()                                                        \
    do {                                                                             \
        if (const std::string why = why_no_mounts(); !why.empty()) GTEST_SKIP() << why; \
        if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat or mtools missing"; \
    } while (0)

// A lone FAT16 volume (mkfs.fat with `options`) filling a new disk of
// `sectors`, and what fsck.fat -n finds in it fresh: what it must still find
// after the mount's writes. Nothing when mkfs.fat failed.
std::optional<std::string> fresh_fat16_disk(const std::string& disk, std::uint64_t sectors, const std::string& options,
                                            const TempDir& dir) {
    make_blank_disk(disk, sectors);
    if (make_fat16(disk, 0, sectors, options) != 0) return std::nullopt;
    return fsck_findings(disk, 0, sectors, dir);
}

// Every file below `root`: its bytes and its modification time.
struct FileSeen {
    Vec bytes;
    std::int64_t modified = 0;
    bool operator==(const FileSeen&) const = default;
};
std::map<std::string, FileSeen> files_below(const fs::path& root) {
    std::map<std::string, FileSeen> seen;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        struct stat st{};
        ::stat(e.path().c_str(), &st);
        seen[e.path().lexically_relative(root).string()] = {read_file(e.path().string()), st.st_mtime};
    }
    return seen;
}

// A tree of PC files with even-second times in dir/tree.
void make_tree(const TempDir& dir) {
    const fs::path src = dir.path() / "tree";
    fs::create_directories(src / "SUB" / "DEEP");
    write_file((src / "README.TXT").string(), Vec{'h', 'e', 'l', 'l', 'o', '\n'});
    Vec big(300000);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    write_file((src / "BIG.BIN").string(), big);
    write_file((src / "EMPTY.DAT").string(), {});
    write_file((src / "SUB" / "DEEP" / "NOTE.TXT").string(), Vec(5000, 'n'));
    ASSERT_EQ(run("cd '" + src.string() + "' && touch -d '2001-02-03 04:05:06' README.TXT EMPTY.DAT && "
                  "touch -d '1999-12-31 23:59:58' BIG.BIN SUB/DEEP/NOTE.TXT"),
              0);
}

// That tree put on the volume at raw sector `start` by mcopy -s -m.
void put_tree(const TempDir& dir, const std::string& disk, std::uint64_t start) {
    make_tree(dir);
    ASSERT_EQ(mtools("mcopy -s -m", disk, start, "'" + dir.file("tree") + "'/* ::").status, 0);
}

// The free bytes df shows for `path`, and those mdir counts on the volume
// at raw sector `start` ("" where it says none).
std::string free_bytes_shown(const std::string& path) {
    struct statvfs space{};
    if (::statvfs(path.c_str(), &space) != 0) return "statvfs failed";
    return std::to_string(std::uint64_t{space.f_bfree} * space.f_frsize);
}
std::string mtools_free_bytes(const std::string& disk, std::uint64_t start) {
    const ToolOutput minfo = mtools("mdir", disk, start, "-a ::");
    const std::size_t free_at = minfo.text.find(" bytes free");
    if (free_at == std::string::npos) return "";
    std::string digits;
    for (std::size_t i = minfo.text.rfind('\n', free_at) + 1; i < free_at; ++i)
        if (std::isdigit(static_cast<unsigned char>(minfo.text[i]))) digits += minfo.text[i];
    return digits;
}

struct FatCase {
    const char* what;
    std::uint64_t start;           // the volume mtools reads
    const char* folder;            // the partition's folder in the mount ("" for the root)
    std::function<void(const std::string& disk)> make;
    bool swab = false;             // mount a dd conv=swab copy
};

TEST(CliMount, FatVolumesReadAsMtoolsReadsThem) {
    SKIP_WITHOUT_MOUNTS();
    ::setenv("TZ", "UTC", 1);  // mtools stamps files in local time; ours are UTC
    const FatCase cases[] = {
        {"Atari disk, 2,048-byte logical sectors", 2048, "1 Primary 32768 KB",
         [](const std::string& disk) {
             ASSERT_EQ(run("parted -s '" + disk + "' mklabel atari mkpart primary fat16 2048s 67583s >/dev/null 2>&1"), 0);
             ASSERT_EQ(make_fat16(disk, 2048, 65536, "-A", 2048), 0);
         }},
        {"DOS disk, second partition", 20480, "2 BigDOS prim. 8192 KB",
         [](const std::string& disk) {
             ASSERT_EQ(run("printf 'start=2048, size=16384, type=6\\nstart=20480, size=16384, type=6\\n' | sfdisk -q '" +
                           disk + "' >/dev/null 2>&1"),
                       0);
             ASSERT_EQ(make_fat16(disk, 2048, 16384, "-s 1"), 0);
             ASSERT_EQ(make_fat16(disk, 20480, 16384, "-s 2"), 0);
         }},
        {"lone FAT16 volume", 0, "", [](const std::string& disk) { ASSERT_EQ(make_fat16(disk, 0, 40000, "-s 2"), 0); }},
        {"byte-swapped Atari disk, 1,024-byte logical sectors", 2048, "1 Primary 32768 KB",
         [](const std::string& disk) {
             ASSERT_EQ(run("parted -s '" + disk + "' mklabel atari mkpart primary fat16 2048s 67583s >/dev/null 2>&1"), 0);
             ASSERT_EQ(make_fat16(disk, 2048, 65536, "-A", 1024), 0);
         },
         true},
    };
    for (const FatCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string disk = dir.file("disk.img");
        make_blank_disk(disk, 70000);
        c.make(disk);
        put_tree(dir, disk, c.start);
        fs::create_directories(dir.path() / "mtools");
        ASSERT_EQ(mtools("mcopy -s -m", disk, c.start, "'::*' '" + dir.file("mtools") + "'").status, 0);
        std::string mounted_disk = disk;
        if (c.swab) {
            mounted_disk = dir.file("swapped.img");
            ASSERT_EQ(run("dd if='" + disk + "' of='" + mounted_disk + "' conv=swab status=none"), 0);
        }

        const std::string mnt = dir.file("mnt");
        fs::create_directories(mnt);
        MountRun mount(mounted_disk, mnt, {"--read-only"});
        ASSERT_TRUE(mount.mounted()) << mount.errors();
        const fs::path volume = fs::path(mnt) / c.folder;
        ASSERT_TRUE(fs::is_directory(volume)) << c.folder;
        ASSERT_EQ(run("cp -a '" + volume.string() + "' '" + dir.file("copied") + "'"), 0);
        EXPECT_TRUE(files_below(dir.file("copied")) == files_below(dir.file("mtools")));
        EXPECT_EQ(files_below(dir.file("copied")).size(), 4u);

        // df: the volume's own size and free space, as mtools counts them.
        EXPECT_EQ(free_bytes_shown(volume.string()), mtools_free_bytes(disk, c.start));

        EXPECT_EQ(mount.unmount(), 0) << mount.errors();
        EXPECT_FALSE(is_mount_point(mnt));
    }
}

TEST(CliMount, FilesCopiedInReadBackThroughMtoolsAndFsckFindsNothing) {
    SKIP_WITHOUT_MOUNTS();
    ::setenv("TZ", "UTC", 1);
    const FatCase cases[] = {
        {"Atari disk, 4,096-byte logical sectors", 2048, "1 Primary 32768 KB",
         [](const std::string& disk) {
             ASSERT_EQ(run("parted -s '" + disk + "' mklabel atari mkpart primary fat16 2048s 67583s >/dev/null 2>&1"), 0);
             ASSERT_EQ(make_fat16(disk, 2048, 65536, "-A -s 1", 4096), 0);
         }},
        {"lone FAT16 volume", 0, "", [](const std::string& disk) { ASSERT_EQ(make_fat16(disk, 0, 40000, "-s 2"), 0); }},
    };
    for (const FatCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string disk = dir.file("disk.img");
        make_blank_disk(disk, 70000);
        c.make(disk);
        const std::uint64_t sectors = c.start == 0 ? 40000 : 65536;
        const std::string fresh = fsck_findings(disk, c.start, sectors, dir);
        make_tree(dir);
        write_file(dir.file("gone.txt"), Vec(3000, 'g'));

        const std::string mnt = dir.file("mnt");
        fs::create_directories(mnt);
        MountRun mount(disk, mnt);
        ASSERT_TRUE(mount.mounted()) << mount.errors();
        const fs::path volume = fs::path(mnt) / c.folder;
        ASSERT_EQ(run("cp -a '" + dir.file("tree") + "'/. '" + volume.string() + "/'"), 0) << mount.errors();
        // Lower case goes in as the capitals FAT keeps; a name that would
        // change otherwise is refused.
        ASSERT_EQ(run("cp '" + dir.file("gone.txt") + "' '" + volume.string() + "/gone.txt'"), 0) << mount.errors();
        EXPECT_EQ(read_file((volume / "GONE.TXT").string()), Vec(3000, 'g'));
        const ToolOutput long_name = run_output("cp '" + dir.file("gone.txt") + "' '" + volume.string() + "/a long name.txt'");
        EXPECT_NE(long_name.text.find("Invalid argument"), std::string::npos) << long_name.text;
        EXPECT_EQ(run("rm '" + volume.string() + "/GONE.TXT' && mkdir '" + volume.string() + "/EMPTY' '" +
                      volume.string() + "/KEPT' && rmdir '" + volume.string() + "/EMPTY'"),
                  0)
            << mount.errors();
        const ToolOutput not_empty = run_output("rmdir '" + volume.string() + "/SUB'");
        EXPECT_NE(not_empty.text.find("not empty"), std::string::npos) << not_empty.text;
        EXPECT_EQ(mount.unmount(), 0) << mount.errors();

        EXPECT_EQ(fsck_findings(disk, c.start, sectors, dir), fresh);
        fs::create_directories(dir.path() / "mtools");
        ASSERT_EQ(mtools("mcopy -s -m", disk, c.start, "'::*' '" + dir.file("mtools") + "'").status, 0);
        EXPECT_TRUE(files_below(dir.file("mtools")) == files_below(dir.file("tree")));
        EXPECT_TRUE(fs::is_directory(dir.path() / "mtools" / "KEPT"));
        EXPECT_FALSE(fs::exists(dir.path() / "mtools" / "EMPTY"));
        EXPECT_FALSE(fs::exists(dir.path() / "mtools" / "GONE.TXT"));
        // The two FAT copies agree.
        const Vec bytes = read_file(disk);
        const std::size_t boot = c.start * 512;
        const std::uint32_t sector = bytes[boot + 0x0B] | bytes[boot + 0x0C] << 8;
        const std::uint32_t reserved = bytes[boot + 0x0E] | bytes[boot + 0x0F] << 8;
        const std::uint32_t fat = (bytes[boot + 0x16] | bytes[boot + 0x17] << 8) * sector;
        const auto fat1 = bytes.begin() + static_cast<std::ptrdiff_t>(boot + reserved * sector);
        EXPECT_TRUE(std::equal(fat1, fat1 + fat, fat1 + fat));
    }
}

// The cluster that the ".." entry of root folder `name` (11 bytes as
// stored) names, read from the bytes of a lone FAT16 volume.
std::uint32_t dotdot_of_root_folder(const Vec& bytes, const std::string& name) {
    auto le16 = [&](std::size_t at) { return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8; };
    const std::uint32_t sector = le16(0x0B), per_cluster = bytes[0x0D], reserved = le16(0x0E);
    const std::uint32_t root = reserved + 2 * le16(0x16), root_sectors = le16(0x11) * 32 / sector;
    for (std::size_t at = std::size_t{root} * sector; at < std::size_t{root + root_sectors} * sector; at += 32) {
        if (std::string(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 11)) != name)
            continue;
        const std::size_t cluster = std::size_t{root + root_sectors} * sector + (le16(at + 26) - 2) * per_cluster * sector;
        return le16(cluster + 32 + 26);
    }
    return 0xFFFFFFFF;
}

TEST(CliMount, RsyncInAndRenamesReadBackThroughMtools) {
    SKIP_WITHOUT_MOUNTS();
    ::setenv("TZ", "UTC", 1);
    if (run("command -v rsync >/dev/null") != 0) GTEST_SKIP() << "rsync missing";
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    const auto fresh = fresh_fat16_disk(disk, 40000, "-s 2", dir);
    ASSERT_TRUE(fresh);
    make_tree(dir);
    const std::string mnt = dir.file("mnt");
    fs::create_directories(mnt);
    MountRun mount(disk, mnt);
    ASSERT_TRUE(mount.mounted()) << mount.errors();
    // rsync writes each file under a hidden temporary name, then renames it.
    ASSERT_EQ(run("rsync -a '" + dir.file("tree") + "'/ '" + mnt + "/' 2>&1"), 0) << mount.errors();
    // The same renames on the volume and on the PC tree: within a folder,
    // across folders, a folder moved up, a file over a file.
    const std::string moves =
        "mv README.TXT SUB/READ.ME && mv BIG.BIN HUGE.BIN && mv SUB/DEEP DEEP && mv EMPTY.DAT DEEP/NOTE.TXT";
    ASSERT_EQ(run("cd '" + mnt + "' && " + moves), 0) << mount.errors();
    ASSERT_EQ(run("cd '" + dir.file("tree") + "' && " + moves), 0);
    // A name the volume would change is refused (EINVAL) with a line in the
    // log, and nothing changes. (perl's rename is the bare call, without
    // mv's own checks.)
    EXPECT_EQ(run("cd '" + mnt + "' && perl -e \"rename('HUGE.BIN', 'a long name.bin') and exit 1; exit(\\$!{EINVAL} ? 0 : 2)\""), 0);
    EXPECT_NE(mount.errors().find("would hold it as"), std::string::npos) << mount.errors();
    // What is seen through the mount before it ends.
    EXPECT_TRUE(files_below(mnt) == files_below(dir.file("tree")));
    EXPECT_EQ(mount.unmount(), 0) << mount.errors();

    EXPECT_EQ(fsck_findings(disk, 0, 40000, dir), *fresh);
    fs::create_directories(dir.path() / "mtools");
    ASSERT_EQ(mtools("mcopy -s -m", disk, 0, "'::*' '" + dir.file("mtools") + "'").status, 0);
    EXPECT_TRUE(files_below(dir.file("mtools")) == files_below(dir.file("tree")));
    const Vec bytes = read_file(disk);
    EXPECT_EQ(dotdot_of_root_folder(bytes, "DEEP       "), 0u);  // the moved folder names the root as its parent
    const std::uint32_t fat = (bytes[0x16] | bytes[0x17] << 8) * 512u, reserved = (bytes[0x0E] | bytes[0x0F] << 8) * 512u;
    EXPECT_TRUE(std::equal(bytes.begin() + reserved, bytes.begin() + reserved + fat, bytes.begin() + reserved + fat));
}

// A file written under a temporary name the volume cannot hold (as rsync
// names it while it writes) is listed in its folder, open and after it is
// closed, until it is renamed or removed; only its final name reaches the
// volume.
TEST(CliMount, FilesUnderATemporaryNameAreListedUntilRenamedOrRemoved) {
    SKIP_WITHOUT_MOUNTS();
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    const auto fresh = fresh_fat16_disk(disk, 40000, "-s 2", dir);
    ASSERT_TRUE(fresh);
    const std::string mnt = dir.file("mnt");
    fs::create_directories(mnt);
    MountRun mount(disk, mnt);
    ASSERT_TRUE(mount.mounted()) << mount.errors();
    const ToolOutput seen = run_output(
        "cd '" + mnt + "' && export LC_ALL=C && exec 3>.NOTE.TXT.a1B2c3 && printf hello >&3 && "
        "ls -a && stat -c %s .NOTE.TXT.a1B2c3 && exec 3>&- && echo -- && "
        "printf x > .GONE.a1B2c3 && ls -a && echo -- && "
        "rm .GONE.a1B2c3 && mv .NOTE.TXT.a1B2c3 NOTE.TXT && ls -a");
    EXPECT_EQ(seen.status, 0) << seen.text << mount.errors();
    EXPECT_EQ(seen.text, ".\n..\n.NOTE.TXT.a1B2c3\n5\n--\n.\n..\n.GONE.a1B2c3\n.NOTE.TXT.a1B2c3\n--\n.\n..\nNOTE.TXT\n")
        << mount.errors();
    EXPECT_EQ(mount.unmount(), 0) << mount.errors();
    EXPECT_EQ(fsck_findings(disk, 0, 40000, dir), *fresh);
    EXPECT_EQ(mtools_read(disk, 0, "NOTE.TXT", dir), (Vec{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_EQ(mtools("mdir -b", disk, 0, "::").text, "::/NOTE.TXT\n");
}

TEST(CliMount, OverwriteAndTruncateReadBackThroughMtools) {
    SKIP_WITHOUT_MOUNTS();
    ::setenv("TZ", "UTC", 1);
    if (run("command -v rsync >/dev/null") != 0) GTEST_SKIP() << "rsync missing";
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    const auto fresh = fresh_fat16_disk(disk, 40000, "-s 2", dir);
    ASSERT_TRUE(fresh);
    put_tree(dir, disk, 0);
    const std::string mnt = dir.file("mnt");
    fs::create_directories(mnt);
    MountRun mount(disk, mnt);
    ASSERT_TRUE(mount.mounted()) << mount.errors();
    // The same changes on the volume and on the PC tree, each time set
    // after it so that both sides agree.
    const std::string changes =
        "printf XYZ | dd of=BIG.BIN bs=1 seek=70000 conv=notrunc status=none && "  // bytes within a file
        "truncate -s 1000 SUB/DEEP/NOTE.TXT && "                                   // shorter
        "truncate -s 40000 EMPTY.DAT && "                                          // longer, from nothing
        "echo more >> README.TXT && "                                              // appended
        "printf new > SUB/NEW.TXT && printf newer > SUB/NEW.TXT && "              // over a file (O_TRUNC)
        "touch -d '2010-01-02 03:04:06' BIG.BIN SUB/DEEP/NOTE.TXT EMPTY.DAT README.TXT SUB/NEW.TXT";
    ASSERT_EQ(run("cd '" + mnt + "' && " + changes), 0) << mount.errors();
    ASSERT_EQ(run("cd '" + dir.file("tree") + "' && " + changes), 0);
    EXPECT_TRUE(files_below(mnt) == files_below(dir.file("tree")));
    // rsync -a over files that are there: each is written under a hidden
    // name and renamed over the old one.
    ASSERT_EQ(run("cd '" + dir.file("tree") + "' && printf changed > README.TXT && truncate -s 123456 BIG.BIN && "
                  "touch -d '2011-01-01 00:00:00' README.TXT BIG.BIN"),
              0);
    ASSERT_EQ(run("rsync -a '" + dir.file("tree") + "'/ '" + mnt + "/' 2>&1"), 0) << mount.errors();
    EXPECT_TRUE(files_below(mnt) == files_below(dir.file("tree")));
    // The free space kept through every replacement is what a count finds.
    const std::string shown_free = free_bytes_shown(mnt);
    EXPECT_EQ(mount.unmount(), 0) << mount.errors();
    EXPECT_EQ(shown_free, mtools_free_bytes(disk, 0));

    EXPECT_EQ(fsck_findings(disk, 0, 40000, dir), *fresh);
    fs::create_directories(dir.path() / "mtools");
    ASSERT_EQ(mtools("mcopy -s -m", disk, 0, "'::*' '" + dir.file("mtools") + "'").status, 0);
    EXPECT_TRUE(files_below(dir.file("mtools")) == files_below(dir.file("tree")));
    const Vec bytes = read_file(disk);
    const std::uint32_t fat = (bytes[0x16] | bytes[0x17] << 8) * 512u, reserved = (bytes[0x0E] | bytes[0x0F] << 8) * 512u;
    EXPECT_TRUE(std::equal(bytes.begin() + reserved, bytes.begin() + reserved + fat, bytes.begin() + reserved + fat));
}

TEST(CliMount, TwoProgramsWritingAtOnceEachGetTheirFile) {
    SKIP_WITHOUT_MOUNTS();
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    const auto fresh = fresh_fat16_disk(disk, 40000, "-s 2", dir);
    ASSERT_TRUE(fresh);
    Vec a(1500000), b(1200000);
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = static_cast<std::uint8_t>(i * 13 + i / 509);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 31 + i / 257);
    write_file(dir.file("a.bin"), a);
    write_file(dir.file("b.bin"), b);
    const std::string mnt = dir.file("mnt");
    fs::create_directories(mnt);
    MountRun mount(disk, mnt);
    ASSERT_TRUE(mount.mounted()) << mount.errors();
    // Small writes, so that the two programs' requests interleave.
    ASSERT_EQ(run("dd if='" + dir.file("a.bin") + "' of='" + mnt + "/A.BIN' bs=4096 status=none & "
                  "dd if='" + dir.file("b.bin") + "' of='" + mnt + "/B.BIN' bs=4096 status=none & "
                  "wait"),
              0)
        << mount.errors();
    EXPECT_EQ(read_file(mnt + "/A.BIN"), a);
    EXPECT_EQ(read_file(mnt + "/B.BIN"), b);
    EXPECT_EQ(mount.unmount(), 0) << mount.errors();
    EXPECT_EQ(fsck_findings(disk, 0, 40000, dir), *fresh);
    EXPECT_EQ(mtools_read(disk, 0, "A.BIN", dir), a);
    EXPECT_EQ(mtools_read(disk, 0, "B.BIN", dir), b);
}

TEST(CliMount, KilledDuringALargeCopyKeepsEveryClosedFileWhole) {
    SKIP_WITHOUT_MOUNTS();
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    const auto fresh = fresh_fat16_disk(disk, 70000, "-s 4", dir);
    ASSERT_TRUE(fresh);
    Vec large(24u << 20);
    for (std::size_t i = 0; i < large.size(); i += 4096) large[i] = static_cast<std::uint8_t>(i >> 12);
    write_file(dir.file("large.bin"), large);
    const std::string mnt = dir.file("mnt");
    fs::create_directories(mnt);
    {
        MountRun mount(disk, mnt);
        ASSERT_TRUE(mount.mounted()) << mount.errors();
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(run("head -c " + std::to_string(1000 + i * 3000) + " /dev/zero | tr '\\0' 'k' > '" + mnt +
                          "/KEPT" + std::to_string(i) + ".TXT'"),
                      0)
                << mount.errors();
        // A large copy, and the mount killed while it runs and while it is added.
        run("(cp '" + dir.file("large.bin") + "' '" + mnt + "/LARGE.BIN' 2>/dev/null &) ; sleep 0.3");
        EXPECT_EQ(mount.stop_with(SIGKILL), 128 + SIGKILL);
        run("fusermount3 -u -z '" + mnt + "' 2>/dev/null");
    }
    // Nothing but clusters no file owns may be left to repair.
    const std::string findings = fsck_findings(disk, 0, 70000, dir);
    std::istringstream lines(findings);
    for (std::string line; std::getline(lines, line);) {
        if (fresh->find(line) == std::string::npos) {
            EXPECT_NE(line.find("unused cluster"), std::string::npos) << findings;
        }
    }
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(mtools_read(disk, 0, "KEPT" + std::to_string(i) + ".TXT", dir),
                  Vec(static_cast<std::size_t>(1000 + i * 3000), 'k'));
}

// The first cluster of the entry named `name11` (11 bytes as stored) in
// `bytes`, and where that entry is.
std::size_t entry_at(const Vec& bytes, const std::string& name11, std::size_t from = 0) {
    for (std::size_t at = from; at + 32 <= bytes.size(); at += 32)
        if (std::equal(name11.begin(), name11.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at))) return at;
    return std::string::npos;
}

TEST(CliMount, HostileVolumeMountsWithoutHangingAndFailsOnlyTheBrokenFile) {
    SKIP_WITHOUT_MOUNTS();
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    make_blank_disk(disk, 20000);
    ASSERT_EQ(make_fat16(disk, 0, 20000, "-s 1"), 0);
    write_file(dir.file("good.txt"), Vec(700, 'g'));
    write_file(dir.file("chain.bin"), Vec(2000, 'c'));
    ASSERT_EQ(mtools("mcopy", disk, 0, "'" + dir.file("good.txt") + "' ::GOOD.TXT").status, 0);
    ASSERT_EQ(mtools("mcopy", disk, 0, "'" + dir.file("chain.bin") + "' ::CHAIN.BIN").status, 0);
    ASSERT_EQ(mtools("mmd", disk, 0, "::SUB ::SUB/LOOP").status, 0);
    Vec bytes = read_file(disk);
    // 512-byte sectors, one per cluster: FATs from sector 1, then the root.
    const std::uint32_t fat_sectors = bytes[0x16] | bytes[0x17] << 8;
    const std::size_t fat1 = 512, fat2 = fat1 + fat_sectors * 512;
    const std::size_t chain = entry_at(bytes, "CHAIN   BIN");
    const std::size_t sub = entry_at(bytes, "SUB        ");
    ASSERT_NE(chain, std::string::npos);
    ASSERT_NE(sub, std::string::npos);
    // CHAIN.BIN's second cluster leads back to its first: a loop.
    const std::uint16_t first = bytes[chain + 26] | bytes[chain + 27] << 8;
    const std::uint16_t second = bytes[fat1 + 2 * first] | bytes[fat1 + 2 * first + 1] << 8;
    for (std::size_t fat : {fat1, fat2}) bytes[fat + 2 * second] = first & 0xFF, bytes[fat + 2 * second + 1] = first >> 8;
    // SUB/LOOP is SUB itself.
    const std::size_t loop = entry_at(bytes, "LOOP       ", entry_at(bytes, ".          ", sub));
    ASSERT_NE(loop, std::string::npos);
    bytes[loop + 26] = bytes[sub + 26], bytes[loop + 27] = bytes[sub + 27];
    write_file(disk, bytes);

    const std::string mnt = dir.file("mnt");
    fs::create_directories(mnt);
    MountRun mount(disk, mnt, {"--read-only"});
    ASSERT_TRUE(mount.mounted()) << mount.errors();
    EXPECT_EQ(run_output("timeout 10 find '" + mnt + "' | sort").text,
              mnt + "\n" + mnt + "/CHAIN.BIN\n" + mnt + "/GOOD.TXT\n" + mnt + "/SUB\n");
    const ToolOutput broken = run_output("{ cat '" + mnt + "/CHAIN.BIN' >/dev/null; }");
    EXPECT_NE(broken.status, 0);
    EXPECT_NE(broken.text.find("Input/output error"), std::string::npos) << broken.text << mount.errors();
    EXPECT_EQ(read_file(mnt + "/GOOD.TXT"), Vec(700, 'g'));
    EXPECT_EQ(mount.unmount(), 0);
    EXPECT_NE(mount.errors().find("loop"), std::string::npos) << mount.errors();
}

TEST(CliMount, VardelFoldersHoldWhatSaveSelWrites) {
    SKIP_WITHOUT_MOUNTS();
    TempDir dir;
    const std::string image = dir.file("disk.img");
    VardelRig rig(DiskForm::Raw512, 37 * 256);
    ASSERT_TRUE(write_empty_vardels(rig.sectors(), simple_table(512, false, 256, 36, 1, 1, 5), 256).ok());
    write_file(image, rig.device->data());
    Vec tap;
    {
        Vec body(17, ' ');
        body[0] = 3;
        const std::string name = "Manic";
        std::copy(name.begin(), name.end(), body.begin() + 1);
        body[11] = 0xF4, body[12] = 0x01, body[13] = 0x00, body[14] = 0x80, body[15] = 0, body[16] = 0;
        zx::append_tape_block(tap, zx::TAPE_FLAG_HEADER, body);
        zx::append_tape_block(tap, zx::TAPE_FLAG_DATA, Vec(500, 0x42));
    }
    write_file(dir.file("game.tap"), tap);
    write_file(dir.file("game.z80"), z80_v1(Registers{}, sample_memory(5), true));
    FakeDrives drives;
    const CliRun put = run_cli_in_process(
        drives, {"vardel", "put", image, dir.file("game.tap"), dir.file("game.z80"), "--chs", "37,8,32"});
    ASSERT_EQ(put.status, 0) << put.err;
    fs::create_directories(dir.path() / "saved");
    const CliRun got = run_cli_in_process(
        drives, {"vardel", "get", image, "M:Manic", "G:game", "--chs", "37,8,32", "-C", dir.file("saved")});
    ASSERT_EQ(got.status, 0) << got.err;

    const std::string mnt = dir.file("mnt");
    fs::create_directories(mnt);
    MountRun mount(image, mnt, {"--read-only", "--chs", "37,8,32"});
    ASSERT_TRUE(mount.mounted()) << mount.errors();
    std::vector<std::string> folders;
    for (const auto& e : fs::directory_iterator(mnt)) folders.push_back(e.path().filename().string());
    EXPECT_EQ(folders.size(), 36u);
    fs::create_directories(dir.path() / "copied");
    ASSERT_EQ(run("cp '" + mnt + "/M/Manic.tap' '" + mnt + "/G/game.z80' '" + dir.file("copied") + "'"), 0);
    // A plain cp stamps each copy with the time it was made, as "vardel
    // get" stamps its files: names and bytes agree, the times only when no
    // second passed between the two.
    auto names_and_bytes = [](std::map<std::string, FileSeen> seen) {
        for (auto& [name, file] : seen) file.modified = 0;
        return seen;
    };
    EXPECT_TRUE(names_and_bytes(files_below(dir.file("copied"))) == names_and_bytes(files_below(dir.file("saved"))));
    EXPECT_EQ(files_below(dir.file("copied")).size(), 2u);
    if (have_tool("tzxlist")) {
        EXPECT_EQ(run("tzxlist '" + mnt + "/M/Manic.tap' >/dev/null 2>&1"), 0);
    }
    EXPECT_EQ(mount.unmount(), 0) << mount.errors();
}

TEST(CliMount, VardelFoldersTakeFilesAsPcToVarAndEraseAsEraseSel) {
    SKIP_WITHOUT_MOUNTS();
    TempDir dir;
    const std::string image = dir.file("disk.img");
    VardelRig rig(DiskForm::Raw512, 37 * 256);
    ASSERT_TRUE(write_empty_vardels(rig.sectors(), simple_table(512, false, 256, 36, 1, 1, 5), 256).ok());
    write_file(image, rig.device->data());
    Vec tap;
    Vec body(17, ' ');
    body[0] = 3;
    const std::string name = "Jetpac";
    std::copy(name.begin(), name.end(), body.begin() + 1);
    body[11] = 0x2C, body[12] = 0x01, body[14] = 0x80;  // 300 bytes at 32768
    zx::append_tape_block(tap, zx::TAPE_FLAG_HEADER, body);
    zx::append_tape_block(tap, zx::TAPE_FLAG_DATA, Vec(300, 0x5A));
    write_file(dir.file("jet.tap"), tap);
    write_file(dir.file("notes.doc"), Vec(10, 'd'));
    write_file(dir.file("short.sna"), Vec(100, 0));
    FakeDrives drives;
    const CliRun empty_j = run_cli_in_process(drives, {"vardel", "cat", image, "J", "--chs", "37,8,32"});

    const std::string mnt = dir.file("mnt");
    fs::create_directories(mnt);
    MountRun mount(image, mnt, {"--chs", "37,8,32"});
    ASSERT_TRUE(mount.mounted()) << mount.errors();
    // Copied into any folder, the tape lands in J, by its name, as "PC > Var." puts it.
    ASSERT_EQ(run("cp '" + dir.file("jet.tap") + "' '" + mnt + "/A/'"), 0) << mount.errors();
    EXPECT_EQ(read_file(mnt + "/J/Jetpac.tap"), tap);
    // What "PC > Var." does not take, and what it refuses, fail the copy.
    const ToolOutput doc = run_output("cp '" + dir.file("notes.doc") + "' '" + mnt + "/A/'");
    EXPECT_NE(doc.text.find("Operation not permitted"), std::string::npos) << doc.text;
    const ToolOutput sna = run_output("cp '" + dir.file("short.sna") + "' '" + mnt + "/A/'");
    EXPECT_NE(sna.status, 0) << sna.text;
    EXPECT_NE(run_output("mkdir '" + mnt + "/A/NEW'").text.find("Operation not permitted"), std::string::npos);
    // unlink is "Erase sel.".
    EXPECT_EQ(run("rm '" + mnt + "/J/Jetpac.tap'"), 0) << mount.errors();
    EXPECT_FALSE(fs::exists(mnt + "/J/Jetpac.tap"));
    EXPECT_EQ(mount.unmount(), 0) << mount.errors();

    const CliRun cat = run_cli_in_process(drives, {"vardel", "cat", image, "J", "--chs", "37,8,32"});
    EXPECT_EQ(cat.out, empty_j.out) << cat.err;
    const CliRun a = run_cli_in_process(drives, {"vardel", "cat", image, "A", "--chs", "37,8,32"});
    EXPECT_EQ(a.out.find("notes"), std::string::npos) << a.out;
    EXPECT_EQ(a.out.find("short"), std::string::npos) << a.out;
}

TEST(CliMount, EndsCleanlyAndRefusesWhatItCannotDo) {
    SKIP_WITHOUT_MOUNTS();
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    make_blank_disk(disk, 20000);
    ASSERT_EQ(make_fat16(disk, 0, 20000, "-s 1"), 0);
    const std::string mnt = dir.file("mnt");
    fs::create_directories(mnt);
    {
        MountRun mount(disk, mnt, {"--read-only"});
        ASSERT_TRUE(mount.mounted()) << mount.errors();
        const ToolOutput touched = run_output("touch '" + mnt + "/NEW.TXT'");
        EXPECT_NE(touched.status, 0);
        EXPECT_NE(touched.text.find("Read-only file system"), std::string::npos) << touched.text;
        // Ctrl-C in the foreground unmounts and ends the program.
        EXPECT_EQ(mount.stop_with(SIGINT), 0) << mount.errors();
        EXPECT_FALSE(is_mount_point(mnt));
    }
    const Vec before = read_file(disk);
    const CliRun no_folder = run_cli_in_process(*std::make_unique<FakeDrives>(), {"mount", disk, dir.file("none")});
    EXPECT_EQ(no_folder.status, 1);
    EXPECT_NE(no_folder.err.find("The mount point is no folder."), std::string::npos) << no_folder.err;
    const CliRun no_partition = run_cli_in_process(*std::make_unique<FakeDrives>(), {"mount", disk, mnt, "--partition", "3"});
    EXPECT_EQ(no_partition.status, 1);
    EXPECT_NE(no_partition.err.find("No partition 3"), std::string::npos) << no_partition.err;
    EXPECT_EQ(read_file(disk), before);
}

}  // namespace
}  // namespace retrodisk::testing
