// "Add files" and "New folder" on crafted volumes (the edge cases) and on
// disks made by mkfs.fat, parted and sfdisk, checked by fsck.fat and mtools.
#include "atari/add_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "atari/pc_to_dos.h"
#include "platform/file_device.h"
#include "support/atari_disks.h"
#include "support/gemdos_disks.h"

namespace retrodisk {
namespace {

using namespace testing;
using ByteVector = std::vector<std::uint8_t>;

// Fixed instant for every stamp, so each run writes the same date and time and entries can be
// compared with exact numbers.
constexpr std::int64_t FIXED_NOW = 1708419988;  // 2024-02-20 09:06:28 UTC

// Keeps the observer's calls as text: `handling` texts in call order, and each message as
// "caption: text", so a test can compare the whole list of refusals at once.
class Recorder final : public AddObserver {
public:
    void handling(const std::string& text) override { handled.push_back(text); }
    void message(const Error& error) override { messages.push_back(error.caption + ": " + error.text); }
    std::vector<std::string> handled, messages;
};

// With `use_file_time` false the entry stamp comes from `now`, which always returns FIXED_NOW;
// with true it comes from the PC file's time.
AddFilesOptions fixed_clock(bool use_file_time = false) {
    AddFilesOptions o;
    o.use_file_time = use_file_time;
    o.now = [] { return FIXED_NOW; };
    return o;
}

// The i/251 term shifts the pattern every 251 bytes, so equal offsets in successive clusters
// differ. With 1 KiB clusters, byte 0 is seed*7 and byte 1024 is seed*7+4, so a swapped or
// repeated cluster fails the comparison.
ByteVector patterned(std::size_t n, unsigned seed = 1) {
    ByteVector b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 31 + seed * 7 + i / 251) & 0xFF);
    return b;
}

// A crafted volume at sector 0 of a memory disk, opened with its root.
struct Crafted {
    ByteVector bytes;
    std::unique_ptr<MemoryDevice> device;
    std::unique_ptr<FatVolume> volume;
    Directory dir;
    TempDir pc;

    // `fill` runs before the MemoryDevice is built, so crafted entries and folders are already on
    // the device when the volume is opened. The tests then change the disk through
    // `device->data()`, not `bytes`.
    explicit Crafted(const FatLayout& layout, const std::function<void(CraftedVolume&)>& fill = {}) {
        CraftedVolume crafted(bytes, 0, layout);
        if (fill) fill(crafted);
        device = std::make_unique<MemoryDevice>(bytes);
        reopen();
    }
    // Rebuilds the volume and the root from the device, dropping the in-memory FAT, free count and
    // folder, so a test sees only what reached the disk. It throws instead of asserting because it
    // also runs from the constructor, where gtest's ASSERT cannot be used.
    void reopen() {
        // The sector count is in 512-byte units whatever the volume's own sector size: 8192-byte
        // sectors go through the same division.
        auto opened = FatVolume::open(*device, 0, static_cast<std::uint32_t>(device->data().size() / 512), false);
        if (!opened) throw std::runtime_error(opened.error().describe());
        volume = std::move(*opened);
        volume->count_free_space();
        if (!dir.load_root(*volume)) throw std::runtime_error("root");
    }
    std::string pc_file(const std::string& name, const ByteVector& data) {
        write_file(pc.file(name), data);
        return pc.file(name);
    }
    // Reads the volume's FAT entry as the program currently holds it, not the bytes on the device.
    std::uint16_t fat(std::uint32_t c) { return volume->fat_entry(c); }
    ByteVector cluster(std::uint32_t c) {
        ByteVector b(volume->geometry().cluster_bytes());
        EXPECT_TRUE(volume->read_cluster(c, b));
        return b;
    }
    // The FAT as the Device holds it, both copies.
    std::pair<ByteVector, ByteVector> fats_on_disk() const {
        const VolumeGeometry& g = volume->geometry();
        const std::size_t size = std::size_t{g.fat_sectors} * g.bytes_per_sector;
        const auto first = device->data().begin() + std::ptrdiff_t{g.reserved_sectors} * g.bytes_per_sector;
        return {ByteVector(first, first + size), ByteVector(first + size, first + 2 * size)};
    }
};

// The defaults give 1 KiB clusters on 400 sectors. One 512-byte FAT sector holds 256 16-bit
// entries, enough for the 197 clusters that layout gets.
FatLayout small_layout(std::uint32_t bytes_per_sector = 512, std::uint32_t per_cluster = 2,
                       std::uint32_t total = 400, std::uint32_t root_entries = 32) {
    FatLayout l;
    l.bytes_per_sector = bytes_per_sector;
    l.sectors_per_cluster = per_cluster;
    l.fat_sectors = 1;
    l.root_entries = root_entries;
    l.total_sectors = total;
    return l;
}

TEST(AddFiles, TwoClusterAndOneByteFilesAndTheirEntries) {
    Crafted v(small_layout());
    // With small_layout, 512 bytes × 2 sectors gives cb = 1024.
    const std::uint32_t cb = v.volume->geometry().cluster_bytes();
    const ByteVector two = patterned(2 * cb), one{0x42};
    Recorder rec;
    // The empty file checks that a zero-length file gets an entry but no cluster.
    const auto out = add_files(*v.volume, v.dir, {v.pc_file("two.prg", two), v.pc_file("1.bin", one),
                                                  v.pc_file("empty.txt", {})},
                               v.pc.path().string(), fixed_clock(), rec);
    EXPECT_EQ(out.added, 3);
    EXPECT_TRUE(rec.messages.empty());
    EXPECT_EQ(rec.handled[0], "two.prg");
    EXPECT_EQ(rec.handled[1], "TWO.PRG");  // as extraction shows a name
    EXPECT_TRUE(out.shortened.empty());     // a-z in capitals is no shortening

    // `entry` takes a byte offset in the folder, so 0, 32 and 64 are the first three 32-byte
    // entries in the order the files were given.
    const DirEntry a = v.dir.entry(0), b = v.dir.entry(32), c = v.dir.entry(64);
    // The first data cluster is 2, so two.prg takes clusters 2 and 3, chained 2→3→0xFFFF. The
    // one-byte file then takes cluster 4, and cluster 5 stays free.
    EXPECT_EQ(a.first_cluster, 2);
    EXPECT_EQ(v.fat(2), 3);
    EXPECT_EQ(v.fat(3), 0xFFFF);
    EXPECT_EQ(a.size, 2 * cb);
    EXPECT_EQ(b.first_cluster, 4);
    EXPECT_EQ(v.fat(4), 0xFFFF);
    ByteVector expected(cb, 0);
    expected[0] = 0x42;
    // The one byte is followed by zeros to the end of the cluster, not by whatever the cluster
    // held before.
    EXPECT_BYTES_EQ(expected, v.cluster(4));
    EXPECT_EQ(c.first_cluster, 0);  // 0 bytes: no cluster
    EXPECT_EQ(c.size, 0u);
    EXPECT_EQ(v.fat(5), 0);
    const DosStamp stamp = dos_stamp_of_unix_seconds(FIXED_NOW);
    EXPECT_EQ(a.time, stamp.time);
    EXPECT_EQ(a.date, stamp.date);
    // Both copies on the Device hold what fat_image holds.
    auto [first, second] = v.fats_on_disk();
    EXPECT_BYTES_EQ(first, second);
    EXPECT_BYTES_EQ(first, v.volume->fat_image());
}

TEST(AddFiles, OnlyChangedFatSectorsAreWrittenUnlessTheCopiesDiffered) {
    // A file taking cluster 2 changes the first FAT sector only.
    FatLayout layout;  // 8 FAT sectors
    Crafted v(layout);
    const VolumeGeometry& g = v.volume->geometry();
    ASSERT_GE(g.fat_sectors, 3u);
    // The second copy's last sector: a full write would show there.
    const std::size_t last = (std::size_t{g.reserved_sectors} + 2 * g.fat_sectors - 1) * 512;
    Recorder rec;
    (void)add_files(*v.volume, v.dir, {v.pc_file("a.bin", ByteVector(100, 1))}, "sel", fixed_clock(), rec);
    auto [first, second] = v.fats_on_disk();
    EXPECT_BYTES_EQ(first, second);
    EXPECT_BYTES_EQ(first, v.volume->fat_image());

    // Copies that differ where nothing changes are both written whole.
    Crafted w(layout);
    // Both the constructor's open and the change happen before any write, so at the first write
    // the copies differ. The expected outcome is that both are rewritten in full, zeroing this
    // byte again.
    w.device->data()[last + 10] = 0x77;
    (void)add_files(*w.volume, w.dir, {w.pc_file("a.bin", ByteVector(100, 1))}, "sel", fixed_clock(), rec);
    auto [first_w, second_w] = w.fats_on_disk();
    EXPECT_BYTES_EQ(first_w, second_w);
    EXPECT_EQ(w.device->data()[last + 10], 0);

    // Same copies: a sector nobody changed is left as the disk holds it.
    Crafted x(layout);
    Recorder quiet;
    (void)add_files(*x.volume, x.dir, {x.pc_file("b.bin", ByteVector(100, 2))}, "sel", fixed_clock(), quiet);
    // The copies were equal when the first add wrote, so the second add writes only the sector it
    // changes and this byte survives.
    x.device->data()[last + 10] = 0x55;  // behind the program's back, after its first write
    (void)add_files(*x.volume, x.dir, {x.pc_file("c.bin", ByteVector(100, 3))}, "sel", fixed_clock(), quiet);
    EXPECT_EQ(x.device->data()[last + 10], 0x55);
}

TEST(AddFiles, OnAnImageFileEachRunEndsInZerosWhateverTheFreeClustersHeld) {
    // On an image file the runs go inside the system, on memory through the
    // buffer: the same bytes either way, the rest of each last cluster zeros.
    for (const bool on_file : {true, false}) {
        SCOPED_TRACE(on_file ? "image file" : "memory");
        Crafted v(small_layout());
        const VolumeGeometry& g = v.volume->geometry();
        const std::size_t data = std::size_t{g.data_start} * g.bytes_per_sector, cb = g.cluster_bytes();
        // Fills every data cluster with 0xEE, so any tail byte not zeroed by the program shows in
        // the comparison below.
        std::fill(v.device->data().begin() + static_cast<std::ptrdiff_t>(data), v.device->data().end(), 0xEE);
        const std::string image = v.pc.file("disk.img");
        write_file(image, v.device->data());
        std::unique_ptr<BlockDevice> file;
        BlockDevice* disk = v.device.get();
        if (on_file) {
            auto opened = open_device(image, OpenMode::ReadWrite);
            ASSERT_TRUE(opened);
            file = std::move(*opened);
            disk = file.get();
        }
        // A fresh volume over either the image file or the memory device; `v.volume` is left
        // unused in this test.
        auto volume = FatVolume::open(*disk, 0, static_cast<std::uint32_t>(v.device->data().size() / 512), false);
        ASSERT_TRUE(volume);
        (*volume)->count_free_space();
        Directory root;
        ASSERT_TRUE(root.load_root(**volume));
        // cb+3 bytes take clusters 2 and 3, with the last cluster holding 3 bytes and then zeros.
        // one.bin takes cluster 4, and cluster 5 must keep its 0xEE.
        const ByteVector odd = patterned(cb + 3), one{0x42};
        Recorder rec;
        const auto out = add_files(**volume, root, {v.pc_file("odd.bin", odd), v.pc_file("one.bin", one)}, "sel",
                                   fixed_clock(), rec);
        EXPECT_EQ(out.added, 2) << ::testing::PrintToString(rec.messages);
        ByteVector clusters(3 * cb);
        ASSERT_TRUE((*volume)->read_clusters(2, 3, clusters));
        ByteVector expected(3 * cb, 0);
        std::copy(odd.begin(), odd.end(), expected.begin());
        expected[2 * cb] = 0x42;
        EXPECT_BYTES_EQ(expected, clusters);
        ByteVector after(cb);
        ASSERT_TRUE((*volume)->read_cluster(5, after));
        EXPECT_BYTES_EQ(ByteVector(cb, 0xEE), after);  // a free cluster is left alone
    }
}

TEST(AddFiles, TheFileTimeIsTakenWithoutTimeZone) {
    Crafted v(small_layout());
    const std::string path = v.pc_file("t.txt", {1, 2, 3});
    std::filesystem::last_write_time(
        path, std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(FIXED_NOW))));
    AddFilesOptions options = fixed_clock(true);
    // `now` returns 0, so a stamp taken from the clock instead of the file's time would not match.
    options.now = [] { return std::int64_t{0}; };
    Recorder rec;
    add_files(*v.volume, v.dir, {path}, path, options, rec);
    // DOS time is hours<<11 | minutes<<5 | seconds/2: 09:06:28 gives 14 two-second units. The date
    // is (year−1980)<<9 | month<<5 | day, so 2024 gives 44. These are the UTC fields, with no
    // local offset applied.
    EXPECT_EQ(v.dir.entry(0).time, (9 << 11) | (6 << 5) | 14);
    EXPECT_EQ(v.dir.entry(0).date, (44 << 9) | (2 << 5) | 20);
}

TEST(AddFiles, RefusalsInOrderAndTheRunGoesOnOrEnds) {
    // 400 sectors: data from sector 5, 197 clusters of 1 KiB.
    Crafted v(small_layout());
    const std::uint32_t cb = v.volume->geometry().cluster_bytes();
    const std::uint32_t free_before = v.volume->free_clusters();
    Recorder rec;
    const std::string folder = v.pc.path().string();
    // a.prg takes 100 of the 197 clusters (2 to 101). A.PRG repeats its short name and is refused,
    // and the run goes on. big.dat needs 150 of the 97 left and is refused, and the run goes on.
    // b.prg's 50 clusters start at 102. missing.prg cannot be opened, which ends the run, so c.prg
    // is never tried.
    const auto out = add_files(*v.volume, v.dir,
                               {v.pc_file("a.prg", patterned(100 * cb)), v.pc_file("A.PRG", {9}),
                                v.pc_file("big.dat", patterned(150 * cb)), v.pc_file("b.prg", patterned(50 * cb)),
                                v.pc.file("missing.prg"), v.pc_file("c.prg", {1})},
                               folder, fixed_clock(), rec);
    EXPECT_EQ(out.added, 2);
    EXPECT_TRUE(out.ended_early);
    EXPECT_EQ(rec.messages, (std::vector<std::string>{"Name already in Dir.: Name exists!",
                                                      folder + ": No place for file",
                                                      folder + ": File open error "}));
    // The files before are complete; the one that did not fit took nothing.
    EXPECT_EQ(v.volume->free_clusters(), free_before - 150);
    v.reopen();
    EXPECT_EQ(v.volume->free_clusters(), free_before - 150);
    EXPECT_EQ(v.dir.entry(0).size, 100 * cb);
    EXPECT_EQ(v.dir.entry(32).first_cluster, 102);
    // The third slot was never written: attributes 0 and a zero first name byte.
    EXPECT_EQ(v.dir.entry(64).attributes, 0);
    EXPECT_EQ(v.dir.entry(64).name[0], 0);
}

TEST(AddFiles, ANeverUsedEntryIsPreferredToAnEarlierDeletedOne) {
    Crafted v(small_layout(), [](CraftedVolume& c) {
        c.put_entry(0, 0, "OLD     TXT", 0x00, 0, 0);
        c.put_entry(0, 1, "GONE    TXT", 0x00, 0, 0);
    });
    // 0xE5 in the first name byte is FAT's mark for a deleted entry. write_root puts it on disk
    // too, so the choice of slot does not depend on memory alone.
    v.dir.buffer()[32] = 0xE5;  // the second entry deleted, in memory and on disk
    ASSERT_TRUE(v.dir.write_root(*v.volume));
    Recorder rec;
    add_files(*v.volume, v.dir, {v.pc_file("new.txt", {1})}, "x", fixed_clock(), rec);
    // The deleted slot at 32 is left as it was, and the new file goes to the never-used slot at
    // 64.
    EXPECT_EQ(v.dir.entry(32).name[0], 0xE5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(v.dir.entry(64).name.data()), 11), "NEW     TXT");
}

TEST(AddFiles, AFullRootReusesADeletedEntryThenSaysDirFull) {
    Crafted v(small_layout(), [](CraftedVolume& c) {
        // All 32 root slots get names F100 to F131, so the root is full.
        for (std::size_t i = 0; i < 32; ++i) c.put_entry(0, i, "F" + std::to_string(100 + i) + "    TXT", 0, 0, 0);
    });
    // Only in memory, without write_root: the add must still take this slot for x.txt, and y.txt
    // then finds no room.
    v.dir.buffer()[5 * 32] = 0xE5;
    Recorder rec;
    const auto out = add_files(*v.volume, v.dir, {v.pc_file("x.txt", {1}), v.pc_file("y.txt", {2})}, "sel",
                               fixed_clock(), rec);
    EXPECT_EQ(out.added, 1);
    EXPECT_EQ(v.dir.entry(5 * 32).name[0], 'X');
    EXPECT_EQ(rec.messages, std::vector<std::string>{"Error: DIR full!"});
}

TEST(AddFiles, AFolderWhoseClusterTheFatMarksFreeIsNeverTakenForNewData) {
    // A broken FAT: the folder at cluster 2 is not marked in use. (Two FAT
    // sectors: room for 16-bit entries of its 394 clusters.)
    FatLayout layout = small_layout(512, 1);
    layout.fat_sectors = 2;
    Crafted v(layout, [](CraftedVolume& c) {
        c.put_entry(0, 0, "GAMES      ", ATTR_DIRECTORY, 2, 0);
        c.make_folder(2, 0);
        c.put_entry(2, 2, "KEEP    TXT", 0, 0, 0);
    });
    // The precondition of the test: the folder's own cluster reads as free in the FAT.
    ASSERT_EQ(v.fat(2), 0);
    ASSERT_TRUE(v.dir.load_subdirectory(*v.volume, 2));
    const std::uint32_t cb = v.volume->geometry().cluster_bytes();
    const ByteVector data = patterned(2 * cb);
    Recorder rec;
    // Adding into GAMES must skip cluster 2 even though the FAT calls it free. The expected first
    // cluster is 3, with data in 3 and 4, and the new folder at 5 or later.
    EXPECT_EQ(add_files(*v.volume, v.dir, {v.pc_file("new.bin", data)}, "x", fixed_clock(), rec).added, 1);
    ASSERT_TRUE(new_folder(*v.volume, v.dir, "SUB", FIXED_NOW, rec));

    v.reopen();
    Directory games;
    ASSERT_TRUE(games.load_subdirectory(*v.volume, 2));
    // make_folder(2, 0) gave GAMES a ".." of 0, which reads as the root.
    EXPECT_EQ(games.parent_cluster(), std::optional<std::uint32_t>(0));
    // Offsets 0 and 32 hold "." and "..", so KEEP (slot 2) is at 64 and the two additions follow
    // at 96 and 128.
    const DirEntry keep = games.entry(64), added = games.entry(96), sub = games.entry(128);
    EXPECT_EQ(std::string(keep.name.begin(), keep.name.end()), "KEEP    TXT");
    EXPECT_EQ(added.first_cluster, 3);
    ByteVector back = v.cluster(3), second = v.cluster(4);
    back.insert(back.end(), second.begin(), second.end());
    EXPECT_BYTES_EQ(data, back);
    EXPECT_EQ(std::string(sub.name.begin(), sub.name.end()), "SUB        ");
    EXPECT_GE(sub.first_cluster, 5);
}

TEST(NewFolder, ClustersDotEntriesAndChecks) {
    struct Case {
        std::uint32_t bytes_per_sector, per_cluster, clusters;
    };
    // 512×2 bytes × 16, 8192×2 × 1 and 2048×1 × 8: in all three cases the folder's clusters add up
    // to 16 KiB.
    for (const Case c : {Case{512, 2, 16}, Case{8192, 2, 1}, Case{2048, 1, 8}}) {
        Crafted v(small_layout(c.bytes_per_sector, c.per_cluster, 400, 256));
        Recorder rec;
        auto first = new_folder(*v.volume, v.dir, "GAMES", FIXED_NOW, rec);
        ASSERT_TRUE(first) << first.error().describe();
        EXPECT_EQ(new_folder_clusters(v.volume->geometry()), c.clusters);
        std::uint32_t n = 1;
        // Counts the chain from the first cluster to the 0xFFFF end mark; n starts at 1 for the
        // first cluster.
        for (std::uint32_t k = *first; v.fat(k) != 0xFFFF; k = v.fat(k)) ++n;
        EXPECT_EQ(n, c.clusters) << c.bytes_per_sector;
        const ByteVector dot = v.cluster(*first);
        EXPECT_EQ(dot[0], '.');
        // Offset 26 of an entry is its first cluster, so "." points at the folder itself.
        EXPECT_EQ(le16(dot, 26), *first);
        EXPECT_EQ(dot[32], '.');
        EXPECT_EQ(dot[33], '.');
        // At 32+26, the ".." entry's first cluster: 0 because the parent is the root.
        EXPECT_EQ(le16(dot, 32 + 26), 0);  // the root

        // A folder inside it: its ".." holds the parent's first cluster.
        ASSERT_TRUE(v.dir.load_subdirectory(*v.volume, *first));
        // v.dir now holds GAMES, so LEAD is made inside it.
        auto inner = new_folder(*v.volume, v.dir, "LEAD", FIXED_NOW, rec);
        ASSERT_TRUE(inner);
        EXPECT_EQ(le16(v.cluster(*inner), 32 + 26), *first);
        // Slot 64 is the first after "." and "..".
        EXPECT_EQ(v.dir.entry(64).name[0], 'L');
    }
}

TEST(NewFolder, RefusalsWithTheirCaptions) {
    Crafted v(small_layout());
    Recorder rec;
    // Makes "TAKEN" first so that the duplicate case below has a name to collide with.
    ASSERT_TRUE(new_folder(*v.volume, v.dir, "TAKEN", FIXED_NOW, rec));
    const std::pair<const char*, const char*> cases[] = {
        {"", "Enter something"},         {"        ", "All the spaces..."},  {"         X", "All the spaces..."},
        {"VERYLONGNAME", "Must have dot before ext."}, {"TAKEN", "Name already in Dir."},
        // A short name cannot begin with a space (FAT tools flag it).
        {" LEAD", "Invalid filename!"},
    };
    for (auto [text, caption] : cases) {
        auto r = new_folder(*v.volume, v.dir, text, FIXED_NOW, rec);
        ASSERT_FALSE(r) << text;
        EXPECT_EQ(r.error().caption, caption) << text;
    }
    // Fewer than eight characters, all spaces: not that check, but refused
    // as a short name that begins with a space.
    auto spaces = new_folder(*v.volume, v.dir, "   ", FIXED_NOW, rec);
    ASSERT_FALSE(spaces);
    EXPECT_EQ(spaces.error().text, "   : a short name cannot begin with a space or a dot.");
}

// A Device whose n-th write fails.
class FailingWrites final : public BlockDevice {
public:
    FailingWrites(MemoryDevice& inner, int fail_at) : inner_(inner), fail_at_(fail_at) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override { return inner_.read_at(offset, into); }
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override {
        if (++writes == fail_at_) return Error{"Write failed.", "Error", MessageIcon::Error, "refused"};
        return inner_.write_at(offset, from);
    }
    Result<std::uint64_t> size() override { return inner_.size(); }
    int writes = 0;

private:
    MemoryDevice& inner_;
    int fail_at_;
};

TEST(AddFiles, AWriteFailureAtEachTransferLeavesNoCrossLinkOrLostCluster) {
    if (!have_tool("fsck.fat")) GTEST_SKIP() << "fsck.fat missing";
    // 18 FAT sectors hold 9216 bytes, room for the 4,402 16-bit entries that 4,400 clusters need.
    FatLayout layout;  // 1 KiB clusters, 4,400 of them: FAT16 to fsck.fat
    layout.total_sectors = 9000;
    layout.fat_sectors = 18;
    // Each turn fails one more write on a fresh volume. The loop ends on the first run that makes
    // fewer writes than fail_at, when no write failed.
    for (int fail_at = 1;; ++fail_at) {
        ByteVector bytes;
        CraftedVolume crafted(bytes, 0, layout);
        MemoryDevice memory(bytes);
        FailingWrites device(memory, fail_at);
        auto volume = FatVolume::open(device, 0, layout.total_sectors, false);
        ASSERT_TRUE(volume);
        (*volume)->count_free_space();
        Directory dir;
        ASSERT_TRUE(dir.load_root(**volume));
        TempDir pc;
        write_file(pc.file("a.bin"), patterned(3000));
        write_file(pc.file("b.bin"), patterned(1500, 2));
        Recorder rec;
        const auto out = add_files(**volume, dir, {pc.file("a.bin"), pc.file("b.bin")}, "sel", fixed_clock(), rec);
        if (device.writes < fail_at) break;  // every transfer has failed once
        // Per file: its clusters in one run, the two FAT copies, its entry
        // (a: writes 1 to 4, b: 5 to 8). A file whose writes fail gets its
        // clusters back on the disk too; the file before it stays.
        const bool fat_failed = fail_at % 4 == 2 || fail_at % 4 == 3;
        EXPECT_EQ(out.fats_failed.has_value(), fat_failed) << fail_at;
        EXPECT_FALSE(rec.messages.empty()) << fail_at;
        write_file(pc.file("disk.img"), memory.data());
        EXPECT_EQ(fsck_findings(pc.file("disk.img"), 0, layout.total_sectors, pc), "") << "failing write " << fail_at;
        // Failing any of a's four writes ends the run before b, so nothing is added. Failing one
        // of b's writes keeps a.
        EXPECT_EQ(out.added, fail_at <= 4 ? 0 : 1) << fail_at;
    }
}

// ---- Real disks ----------------------------------------------------------

struct RealDisk {
    const char* name;
    // Partition start and length, both in 512-byte units.
    std::uint64_t part_start;
    std::uint64_t part_sectors;
    std::string make;      // shell commands over $D, the disk
    std::string mkfs;      // mkfs.fat options
    // Logical sector size given to mkfs.fat; it may differ from the 512-byte units of part_start.
    std::uint32_t sector_size;
    std::uint32_t per_cluster;  // enough clusters (4,085 and more) for the tools to read FAT16
    // The partition is byte-swapped on disk and opened with the swap flag.
    bool swapped;
};

class AddOnRealDisks : public ::testing::TestWithParam<RealDisk> {};

TEST_P(AddOnRealDisks, FsckAndMtoolsAgree) {
    if (!have_fat_tools()) GTEST_SKIP() << "parted, sfdisk, mkfs.fat or mtools missing";
    const RealDisk d = GetParam();
    TempDir dir;
    const std::string disk = dir.file("disk.img");
    make_blank_disk(disk, d.part_start + d.part_sectors + 64);
    if (!d.make.empty()) {
        ASSERT_EQ(run("D='" + disk + "'; " + d.make + " >/dev/null 2>&1"), 0);
    }
    ASSERT_EQ(make_fat16(disk, d.part_start, d.part_sectors, d.mkfs + " -s " + std::to_string(d.per_cluster), d.sector_size), 0);
    // Taken before the swap, because fsck.fat reads only the unswapped form; later findings must
    // equal this, not be empty.
    const std::string baseline = fsck_findings(disk, d.part_start, d.part_sectors, dir);
    if (d.swapped) run("dd if='" + disk + "' of='" + disk + ".sw' conv=swab status=none && mv '" + disk + ".sw' '" + disk + "'");

    // The PC files: two clusters exactly, one byte, empty, a larger one, and
    // a file with a known time.
    const std::uint32_t cluster = d.sector_size * d.per_cluster;
    const ByteVector two = patterned(2 * cluster), big = patterned(70000, 3), one{0x5A};
    write_file(dir.file("Two.prg"), two);
    write_file(dir.file("one byte.tos"), one);
    write_file(dir.file("empty"), {});
    write_file(dir.file("big.dat"), big);
    std::filesystem::last_write_time(
        dir.file("big.dat"), std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(FIXED_NOW))));
    {
        auto device = open_device(disk, OpenMode::ReadWrite);
        ASSERT_TRUE(device);
        auto volume = FatVolume::open(**device, d.part_start, static_cast<std::uint32_t>(d.part_sectors), d.swapped);
        ASSERT_TRUE(volume) << volume.error().describe();
        (*volume)->count_free_space();
        Directory root;
        ASSERT_TRUE(root.load_root(**volume));
        Recorder rec;
        AddFilesOptions options = fixed_clock(true);
        auto out = add_files(**volume, root, {dir.file("Two.prg"), dir.file("one byte.tos"), dir.file("empty")},
                             dir.path().string(), options, rec);
        EXPECT_EQ(out.added, 3) << ::testing::PrintToString(rec.messages);
        // A name with a dot: the folder gets a short name with an extension, "GAMES    OLD" in the
        // listing below.
        auto folder = new_folder(**volume, root, "GAMES.OLD", FIXED_NOW, rec);
        ASSERT_TRUE(folder) << folder.error().describe();
        // `root` now holds GAMES.OLD, so big.dat and INNER go inside it.
        ASSERT_TRUE(root.load_subdirectory(**volume, *folder));
        out = add_files(**volume, root, {dir.file("big.dat")}, dir.file("big.dat"), options, rec);
        EXPECT_EQ(out.added, 1);
        ASSERT_TRUE(new_folder(**volume, root, "INNER", FIXED_NOW, rec));
        EXPECT_TRUE(rec.messages.empty()) << ::testing::PrintToString(rec.messages);
    }
    // Swaps back to the form that fsck.fat and mtools read.
    if (d.swapped) run("dd if='" + disk + "' of='" + disk + ".sw' conv=swab status=none && mv '" + disk + ".sw' '" + disk + "'");

    EXPECT_EQ(fsck_findings(disk, d.part_start, d.part_sectors, dir), baseline);
    const ToolOutput listing = mtools("mdir -/ -a", disk, d.part_start, "::");
    // The space in "one byte.tos" comes out as an underscore in the short name.
    for (const char* shown : {"TWO      PRG", "ONE_BYTE TOS", "EMPTY", "GAMES    OLD", "BIG      DAT", "INNER"})
        EXPECT_NE(listing.text.find(shown), std::string::npos) << shown << "\n" << listing.text;
    EXPECT_BYTES_EQ(two, mtools_read(disk, d.part_start, "TWO.PRG", dir));
    EXPECT_BYTES_EQ(one, mtools_read(disk, d.part_start, "ONE_BYTE.TOS", dir));
    EXPECT_TRUE(mtools_read(disk, d.part_start, "EMPTY", dir).empty());
    EXPECT_BYTES_EQ(big, mtools_read(disk, d.part_start, "GAMES.OLD/BIG.DAT", dir));
    // Only big.dat was given a known time, 09:06 on 2024-02-20; with use_file_time that time must
    // reach its entry.
    EXPECT_NE(listing.text.find("2024-02-20   9:06"), std::string::npos) << listing.text;

    // Both FAT copies are equal.
    const ToolOutput info = mtools("minfo", disk, d.part_start, "::");
    // Reads the number after `key` in minfo's text; a missing key gives 0, which the ASSERT below
    // catches for sectors per fat.
    const auto field = [&](const std::string& key) {
        const std::size_t at = info.text.find(key);
        return at == std::string::npos ? 0ul : std::stoul(info.text.substr(at + key.size()));
    };
    const std::size_t sector = field("sector size: "), reserved = field("reserved (boot) sectors: "),
                      per_fat = field("sectors per fat: ");
    ASSERT_GT(per_fat, 0u) << info.text;
    const ByteVector all = read_file(disk);
    // The FAT starts reserved × sector bytes into the partition, whose start is in 512-byte units.
    // The comparison takes the second copy to follow the first directly.
    const std::size_t fat1 = d.part_start * 512 + reserved * sector, length = per_fat * sector;
    EXPECT_TRUE(std::equal(all.begin() + fat1, all.begin() + fat1 + length, all.begin() + fat1 + length));
}

// Each case keeps at least 4,085 clusters. For example, 65536 × 512 bytes at 2048-byte sectors is
// 16,384 sectors, which at 2 per cluster makes 8,192 clusters, and 163,840 × 512 at 8192-byte
// sectors, 2 per cluster, makes 5,120.
INSTANTIATE_TEST_SUITE_P(
    Disks, AddOnRealDisks,
    ::testing::Values(
        RealDisk{"plain", 0, 40960, "", "", 512, 4, false},
        RealDisk{"atari_big_sectors", 2048, 65536,
                 "parted -s \"$D\" mklabel atari mkpart primary fat16 2048s 67583s", "-A", 2048, 2, false},
        RealDisk{"atari_8192", 2048, 163840,
                 "parted -s \"$D\" mklabel atari mkpart primary fat16 2048s 165887s", "-A", 8192, 2, false},
        RealDisk{"mbr", 2048, 40960, "printf '2048,40960,6\\n' | sfdisk -q \"$D\"", "", 512, 4, false},
        RealDisk{"atari_swapped", 2048, 65536,
                 "parted -s \"$D\" mklabel atari mkpart primary fat16 2048s 67583s", "-A", 1024, 4, true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace retrodisk
