// "Add files" and "New folder" with a failure at each transfer of the disk
// in turn, on partitioned disks made by sfdisk, parted and mkfs.fat (plain
// and byte-swapped): the failure is reported, nothing outside the partition
// changes, fsck.fat -n finds nothing new, the FAT copies are equal and every
// file that is there reads back whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "atari/add_files.h"
#include "atari/add_tree.h"
#include "atari/extract.h"
#include "support/atari_disks.h"
#include "support/failing_device.h"
#include "support/gemdos_disks.h"

namespace retrodisk {
namespace {

using namespace testing;
using Vec = std::vector<std::uint8_t>;

constexpr std::int64_t FIXED_NOW = 1708419988;  // 2024-02-20 09:06:28 UTC

Vec patterned(std::size_t n, unsigned seed) {
    Vec b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return b;
}

struct Messages final : AddObserver {
    void message(const Error& error) override { texts.push_back(error.text); }
    std::vector<std::string> texts;
};

struct DiskCase {
    const char* name;
    std::string make;     // shell commands over $D, the disk
    std::string mkfs;     // mkfs.fat options
    std::uint32_t sector_size;
    bool swapped;
    bool in_folder;       // work in folder GAMES (made by mmd) instead of the root
};
// 4.25 MiB: still above 4,085 clusters of 1 KiB for fsck.fat to take it for FAT16.
constexpr std::uint64_t PART_START = 2048, PART_SECTORS = 8704;

// The disk made once per case, and what fsck.fat says of it fresh.
struct Made {
    Vec bytes;
    std::string baseline;
};

void swab(Vec& bytes) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
}

Made make_disk(const DiskCase& c, const TempDir& dir) {
    const std::string disk = dir.file("made.img");
    make_blank_disk(disk, PART_START + PART_SECTORS + 64);
    must_run("D='" + disk + "'; " + c.make + " >/dev/null 2>&1");
    EXPECT_EQ(make_fat16(disk, PART_START, PART_SECTORS, c.mkfs + " -s 1", c.sector_size), 0);
    if (c.in_folder) must_run("MTOOLS_SKIP_CHECK=1 mmd -i '" + disk + "@@" + std::to_string(PART_START * 512) + "' ::GAMES");
    Made m;
    m.baseline = fsck_findings(disk, PART_START, PART_SECTORS, dir);
    m.bytes = read_file(disk);
    if (c.swapped) swab(m.bytes);
    std::filesystem::remove(disk);
    return m;
}

// The disk after an operation, judged: fsck.fat, equal FAT copies, and the
// files named in `expected` whole wherever they are listed. "" when sound.
// `verdicts` keeps what fsck.fat said of each state of the metadata (boot
// sector, FATs, root, folders) already judged: most failures leave one of
// a few.
std::string judge(const DiskCase& c, const Made& made, Vec after, const std::map<std::string, Vec>& expected,
                  const TempDir& dir, std::map<std::string, std::string>& verdicts) {
    const std::string outside = changed_outside(made.bytes, after, PART_START * 512, (PART_START + PART_SECTORS) * 512);
    if (!outside.empty()) return "changed outside the partition at " + outside;
    if (after == made.bytes) return {};  // untouched: as sound as it was made
    MemoryDevice memory(after);
    auto volume = FatVolume::open(memory, PART_START, PART_SECTORS, c.swapped);
    if (!volume) return "the volume no longer opens: " + volume.error().describe();
    const VolumeGeometry& g = (*volume)->geometry();
    Vec fat1(std::size_t{g.fat_sectors} * g.bytes_per_sector), fat2(fat1.size());
    if (!(*volume)->read_sectors(g.reserved_sectors, g.fat_sectors, fat1) ||
        !(*volume)->read_sectors(g.reserved_sectors + g.fat_sectors, g.fat_sectors, fat2))
        return "the FATs cannot be read";
    if (fat1 != fat2) return "the FAT copies differ";
    Directory root;
    if (!root.load_root(**volume)) return "the root cannot be read";
    std::vector<Directory> dirs{root};
    for (std::size_t k = 0; k < dirs.size() && dirs.size() < 16; ++k)
        for (std::size_t q : dirs[k].listed_positions()) {
            const DirEntry e = dirs[k].entry(q);
            if (!e.is_directory() || e.is_volume_label() || e.name[0] == '.') continue;
            Directory sub;
            if (!sub.load_subdirectory(**volume, e.first_cluster)) return "a folder cannot be read";
            dirs.push_back(sub);
        }
    // No entry may point at a cluster the FAT holds free.
    for (const Directory& d : dirs)
        for (std::size_t q : d.listed_positions()) {
            const DirEntry e = d.entry(q);
            if (e.first_cluster != 0 && !e.is_volume_label() && (*volume)->fat_entry(e.first_cluster) == FAT_FREE)
                return dotted_name(e.name, CodePage::AtariSt) + " points at free cluster " + std::to_string(e.first_cluster);
        }
    for (const Directory& d : dirs)
        for (std::size_t q : d.listed_positions()) {
            const DirEntry e = d.entry(q);
            auto wanted = expected.find(dotted_name(e.name, CodePage::AtariSt));
            if (wanted == expected.end() || e.is_directory()) continue;
            struct Collected final : FileDataSink {
                Vec data;
                bool take(Bytes piece) override {
                    data.insert(data.end(), piece.begin(), piece.end());
                    return true;
                }
            } sink;
            std::vector<std::uint8_t> buffer;
            auto copied = copy_file_data(**volume, e, sink, buffer);
            if (!copied || sink.data != wanted->second) return dotted_name(e.name, CodePage::AtariSt) + " does not read back whole";
        }
    const auto part = after.begin() + static_cast<std::ptrdiff_t>(PART_START * 512);
    std::string metadata(part, part + static_cast<std::ptrdiff_t>(std::size_t{g.data_start} * g.bytes_per_sector));
    for (const Directory& d : dirs) metadata.append(d.buffer().begin(), d.buffer().end());
    auto known = verdicts.find(metadata);
    if (known == verdicts.end()) {
        if (c.swapped) swab(after);
        write_file(dir.file("after.img"), after);
        known = verdicts.emplace(metadata, fsck_findings(dir.file("after.img"), PART_START, PART_SECTORS, dir)).first;
        std::filesystem::remove(dir.file("after.img"));
    }
    if (known->second != made.baseline) return "fsck.fat -n: " + known->second;
    return {};
}

class AddFilesFaults : public ::testing::TestWithParam<DiskCase> {};

// Opens the volume through `failing` and goes to the working folder.
struct Opened {
    std::unique_ptr<FatVolume> volume;
    Directory dir;
    std::optional<Error> error;
};
Opened open_working(BlockDevice& failing, const DiskCase& c) {
    Opened o;
    auto volume = FatVolume::open(failing, PART_START, PART_SECTORS, c.swapped);
    if (!volume) {
        o.error = volume.error();
        return o;
    }
    o.volume = std::move(*volume);
    o.volume->count_free_space();
    if (auto r = o.dir.load_root(*o.volume); !r) {
        o.error = r.error();
        return o;
    }
    if (c.in_folder) {
        for (std::size_t q : o.dir.listed_positions()) {
            const DirEntry e = o.dir.entry(q);
            if (dotted_name(e.name, CodePage::AtariSt) != "GAMES") continue;
            if (auto r = o.dir.load_subdirectory(*o.volume, e.first_cluster); !r) o.error = r.error();
            return o;
        }
        o.error = Error{"no GAMES", "test", MessageIcon::Error, {}};
    }
    return o;
}

TEST_P(AddFilesFaults, AddFilesAtEachTransfer) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat, fsck.fat or mtools missing";
    const DiskCase c = GetParam();
    TempDir dir;
    const Made made = make_disk(c, dir);
    const std::map<std::string, Vec> files = {{"A.BIN", patterned(2500, 1)}, {"B.BIN", patterned(900, 2)}};
    for (const auto& [name, data] : files) write_file(dir.file(name), data);
    const std::vector<std::string> paths = {dir.file("A.BIN"), dir.file("B.BIN")};
    std::map<std::string, std::string> verdicts;

    const auto runs = sweep_faults(
        [&](std::optional<FaultPlan> plan) {
            MemoryDevice memory(made.bytes);
            FailingDevice failing(memory, plan);
            Opened o = open_working(failing, c);
            AddFilesOutcome out;
            Messages messages;
            if (!o.error) {
                AddFilesOptions options;
                options.use_file_time = false;
                options.now = [] { return FIXED_NOW; };
                out = add_files(*o.volume, o.dir, paths, "sel", options, messages);
            }
            if (!plan) {
                EXPECT_FALSE(o.error);
                EXPECT_EQ(out.added, 2);
                EXPECT_TRUE(messages.texts.empty());
            } else {
                EXPECT_TRUE(o.error || !messages.texts.empty());
                EXPECT_LT(out.added, 2);
            }
            EXPECT_EQ(judge(c, made, memory.data(), files, dir, verdicts), "");
            return failing.counts();
        },
        {Transfer::Read, Transfer::Write});
    EXPECT_GE(runs, 10u);
}

TEST_P(AddFilesFaults, NewFolderAtEachTransfer) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat, fsck.fat or mtools missing";
    const DiskCase c = GetParam();
    TempDir dir;
    const Made made = make_disk(c, dir);
    std::map<std::string, std::string> verdicts;
    const auto runs = sweep_faults(
        [&](std::optional<FaultPlan> plan) {
            MemoryDevice memory(made.bytes);
            FailingDevice failing(memory, plan);
            Opened o = open_working(failing, c);
            std::optional<Error> error = o.error;
            if (!error) {
                AddObserver quiet;
                auto made_folder = new_folder(*o.volume, o.dir, "SAVES", FIXED_NOW, quiet);
                if (!made_folder) error = made_folder.error();
            }
            EXPECT_EQ(error.has_value(), plan.has_value());
            EXPECT_EQ(judge(c, made, memory.data(), {}, dir, verdicts), "");
            return failing.counts();
        },
        {Transfer::Read, Transfer::Write});
    EXPECT_GE(runs, 10u);
}

// A stop asked for at each poll in turn (before each file, between the
// runs of a large one): the files before it stay whole, nothing of the
// file it stopped stays on the FATs or in an entry.
TEST_P(AddFilesFaults, AddFilesStoppedAtEachPoll) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat, fsck.fat or mtools missing";
    const DiskCase c = GetParam();
    TempDir dir;
    const Made made = make_disk(c, dir);
    const std::vector<std::pair<std::string, Vec>> files = {
        {"A.BIN", patterned(2500, 1)}, {"C.BIN", patterned(1500000, 3)}, {"B.BIN", patterned(900, 2)}};
    std::vector<std::string> paths;
    for (const auto& [name, data] : files) {
        write_file(dir.file(name), data);
        paths.push_back(dir.file(name));
    }
    struct StopAt final : AddObserver {
        int polls = 0, stop_at = 0;
        bool stop_requested() override { return ++polls == stop_at; }
    };
    std::map<std::string, std::string> verdicts;
    int polls = 0;
    for (int stop_at = 0; stop_at == 0 || stop_at <= polls; ++stop_at) {
        SCOPED_TRACE("stop at poll " + std::to_string(stop_at));
        MemoryDevice memory(made.bytes);
        Opened o = open_working(memory, c);
        ASSERT_FALSE(o.error);
        StopAt stop;
        stop.stop_at = stop_at;
        AddFilesOptions options;
        options.use_file_time = false;
        options.now = [] { return FIXED_NOW; };
        const AddFilesOutcome out = add_files(*o.volume, o.dir, paths, "sel", options, stop);
        if (stop_at == 0) polls = stop.polls;
        EXPECT_EQ(out.stopped, stop_at != 0);
        // Polls: one before each file, one between the two runs of C.BIN.
        const int whole = stop_at == 0 ? 3 : stop_at <= 1 ? 0 : stop_at <= 3 ? 1 : 2;
        EXPECT_EQ(out.added, whole);
        std::map<std::string, Vec> expected(files.begin(), files.begin() + whole);
        EXPECT_EQ(judge(c, made, memory.data(), expected, dir, verdicts), "");
        int listed = 0;
        Opened reopened = open_working(memory, c);
        for (std::size_t q : reopened.dir.listed_positions()) listed += !reopened.dir.entry(q).is_directory();
        EXPECT_EQ(listed, whole);
    }
    EXPECT_EQ(polls, 4);
}

// The same for a tree of folders: polls before each file and each folder.
// Whatever is listed reads back whole; the run says it stopped.
TEST_P(AddFilesFaults, AddTreeStoppedAtEachPoll) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat, fsck.fat or mtools missing";
    const DiskCase c = GetParam();
    TempDir dir;
    const Made made = make_disk(c, dir);
    std::map<std::string, Vec> files;
    for (const char* folder : {"ONE", "TWO"}) {
        std::filesystem::create_directories(dir.file("tree/") + folder);
        for (int i = 0; i < 2; ++i) {
            const std::string name = std::string(folder) + std::to_string(i) + ".BIN";
            files[name] = patterned(1500 + 700 * static_cast<std::size_t>(i), static_cast<unsigned>(name[0] + i));
            write_file(dir.file("tree/") + folder + "/" + name, files[name]);
        }
    }
    struct StopAt final : AddObserver {
        int polls = 0, stop_at = 0;
        bool stop_requested() override { return ++polls == stop_at; }
    };
    std::map<std::string, std::string> verdicts;
    int polls = 0;
    for (int stop_at = 0; stop_at == 0 || stop_at <= polls; ++stop_at) {
        SCOPED_TRACE("stop at poll " + std::to_string(stop_at));
        MemoryDevice memory(made.bytes);
        Opened o = open_working(memory, c);
        ASSERT_FALSE(o.error);
        StopAt stop;
        stop.stop_at = stop_at;
        AddFilesOptions options;
        options.use_file_time = false;
        options.now = [] { return FIXED_NOW; };
        const AddTreeOutcome out = add_tree(*o.volume, o.dir, {dir.file("tree")}, options, stop);
        if (stop_at == 0) polls = stop.polls;
        EXPECT_EQ(out.stopped, stop_at != 0);
        // Polls: TREE, ONE, its two files, TWO, its two files.
        constexpr int whole[] = {4, 0, 0, 0, 1, 2, 2, 3};
        if (stop_at < 8) {
            EXPECT_EQ(out.files, whole[stop_at]);
        }
        EXPECT_EQ(judge(c, made, memory.data(), files, dir, verdicts), "");
    }
    EXPECT_EQ(polls, 7);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, AddFilesFaults,
    ::testing::Values(
        DiskCase{"mbr_root", "printf '2048,8704,6\\n' | sfdisk -q \"$D\"", "", 512, false, false},
        DiskCase{"atari_swapped_folder", "parted -s \"$D\" mklabel atari mkpart primary fat16 2048s 10751s", "-A",
                 1024, true, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace retrodisk
