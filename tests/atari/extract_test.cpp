/*
 * Checks extract_entries, which copies listed entries of a FAT volume into a PC folder and reports
 * to an ExtractListener. Real-disk tests build images with parted, mkfs.fat and mtools (skipped
 * when a tool is not installed), find the partition with list_partitions, open it with
 * FatVolume::open and compare listings, trees, bytes and modification times with what went in.
 * Crafted tests build volumes in memory with CraftedVolume to drive broken cluster chains, names
 * already in the destination, stop requests, unsafe names, folder loops, deep trees and time
 * stamps. A final test checks DOS date and time decoding on its own.
 */
#include "atari/extract.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "atari/dos_time.h"
#include "atari/partition_table.h"
#include "platform/file_device.h"
#include "platform/pc_file_creator.h"
#include "support/atari_disks.h"
#include "support/fixtures.h"

namespace retrodisk {
namespace {

namespace fs = std::filesystem;
using testing::CraftedVolume;
using testing::FatLayout;

// Keeps what the listener is told, in call order; messages counts only the failures that asked for
// a message.
struct Recorder final : ExtractListener {
    std::vector<std::string> started, failed, shown, lines;
    int messages = 0;
    void entry_started(const std::string& name) override { started.push_back(name); }
    void entry_failed(const Error& e, bool message) override {
        failed.push_back(e.caption);
        messages += message ? 1 : 0;
    }
    void folder_shown(const std::string& text) override { shown.push_back(text); }
    void folder_line(const std::string& line) override { lines.push_back(line); }
};

// Every file below `root` as "relative/path=size", sorted.
std::vector<std::string> tree_of(const fs::path& root) {
    // Folders end in "/" and files carry "=size", sorted so that the order the filesystem iterates
    // in does not matter.
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).generic_string();
        out.push_back(e.is_directory() ? rel + "/" : rel + "=" + std::to_string(fs::file_size(e.path())));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::int64_t mtime_of(const fs::path& file) {
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mtime;
}

// Extracts every entry the directory lists; entry_times decides whether the PC files get the
// entries' stored times.
ExtractSummary extract_all(FatVolume& volume, const Directory& dir, const fs::path& to, Recorder& rec,
                           bool entry_times = true) {
    const auto positions = dir.listed_positions();
    return extract_entries(volume, dir, {}, positions, to, ExtractOptions{entry_times, {}, {}}, rec);
}

// An Atari disk as people make one: parted's atari label, mkfs.fat -A with
// big logical sectors, a tree filled by mtools with set times; then the
// same disk stored byte-swapped. Listing, tree, bytes and times must match
// what went in.
TEST(ExtractRealDisk, AtariDiskMadeByToolsComesBackWholeAlsoWhenSwapped) {
    for (const char* tool : {"parted", "mkfs.fat", "mcopy", "mmd"})
        if (!testing::have_tool(tool)) GTEST_SKIP() << tool << " not installed";
    testing::TempDir dir;
    const std::string part = dir.file("part.img"), disk = dir.file("disk.img"), src = dir.file("src");
    fs::create_directories(src);
    {
        // 18 bytes, the size the listing shows for DESKTOP.INF.
        std::ofstream(src + "/DESKTOP.INF") << "#a000000\n#b000000\n";
        std::ofstream big(src + "/BIG.DAT", std::ios::binary);
        for (int i = 0; i < 20000; ++i) big << static_cast<char>(i * 7 + i / 256);
        std::ofstream(src + "/TWO.BIN", std::ios::binary) << std::string(4096, 'T');  // exactly two clusters
        std::ofstream(src + "/EMPTY.TXT");
    }
    // Times set and copied with TZ=UTC, so the stored DOS time equals the UTC wall-clock time
    // checked later; the even seconds survive the two-second DOS resolution.
    testing::must_run("cd " + src + " && TZ=UTC touch -d '1992-03-12 10:30:04' DESKTOP.INF BIG.DAT TWO.BIN EMPTY.TXT");
    // -A with -S 2048 makes an Atari-style volume of 20,480 KB with 2,048-byte logical sectors.
    testing::must_run("mkfs.fat -A -F 16 -S 2048 -C " + part + " 20480 >/dev/null 2>&1");
    const std::string m = "TZ=UTC MTOOLS_SKIP_CHECK=1 ";
    testing::must_run(m + "mmd -i " + part + " ::/AUTO ::/AUTO/GAMES.OLD ::/AUTO/GAMES.OLD/DEEP");
    testing::must_run(m + "mcopy -m -i " + part + " " + src + "/DESKTOP.INF " + src + "/EMPTY.TXT ::/");
    testing::must_run(m + "mcopy -m -i " + part + " " + src + "/BIG.DAT ::/AUTO/");
    testing::must_run(m + "mcopy -m -i " + part + " " + src + "/TWO.BIN ::/AUTO/GAMES.OLD/DEEP/");
    // Sectors 2,048 to 43,007 are 40,960 sectors of 512 bytes, which is exactly the 20,480 KB the
    // dd below writes into them.
    testing::must_run("truncate -s 24M " + disk + " && parted -s " + disk +
                      " mklabel atari mkpart primary fat16 2048s 43007s >/dev/null 2>&1");
    testing::must_run("dd if=" + part + " of=" + disk + " bs=512 seek=2048 conv=notrunc status=none");
    // conv=swab swaps each byte pair, making the byte-swapped copy of the whole disk.
    testing::must_run("dd if=" + disk + " of=" + dir.file("swapped.img") + " conv=swab status=none");

    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "plain");
        auto device = open_device(swapped ? dir.file("swapped.img") : disk, OpenMode::Read);
        ASSERT_TRUE(device.ok());
        Sector0 sector0{};
        ASSERT_TRUE((*device)->read_at(0, sector0).ok());
        // The swapped flag has to match the image, or the partition table would be read with its
        // byte pairs exchanged.
        const auto rows = list_partitions(**device, sector0, CONTENT_GEMDOS, swapped).rows;
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].line, "Primary: 20480 KB");
        auto volume = FatVolume::open(**device, rows[0].part_start, rows[0].part_size, swapped);
        ASSERT_TRUE(volume.ok()) << volume.error().describe();
        EXPECT_EQ((*volume)->geometry().bytes_per_sector, 2048u);
        Directory root;
        ASSERT_TRUE(root.load_root(**volume).ok());
        std::vector<std::string> lines;
        for (std::size_t q : root.listed_positions()) lines.push_back(entry_line(root.entry(q), CodePage::AtariSt));
        EXPECT_EQ(lines, (std::vector<std::string>{"AUTO    .     DIR", "DESKTOP .INF  18", "EMPTY   .TXT  0"}));

        const fs::path out = dir.path() / (swapped ? "out-swapped" : "out");
        fs::create_directories(out);
        Recorder rec;
        const ExtractSummary s = extract_all(**volume, root, out, rec);
        EXPECT_EQ(s.failed, 0u);
        // Four files: DESKTOP.INF and EMPTY.TXT at the root, BIG.DAT in AUTO and TWO.BIN three
        // folders deep.
        EXPECT_EQ(s.files, 4u);
        EXPECT_EQ(tree_of(out), (std::vector<std::string>{"AUTO/", "AUTO/BIG.DAT=20000", "AUTO/GAMES.OLD/",
                                                          "AUTO/GAMES.OLD/DEEP/", "AUTO/GAMES.OLD/DEEP/TWO.BIN=4096",
                                                          "DESKTOP.INF=18", "EMPTY.TXT=0"}));
        EXPECT_EQ(testing::read_file((out / "AUTO/BIG.DAT").string()), testing::read_file(src + "/BIG.DAT"));
        EXPECT_EQ(testing::read_file((out / "AUTO/GAMES.OLD/DEEP/TWO.BIN").string()),
                  testing::read_file(src + "/TWO.BIN"));
        const std::int64_t stamp = unix_seconds(CivilTime{1992, 3, 12, 10, 30, 4});
        EXPECT_EQ(mtime_of(out / "DESKTOP.INF"), stamp);
        EXPECT_EQ(mtime_of(out / "AUTO/GAMES.OLD/DEEP/TWO.BIN"), stamp);
        // The first folder shown is named in its stored 11-byte form, padded with spaces.
        EXPECT_EQ(rec.shown.front(), "AUTO       ");
    }
}

// mkfs.fat -A with every logical sector size from 1,024 to 8,192 bytes:
// the root lists what mdir lists, and a file of several clusters comes back.
TEST(ExtractRealDisk, AtariLogicalSectorsFrom1024To8192MatchMtools) {
    for (const char* tool : {"mkfs.fat", "mcopy", "mdir"})
        if (!testing::have_tool(tool)) GTEST_SKIP() << tool << " not installed";
    testing::TempDir dir;
    std::vector<std::uint8_t> data(70000);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 13 + i / 777);
    testing::write_file(dir.file("DATA.BIN"), data);
    std::ofstream(dir.file("NOTE.TXT")) << "note";
    // Big sectors need a big volume for 4,085 clusters, below which mkfs.fat
    // writes 12-bit FAT entries.
    const struct {
        int size;
        int kb;
    } cases[] = {{1024, 32768}, {2048, 32768}, {4096, 131072}, {8192, 131072}};
    // Each size gets its own image, and that image is listed by both mdir and the code under test.
    for (const auto [size, kb] : cases) {
        SCOPED_TRACE(size);
        const std::string image = dir.file("s" + std::to_string(size) + ".img");
        testing::must_run("mkfs.fat -A -F 16 -S " + std::to_string(size) + " -C " + image + " " + std::to_string(kb) +
                          " >/dev/null 2>&1");
        testing::must_run("MTOOLS_SKIP_CHECK=1 mcopy -i " + image + " " + dir.file("DATA.BIN") + " " +
                          dir.file("NOTE.TXT") + " ::/");
        testing::must_run("MTOOLS_SKIP_CHECK=1 mdir -b -i " + image + " ::/ > " + dir.file("mdir.txt"));
        auto device = open_device(image, OpenMode::Read);
        ASSERT_TRUE(device.ok());
        // part_size is given in 512-byte sectors, so kb × 2.
        auto volume = FatVolume::open(**device, 0, static_cast<std::uint32_t>(kb * 2), false);
        ASSERT_TRUE(volume.ok()) << volume.error().describe();
        EXPECT_EQ((*volume)->geometry().bytes_per_sector, static_cast<std::uint32_t>(size));
        Directory root;
        ASSERT_TRUE(root.load_root(**volume).ok());
        std::string ours;
        // Built in the form mdir -b prints, one "::/NAME.EXT" per line, so the two texts can be
        // compared whole.
        for (std::size_t q : root.listed_positions()) ours += "::/" + dotted_name(root.entry(q).name, CodePage::AtariSt) + "\n";
        const auto listed = testing::read_file(dir.file("mdir.txt"));
        EXPECT_EQ(ours, std::string(listed.begin(), listed.end()));
        const fs::path out = dir.path() / ("out" + std::to_string(size));
        fs::create_directories(out);
        Recorder rec;
        // DATA.BIN is 70,000 bytes and so spans several clusters at every sector size tested.
        EXPECT_EQ(extract_all(**volume, root, out, rec).files, 2u);
        EXPECT_EQ(testing::read_file((out / "DATA.BIN").string()), data);
    }
}

// A lone FAT16 partition made by plain mkfs.fat (32-bit total): the same
// files as mtools lists them.
TEST(ExtractRealDisk, PlainFat16AtSectorZeroMatchesMdir) {
    for (const char* tool : {"mkfs.fat", "mcopy", "mdir"})
        if (!testing::have_tool(tool)) GTEST_SKIP() << tool << " not installed";
    testing::TempDir dir;
    const std::string image = dir.file("fat.img");
    testing::must_run("mkfs.fat -F 16 -C " + image + " 40960 >/dev/null");
    std::ofstream(dir.file("HELLO.PRG")) << "hello";
    testing::must_run("MTOOLS_SKIP_CHECK=1 mcopy -i " + image + " " + dir.file("HELLO.PRG") + " ::/");
    auto device = open_device(image, OpenMode::Read);
    ASSERT_TRUE(device.ok());
    Sector0 sector0{};
    ASSERT_TRUE((*device)->read_at(0, sector0).ok());
    // Read as a FAT16 volume at sector 0, this plain mkfs.fat image is reported as one BIGDOS row
    // of 40,960 KB.
    const auto rows = list_partitions(**device, sector0, CONTENT_FAT16, false).rows;
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].line, "BIGDOS part. 40960 KB");
    auto volume = FatVolume::open(**device, 0, rows[0].part_size, false);
    ASSERT_TRUE(volume.ok()) << volume.error().describe();
    Directory root;
    ASSERT_TRUE(root.load_root(**volume).ok());
    ASSERT_EQ(root.listed_positions().size(), 1u);
    EXPECT_EQ(entry_line(root.entry(root.listed_positions()[0]), CodePage::AtariSt), "HELLO   .PRG  5");
    (*volume)->count_free_space();
    // The 5-byte HELLO.PRG takes one cluster, so the count after count_free_space is 1.
    EXPECT_EQ((*volume)->used_clusters(), 1u);
}

// Each test crafts disk_ and then calls run, which opens it, loads the root and extracts
// everything into out_.
class CraftedExtract : public ::testing::Test {
protected:
    void SetUp() override { out_ = dir_.path() / "out"; fs::create_directories(out_); }
    ExtractSummary run(Recorder& rec) {
        MemoryDevice device(disk_);
        auto volume = FatVolume::open(device, 0, 0, false);
        EXPECT_TRUE(volume.ok());
        Directory root;
        EXPECT_TRUE(root.load_root(**volume).ok());
        return extract_all(**volume, root, out_, rec);
    }
    testing::TempDir dir_;
    fs::path out_;
    std::vector<std::uint8_t> disk_;
};

// LOOP needs five clusters but its chain cycles between 2 and 3. SHORT needs three but has one,
// and FREE's chain runs into a cluster marked free. All three fail without asking for a message,
// and none leaves a file behind.
TEST_F(CraftedExtract, BrokenChainsEndInErrorAndTheOtherFilesStillCome) {
    CraftedVolume v(disk_, 0, FatLayout{});  // 1,024-byte clusters
    v.set_fat(2, 3);
    v.set_fat(3, 2);  // loops
    v.put_entry(0, 0, "LOOP    BIN", 0, 2, 5000);
    v.chain(4, 1);
    v.put_entry(0, 1, "SHORT   BIN", 0, 4, 3000);  // one cluster for three
    v.set_fat(5, 6);  // runs into free cluster 6
    v.put_entry(0, 2, "FREE    BIN", 0, 5, 3000);
    v.chain(7, 2);
    v.fill_cluster(7, 'A');
    v.fill_cluster(8, 'B');
    v.set_fat(9, 0xFFFF);
    v.put_entry(0, 3, "GOOD    BIN", 0, 7, 1500);
    v.put_entry(0, 4, "LONGER  BIN", 0, 7, 1024);  // chain longer than needed: only the size is written
    Recorder rec;
    const ExtractSummary s = run(rec);
    EXPECT_EQ(s.failed, 3u);
    EXPECT_EQ(rec.failed, (std::vector<std::string>{"LOOP.BIN", "SHORT.BIN", "FREE.BIN"}));
    EXPECT_EQ(rec.messages, 0);
    std::vector<std::uint8_t> good(1024, 'A');
    // GOOD is 1,500 bytes: the whole of cluster 7 (1,024 'A') and then 476 bytes of cluster 8.
    good.insert(good.end(), 476, 'B');
    EXPECT_EQ(testing::read_file((out_ / "GOOD.BIN").string()), good);
    EXPECT_EQ(fs::file_size(out_ / "LONGER.BIN"), 1024u);
    // No half file stays under the name of a file that could not be read whole.
    EXPECT_EQ(tree_of(out_), (std::vector<std::string>{"GOOD.BIN=1500", "LONGER.BIN=1024"}));
}

// What is in the destination already: a file, a link to a file outside it,
// a link to a folder outside it. Without a yes nothing of it is replaced or
// written through; with one, the names themselves are replaced.
TEST_F(CraftedExtract, NothingInTheDestinationIsReplacedOrWrittenThroughWithoutAYes) {
    CraftedVolume v(disk_, 0, FatLayout{});
    v.chain(2, 1);
    v.fill_cluster(2, 'n');
    v.put_entry(0, 0, "KEPT    TXT", 0, 2, 5);
    v.put_entry(0, 1, "LINKED  TXT", 0, 2, 5);
    v.chain(3, 1);
    v.make_folder(3, 0);
    // INNER lives only under SUB, so writing it would land in the outside folder if the folder
    // link were followed.
    v.put_entry(3, 2, "INNER   TXT", 0, 2, 5);
    v.put_entry(0, 2, "SUB", 0x10, 3, 0);
    const fs::path outside = dir_.path() / "outside";
    fs::create_directories(outside / "folder");
    std::ofstream(outside / "target.txt") << "outside";
    std::ofstream(out_ / "KEPT.TXT") << "version 3";
    fs::create_symlink(outside / "target.txt", out_ / "LINKED.TXT");
    fs::create_directory_symlink(outside / "folder", out_ / "SUB");

    struct Skips final : ExtractListener {
        std::vector<std::string> skipped, failed;
        void file_skipped(const fs::path& pc_path, const std::string& why) override {
            skipped.push_back(pc_path.filename().string() + ": " + why);
        }
        void entry_failed(const Error& e, bool) override { failed.push_back(e.caption + ": " + e.detail); }
    };
    MemoryDevice device(disk_);
    auto volume = FatVolume::open(device, 0, 0, false);
    ASSERT_TRUE(volume.ok());
    Directory root;
    ASSERT_TRUE(root.load_root(**volume).ok());
    const auto positions = root.listed_positions();
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "replacing" : "asking nobody");
        ExtractOptions options;
        std::vector<std::string> asked;
        if (yes)
            options.replace_existing = [&](const std::string& path) {
                asked.push_back(fs::path(path).filename().string());
                return true;
            };
        Skips rec;
        const ExtractSummary s = extract_entries(**volume, root, {}, positions, out_, options, rec);
        const std::vector<std::uint8_t> outside_text = testing::read_file((outside / "target.txt").string());
        EXPECT_EQ(std::string(outside_text.begin(), outside_text.end()), "outside");
        EXPECT_TRUE(fs::is_empty(outside / "folder"));
        EXPECT_TRUE(fs::is_symlink(out_ / "SUB"));  // a folder link is never entered nor replaced
        ASSERT_EQ(rec.failed.size(), 1u);
        // Both passes report SUB the same way; a yes does not apply to a link to a folder.
        EXPECT_EQ(rec.failed[0], "SUB: a link is there by that name; it is not entered");
        if (!yes) {
            EXPECT_EQ(s.skipped, 2u);
            EXPECT_EQ(s.files, 0u);
            EXPECT_EQ(rec.skipped, (std::vector<std::string>{"KEPT.TXT: " + std::string(PC_FILE_EXISTS),
                                                             "LINKED.TXT: " + std::string(PC_FILE_EXISTS)}));
            EXPECT_EQ(testing::read_file((out_ / "KEPT.TXT").string()).size(), 9u);
            EXPECT_TRUE(fs::is_symlink(out_ / "LINKED.TXT"));
        } else {
            EXPECT_EQ(asked, (std::vector<std::string>{"KEPT.TXT", "LINKED.TXT"}));
            EXPECT_EQ(s.skipped, 0u);
            EXPECT_EQ(s.files, 2u);
            EXPECT_FALSE(fs::is_symlink(out_ / "LINKED.TXT"));
            // The link itself is replaced by a regular file with the entry's five 'n' bytes, while
            // its old target still reads "outside".
            EXPECT_EQ(testing::read_file((out_ / "LINKED.TXT").string()), std::vector<std::uint8_t>(5, 'n'));
            EXPECT_EQ(testing::read_file((out_ / "KEPT.TXT").string()), std::vector<std::uint8_t>(5, 'n'));
        }
    }
}

// The poll between files and between the runs of a fragmented file: a stop
// keeps the files done and leaves nothing of the one it cut short.
TEST_F(CraftedExtract, AStopBetweenFilesOrRunsLeavesOnlyWholeFiles) {
    CraftedVolume v(disk_, 0, FatLayout{});
    v.chain(2, 1);
    v.fill_cluster(2, 'a');
    v.put_entry(0, 0, "FIRST   TXT", 0, 2, 100);
    // Clusters 3, 5, 7: three runs, two polls inside the file.
    v.set_fat(3, 5);
    v.set_fat(5, 7);
    v.set_fat(7, 0xFFFF);
    v.put_entry(0, 1, "SPREAD  BIN", 0, 3, 3000);
    v.put_entry(0, 2, "LAST    TXT", 0, 2, 10);
    struct Stopper final : ExtractListener {
        int polls = 0, stop_at = 0;
        // Asks for a stop on exactly the stop_at-th poll, counting every poll extraction makes.
        bool stop_requested() override { return ++polls == stop_at; }
    };
    MemoryDevice device(disk_);
    auto volume = FatVolume::open(device, 0, 0, false);
    ASSERT_TRUE(volume.ok());
    Directory root;
    ASSERT_TRUE(root.load_root(**volume).ok());
    const auto positions = root.listed_positions();
    const struct {
        int stop_at;
        std::uint32_t files;
        std::vector<std::string> tree;
    } cases[] = {
        {1, 0, {}},                                       // before the first file
        {2, 1, {"FIRST.TXT=100"}},                        // before the second
        {3, 1, {"FIRST.TXT=100"}},                        // after the first run of SPREAD.BIN
        {4, 1, {"FIRST.TXT=100"}},                        // after its second run
        {5, 2, {"FIRST.TXT=100", "SPREAD.BIN=3000"}},     // before the last
        {6, 3, {"FIRST.TXT=100", "LAST.TXT=10", "SPREAD.BIN=3000"}},  // never asked again: done
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("stop at poll " + std::to_string(c.stop_at));
        testing::TempDir to;
        Stopper stopper;
        stopper.stop_at = c.stop_at;
        const ExtractSummary s = extract_entries(**volume, root, {}, positions, to.path(), ExtractOptions{}, stopper);
        // Poll 6 is never reached, because the whole extraction needs only five; that run finishes
        // without being stopped.
        EXPECT_EQ(s.stopped, c.stop_at < 6);
        EXPECT_EQ(s.files, c.files);
        EXPECT_EQ(s.failed, 0u);
        EXPECT_EQ(tree_of(to.path()), c.tree);
    }
}

// Expected mappings: ".." becomes "__", "/" and ":" become "_", the device names CON and LPT1 get
// a leading "_", and a name that starts with a space becomes "_".
TEST_F(CraftedExtract, NamesThatWouldLeaveTheFolderAreMadeSafe) {
    CraftedVolume v(disk_, 0, FatLayout{});
    v.chain(2, 1);
    v.fill_cluster(2, 'x');
    v.put_entry(0, 0, "..      ", 0, 2, 3);
    v.put_entry(0, 1, "A/B     C:D", 0, 2, 3);
    v.put_entry(0, 2, "CON     TXT", 0, 2, 3);
    v.put_entry(0, 3, " X", 0, 2, 3);  // a name that begins with a space is empty
    v.put_entry(0, 4, "LPT1", 0, 2, 3);
    Recorder rec;
    const ExtractSummary s = run(rec);
    EXPECT_EQ(s.failed, 0u);
    EXPECT_EQ(tree_of(out_), (std::vector<std::string>{"A_B.C_D=3", "_=3", "_CON.TXT=3", "_LPT1=3", "__=3"}));
    EXPECT_EQ(tree_of(dir_.path()).size(), 6u);  // out/ and its five files: nothing beside it
}

// TOP (cluster 2) holds a label, a long-name slot, SELF pointing to cluster 2, and SUB. SUB holds
// BACK, which points to cluster 2 again. The two entries that would re-enter a folder already
// being walked fail; the rest of the tree is made.
TEST_F(CraftedExtract, DirectoryLoopsLabelsAndLongNameSlotsInsideAWalk) {
    CraftedVolume v(disk_, 0, FatLayout{});
    v.chain(2, 1);
    v.make_folder(2, 0);
    v.put_entry(0, 0, "TOP", 0x10, 2, 0);
    v.put_entry(2, 2, "LABEL", 0x08, 0, 0);
    v.put_entry(2, 3, "SLOT", 0x0F, 0, 0);
    v.put_entry(2, 4, "SELF", 0x10, 2, 0);  // the folder inside itself
    v.chain(3, 1);
    v.make_folder(3, 2);
    v.put_entry(2, 5, "SUB", 0x10, 3, 0);
    v.put_entry(3, 2, "BACK", 0x10, 2, 0);  // back up to TOP
    Recorder rec;
    const ExtractSummary s = run(rec);
    EXPECT_EQ(s.folders, 2u);
    EXPECT_EQ(s.failed, 2u);
    EXPECT_EQ(tree_of(out_), (std::vector<std::string>{"TOP/", "TOP/SUB/"}));
    // Lines come from the entries of each folder walked into, not from the root. The label and the
    // long-name slot produce no line.
    EXPECT_EQ(rec.lines, (std::vector<std::string>{"SELF    .     DIR", "SUB     .     DIR", "BACK    .     DIR"}));
}

// A regular file named BLOCKED sits where the folder must go, so the folder fails, INNER.TXT is
// never written, and AFTER.TXT still follows. The blocking file keeps its 32 bytes.
TEST_F(CraftedExtract, AFolderThatCannotBeMadeSkipsItsSubtree) {
    CraftedVolume v(disk_, 0, FatLayout{});
    v.chain(2, 1);
    v.make_folder(2, 0);
    v.chain(3, 1);
    v.fill_cluster(3, 'y');
    v.put_entry(2, 2, "INNER   TXT", 0, 3, 10);
    v.put_entry(0, 0, "BLOCKED", 0x10, 2, 0);
    v.put_entry(0, 1, "AFTER   TXT", 0, 3, 4);
    std::ofstream(out_ / "BLOCKED") << "a file where the folder would go";
    Recorder rec;
    const ExtractSummary s = run(rec);
    EXPECT_EQ(s.failed, 1u);
    EXPECT_EQ(rec.failed, (std::vector<std::string>{"BLOCKED"}));
    EXPECT_EQ(tree_of(out_), (std::vector<std::string>{"AFTER.TXT=4", "BLOCKED=32"}));
}

TEST_F(CraftedExtract, TreesDeeperThanEightLevels) {
    CraftedVolume v(disk_, 0, FatLayout{});
    v.put_entry(0, 0, "L0", 0x10, 2, 0);
    // Folders L0 to L11 live in clusters 2 to 13, each made with the previous cluster as parent
    // (root 0 for L0) and each holding the next one.
    for (std::uint32_t level = 0; level < 12; ++level) {
        const std::uint32_t c = 2 + level;
        v.chain(c, 1);
        v.make_folder(c, level == 0 ? 0 : c - 1);
        if (level < 11) v.put_entry(c, 2, "L" + std::to_string(level + 1), 0x10, static_cast<std::uint16_t>(c + 1), 0);
    }
    v.chain(20, 1);
    v.fill_cluster(20, 'z');
    // Cluster 13 is L11, the deepest folder, twelve levels below the destination.
    v.put_entry(13, 2, "LEAF    TXT", 0, 20, 7);
    Recorder rec;
    const ExtractSummary s = run(rec);
    EXPECT_EQ(s.folders, 12u);
    EXPECT_EQ(s.files, 1u);
    EXPECT_TRUE(fs::exists(out_ / "L0/L1/L2/L3/L4/L5/L6/L7/L8/L9/L10/L11/LEAF.TXT"));
}

TEST_F(CraftedExtract, CurrentTimeLeavesTheWritingTime) {
    CraftedVolume v(disk_, 0, FatLayout{});
    v.chain(2, 1);
    // Time 0x53C2 is 10 h, 30 min, 2 × 2 s; date 0x1869 is 1980 + 12, month 3, day 9.
    v.put_entry(0, 0, "OLD     TXT", 0, 2, 3, 0x53C2, 0x1869);  // 1992-03-09 10:30:04
    MemoryDevice device(disk_);
    auto volume = FatVolume::open(device, 0, 0, false);
    ASSERT_TRUE(volume.ok());
    Directory root;
    ASSERT_TRUE(root.load_root(**volume).ok());
    Recorder rec;
    extract_all(**volume, root, out_, rec, false);
    // Without entry times the file keeps the time it was written, which is any moment later than
    // 2020.
    EXPECT_GT(mtime_of(out_ / "OLD.TXT"), unix_seconds(CivilTime{2020, 1, 1, 0, 0, 0}));
    fs::remove(out_ / "OLD.TXT");
    extract_all(**volume, root, out_, rec, true);
    EXPECT_EQ(mtime_of(out_ / "OLD.TXT"), unix_seconds(CivilTime{1992, 3, 9, 10, 30, 4}));
}

TEST(DosTime, CalendarValuesAndUnixSeconds) {
    // Date: year 1980 + 12, month 3, day 12. Time: 10 h, 30 min and 2 × 2 = 4 seconds.
    const CivilTime t = civil_from_dos(static_cast<std::uint16_t>((12 << 9) | (3 << 5) | 12),
                                       static_cast<std::uint16_t>((10 << 11) | (30 << 5) | 2));
    EXPECT_EQ(date_text(t), "1992-03-12");
    EXPECT_EQ(time_text(t), "10:30:04");
    EXPECT_EQ(unix_seconds(t), 700396204);
    // 315,532,800 seconds is 1980-01-01 00:00:00 UTC, the first moment a DOS date can hold.
    EXPECT_EQ(unix_seconds(CivilTime{1980, 1, 1, 0, 0, 0}), 315532800);
}

}  // namespace
}  // namespace retrodisk
