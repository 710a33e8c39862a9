// The partition operations of dialog 301 under the in-memory UI.
#include "dialogs/partition_ops_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/fixtures.h"
#include "ui/memory_ui.h"
#include "atari/gemdos_session.h"

namespace retrodisk {
namespace {

using namespace testing;

// Sector size in bytes; every offset and length in these tests counts in 512-byte sectors.
constexpr std::size_t S = 512;

// Writes a few boot-sector fields into sector `at`, with `total` as a little-endian 16-bit value
// at 0x13, and puts 0xF8 as the first byte of the next sector, the same value as at 0x15. The seek
// test finds a partition at each sector given here.
void put_boot(std::vector<std::uint8_t>& disk, std::uint64_t at, std::uint32_t total) {
    const MutableBytes b(disk.data() + at * S, S);
    put_u8(b, 0x0C, 2);
    put_u8(b, 0x0D, 2);
    put_le16(b, 0x0E, 1);
    put_u8(b, 0x10, 2);
    put_u8(b, 0x15, 0xF8);
    put_le16(b, 0x13, static_cast<std::uint16_t>(total));
    disk[(at + 1) * S] = 0xF8;
}

// The browser as the operations see it: its session, and what they ask it to show.
class FakeView final : public GemdosBrowserView {
public:
    explicit FakeView(DeviceState& state) : session_(state) {}
    GemdosSession& session() override { return session_; }
    DialogHandback& handback() override { return handback_; }
    void list_directory(ui::DialogUi&) override { ++listings; }
    void show_free_space(ui::DialogUi&) override {}
    void show_partitions(ui::DialogUi&) override { ++relists; }
    void file_list_taken(ui::DialogUi&) override { ++taken; }
    // Counts how often the operations ask the browser to list the directory, relist the partitions
    // and take over the file list; the tests assert on these counts.
    int listings = 0, relists = 0, taken = 0;

private:
    GemdosSession session_;
    DialogHandback handback_;
};

// Owns the disk, session and UI for one test. Member order matters because `view` is built from
// `state`, which is declared before it.
struct Rig {
    TempDir dir;
    DeviceState state;
    MemoryDevice* device;
    FakeView view{state};
    ui::MemoryUi ui;
    PartitionOps ops;

    // sector_count comes from the vector's size, so 1000 * S bytes gives 1000. The session owns
    // the device, while `device` keeps a pointer for reading its bytes. sector0 is copied from the
    // disk so the session starts as if it had read sector 0.
    explicit Rig(std::vector<std::uint8_t> disk) {
        state.sector_count = static_cast<std::uint32_t>(disk.size() / S);
        auto owned = std::make_unique<MemoryDevice>(std::move(disk));
        device = owned.get();
        view.session().device = std::move(owned);
        std::copy(device->data().begin(), device->data().begin() + S, view.session().sector0.begin());
    }
    // Makes a one-row partition list and selects that row, as a click in the list would.
    void select(std::uint64_t start, std::uint32_t size) {
        view.session().partitions = {ListedPartition{start, size, "x"}};
        view.session().selected_partition = 0;
    }
    // Maps the dialog's command ids to the operations; any other id does nothing.
    void command(int id) {
        switch (id) {
        case 319: ops.seek(ui, view); break;
        case 320: ops.write_table(ui, view); break;
        case 321: ops.table_from_file(ui, view); break;
        case 317: ops.partition_to_image(ui, view); break;
        }
    }
};

std::vector<std::uint8_t> two_partition_disk() {
    std::vector<std::uint8_t> disk(1000 * S, 0);
    // Sector 0 gets a byte pattern (0xA0 + i, wrapping past 0xFF) that reads as no partition
    // table, so a backup and its restore can be compared byte for byte.
    for (std::size_t i = 0; i < S; ++i) disk[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Two volumes, 200 sectors at 100 and 300 sectors at 500, both within the disk's 1000 sectors.
    put_boot(disk, 100, 200);
    put_boot(disk, 500, 300);
    return disk;
}

TEST(PartitionOpsDialog, SeekListsInTheFileListWithColonsThenWritePtAndRestore) {
    Rig rig(two_partition_disk());
    // Sector 0 as it was before Write PT, to check the backup file and the restore against.
    const std::vector<std::uint8_t> original(rig.device->data().begin(), rig.device->data().begin() + S);
    rig.ui.texts[313] = "Used: 10 KB, Free: 90 KB";
    std::size_t colons = 0;
    // Keeps the longest text seen in 310 at any poll, because once the search ends only its final
    // message remains.
    rig.ui.during_poll = [&](int) { colons = std::max(colons, rig.ui.texts[310].size()); };
    rig.command(319);
    // Each row gives the start sector, then the size in MB. 200 sectors × 512 bytes is 100 KB and
    // 300 sectors is 150 KB, so both show as 0 MB.
    EXPECT_EQ(rig.ui.lists[302].lines, (std::vector<std::string>{"100  0 MB", "500  0 MB"}));
    EXPECT_GE(colons, 1u);  // ":" and one per 2 percent while it searches
    // Then the search ends with its result, and the file list holds no
    // folder of the open volume: no used/free line of it.
    EXPECT_EQ(rig.ui.text(310), "2 partitions found.");
    EXPECT_EQ(rig.ui.text(313), " ");
    EXPECT_EQ(rig.ui.cursor, ui::Cursor::Arrow);
    EXPECT_EQ(rig.view.taken, 1);

    // The queued file name answers the next file dialog; Write PT saves the old sector 0 there
    // before writing the new table.
    rig.ui.file_results.push_back({rig.dir.file("old.img")});
    rig.command(320);
    EXPECT_EQ(rig.ui.file_dialogs.back().filters[0].pattern, "*.img;*.raw");
    EXPECT_TRUE(rig.ui.file_dialogs.back().save);
    EXPECT_BYTES_EQ(original, read_file(rig.dir.file("old.img")));
    const Bytes disk(rig.device->data());
    // The table is read big-endian, with entries 12 bytes apart (0x1CA, 0x1D6); the second entry
    // carries start 500 and size 300.
    EXPECT_TRUE(has_text(disk, 0x1C7, "GEM"));
    EXPECT_EQ(be32(disk, 0x1CA), 100u);
    EXPECT_EQ(be32(disk, 0x1D6), 500u);
    EXPECT_EQ(be32(disk, 0x1DA), 300u);
    EXPECT_EQ(rig.state.content_kind, CONTENT_GEMDOS);
    EXPECT_EQ(rig.view.relists, 1);
    EXPECT_EQ(rig.view.session().partitions.size(), 2u);  // the new table listed
    EXPECT_EQ(rig.view.session().partitions[1].part_start, 500u);
    EXPECT_EQ(rig.ui.text(310), "2 entries written to sector 0.");

    // PT from file reads the backup back into sector 0. The patterned original holds no table, so
    // the content kind falls back to unknown and the relisted partitions are empty.
    rig.ui.file_results.push_back({rig.dir.file("old.img")});
    rig.command(321);
    EXPECT_FALSE(rig.ui.file_dialogs.back().save);
    EXPECT_BYTES_EQ(original, std::vector<std::uint8_t>(rig.device->data().begin(), rig.device->data().begin() + S));
    EXPECT_EQ(rig.state.content_kind, CONTENT_UNKNOWN);
    EXPECT_EQ(rig.view.relists, 2);
    EXPECT_TRUE(rig.view.session().partitions.empty());
    EXPECT_TRUE(rig.ui.message_boxes.empty());
}

TEST(PartitionOpsDialog, ARightClickStopsTheSearchKeepingItsRows) {
    // Three chunks of SEEK_CHUNK_SECTORS, with one volume in the first chunk and the other in the
    // second.
    std::vector<std::uint8_t> disk(3 * SEEK_CHUNK_SECTORS * S, 0);
    put_boot(disk, 10, 100);
    put_boot(disk, SEEK_CHUNK_SECTORS + 10, 100);
    Rig rig(std::move(disk));
    // The right click comes on the second poll, after the first chunk is searched and before the
    // second volume is reached.
    rig.ui.right_click_at_poll = 2;
    rig.command(319);
    EXPECT_EQ(rig.ui.lists[302].lines, std::vector<std::string>{"10  0 MB"});
    EXPECT_EQ(rig.ops.found_partitions().size(), 1u);
    EXPECT_EQ(rig.ui.text(310), "Stopped: 1 partition found.");
}

TEST(PartitionOpsDialog, PartitionsClickHandsTheSpanBackEvenWhenCancelled) {
    Rig rig(two_partition_disk());
    rig.command(317);  // no row selected: nothing
    EXPECT_FALSE(rig.view.handback().span_chosen);
    EXPECT_TRUE(rig.ui.file_dialogs.empty());

    // A row is selected but no file name is queued, so the file dialog is cancelled; the span is
    // still handed back.
    rig.select(500, 300);
    rig.command(317);
    EXPECT_TRUE(rig.view.handback().span_chosen);
    EXPECT_EQ(rig.view.handback().span_start, 500);
    EXPECT_EQ(rig.view.handback().span_count, 300u);

    // With byte swapping on, the file holds each 16-bit word of the partition swapped, so the
    // expected bytes are swapped the same way.
    rig.state.swap_bytes_on_copy = true;
    rig.ui.file_results.push_back({rig.dir.file("p.img")});
    rig.select(100, 200);
    rig.command(317);
    // Sectors 100 to 299 of the disk, the 200-sector span selected.
    std::vector<std::uint8_t> expected(rig.device->data().begin() + 100 * S, rig.device->data().begin() + 300 * S);
    swap_words(expected);
    EXPECT_BYTES_EQ(expected, read_file(rig.dir.file("p.img")));
    EXPECT_EQ(rig.ui.text(310), "Partition copied: 200 sectors to p.img.");

    // A copy cut short by the end of the disk says how far it came.
    rig.ui.file_results.push_back({rig.dir.file("q.img")});
    // 900 + 300 runs past the disk's 1000 sectors, so only sectors 900 to 999 can be copied.
    rig.select(900, 300);
    rig.command(317);
    EXPECT_EQ(rig.ui.text(310), "Partition copy ended after 100 of 300 sectors.");
}

TEST(PartitionOpsDialog, FilesThatCannotBeOpenedSayFileOpenFailed) {
    Rig rig(two_partition_disk());
    // The directory "missing" is never made, so the file can be neither opened nor created.
    rig.ui.file_results.push_back({rig.dir.file("missing/x.img")});
    rig.command(321);
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    EXPECT_EQ(rig.ui.last_message().text, "File open failed.");
    EXPECT_EQ(rig.ui.last_message().caption, "Error");
    EXPECT_EQ(rig.ui.last_message().icon, MessageIcon::Warning);
    rig.ui.file_results.push_back({rig.dir.file("missing/y.img")});
    rig.command(320);
    EXPECT_EQ(rig.ui.message_boxes.size(), 2u);
    // Neither failure wrote anything: there is no relist, and byte 0 still holds the pattern's
    // first value.
    EXPECT_EQ(rig.view.relists, 0);
    EXPECT_EQ(rig.device->data()[0], 0xA0);
}

// "Write PT" over a DOS master boot record would keep its signature: the
// disk would still read as one. Refused before the backup is asked for.
TEST(PartitionOpsDialog, WritePtRefusesADosMasterBootRecord) {
    std::vector<std::uint8_t> disk = two_partition_disk();
    disk[0x1FE] = 0x55;
    disk[0x1FF] = 0xAA;
    Rig rig(disk);
    // Seek runs first so there are partitions to write. The queued file name stays unused because
    // the refusal comes before the file dialog.
    rig.command(319);
    rig.ui.file_results.push_back({rig.dir.file("old.img")});
    rig.command(320);
    ASSERT_EQ(rig.ui.message_boxes.size(), 1u);
    EXPECT_EQ(rig.ui.last_message().caption, "Write PT");
    EXPECT_NE(rig.ui.last_message().text.find("DOS master boot record"), std::string::npos);
    EXPECT_TRUE(rig.ui.file_dialogs.empty());
    // The whole disk, signature included, is left as it was.
    EXPECT_TRUE(rig.device->data() == disk);
    EXPECT_EQ(rig.view.relists, 0);
}

// "PT from file" takes one 512-byte sector only: a program of 5,000 bytes
// writes nothing.
TEST(PartitionOpsDialog, PtFromFileRefusesAFileThatIsNoSector) {
    const std::vector<std::uint8_t> disk = two_partition_disk();
    Rig rig(disk);
    // A file too long and one a byte short are both refused; each gives one box, so there are two
    // in all.
    for (std::size_t length : {std::size_t{5000}, std::size_t{511}}) {
        const std::string file = rig.dir.file("table" + std::to_string(length));
        write_file(file, std::vector<std::uint8_t>(length, 0x47));
        rig.ui.file_results.push_back({file});
        rig.command(321);
        EXPECT_EQ(rig.ui.last_message().caption, "PT from file") << length;
        EXPECT_TRUE(rig.device->data() == disk) << length;
    }
    EXPECT_EQ(rig.ui.message_boxes.size(), 2u);
    EXPECT_EQ(rig.view.relists, 0);
}

}  // namespace
}  // namespace retrodisk
