// "Write PT" through the window's controller (under the in-memory UI) and
// through `retrodisk atari write-pt`, on the same disk: the same sector 0
// and the same partitions listed afterwards.
#include <gtest/gtest.h>

#include "atari/gemdos_session.h"
#include "dialogs/partition_ops_dialog.h"
#include "disk/recognition.h"
#include "platform/file_device.h"
#include "support/atari_disks.h"
#include "support/cli_fake_drives.h"
#include "support/fixtures.h"
#include "ui/memory_ui.h"

namespace retrodisk::testing {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t S = 512;

// A "GemDos SW" disk (sector 0 stored swapped) whose table names
// partitions at 300 (entry 0) and 400 (entry 1), and a FAT16 boot sector at 200 that "Seek P"
// finds, with a plain (unswapped) extended root sector before it: the row
// is in a chain, and "Write PT" writes entry 0 as "XGM" 199, keeping
// entry 1. The chain
// sector, read swapped as on every "GemDos SW" disk, names no partition.
Bytes swapped_disk_with_a_chained_find() {
    Bytes disk(1000 * S, 0);
    put_atari_entry(disk, 0, 0, "GEM", 300, 20);
    put_atari_entry(disk, 0, 1, "GEM", 400, 20);
    swap_words(MutableBytes(disk.data(), S));
    put_atari_entry(disk, 199, 0, "GEM", 1, 100);
    const MutableBytes boot(disk.data() + 200 * S, S);
    put_u8(boot, 0x0C, 2);
    put_u8(boot, 0x0D, 2);
    put_le16(boot, 0x0E, 1);
    put_u8(boot, 0x10, 2);
    put_le16(boot, 0x13, 100);
    put_u8(boot, 0x15, 0xF8);
    disk[201 * S] = 0xF8;
    return disk;
}

class BrowserView final : public GemdosBrowserView {
public:
    explicit BrowserView(DeviceState& state) : session_(state) {}
    GemdosSession& session() override { return session_; }
    DialogHandback& handback() override { return handback_; }
    void list_directory(ui::DialogUi&) override {}
    void show_free_space(ui::DialogUi&) override {}
    void show_partitions(ui::DialogUi&) override {}
    void file_list_taken(ui::DialogUi&) override {}

private:
    GemdosSession session_;
    DialogHandback handback_;
};

// The window: recognition as the main window makes it, the browser's
// start, "Seek P", then "Write PT". The lines of the partition list.
std::vector<std::string> window_write_pt(const std::string& disk, const std::string& backup) {
    DeviceState state;
    state.device_number = DEVICE_IMAGE_FILE;
    state.device_path = disk;
    const Bytes all = read_file(disk);
    state.sector_count = static_cast<std::uint32_t>(all.size() / S);
    const Recognition r = recognise_drive(Bytes(all.begin(), all.begin() + S));
    state.content_kind = r.content_kind;
    state.gemdos_swapped = r.gemdos_swapped;
    BrowserView view(state);
    auto device = open_device(disk, OpenMode::ReadWrite);
    EXPECT_TRUE(device.ok());
    start_session(view.session(), std::move(*device));
    ui::MemoryUi ui;
    PartitionOps ops;
    ops.seek(ui, view);
    ui.file_results.push_back({backup});
    ops.write_table(ui, view);
    view.session().device.reset();
    std::vector<std::string> lines;
    for (const ListedPartition& row : view.session().partitions)
        lines.push_back(row.line + "  start " + std::to_string(row.part_start) + ", " +
                        std::to_string(row.part_size) + " sectors");
    return lines;
}

// The command line's listing after "Partitions:", without the row numbers.
std::vector<std::string> cli_lines(const std::string& out) {
    std::vector<std::string> lines;
    const std::size_t from = out.find("Partitions:\n");
    if (from == std::string::npos) return {"(no listing)"};
    std::size_t at = from + 12;
    while (at < out.size()) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        lines.push_back(line.substr(line.find(": ") + 2));
        at = end + 1;
    }
    return lines;
}

TEST(BothFacesWritePt, ListTheSamePartitionsOnAByteSwappedDisk) {
    TempDir dir;
    const Bytes disk = swapped_disk_with_a_chained_find();
    write_file(dir.file("window.img"), disk);
    write_file(dir.file("cli.img"), disk);

    const std::vector<std::string> window = window_write_pt(dir.file("window.img"), dir.file("window.pt"));
    FakeDrives drives;
    const CliRun cli = run_cli_in_process(drives, {"atari", "write-pt", dir.file("cli.img"), dir.file("cli.pt")});
    ASSERT_EQ(cli.status, 0) << cli.err;

    EXPECT_EQ(window, (std::vector<std::string>{"Primary: 10 KB  start 400, 20 sectors"}));
    EXPECT_EQ(cli_lines(cli.out), window) << cli.out;
    EXPECT_BYTES_EQ(read_file(dir.file("window.img")), read_file(dir.file("cli.img")));
    EXPECT_BYTES_EQ(read_file(dir.file("window.pt")), read_file(dir.file("cli.pt")));
    EXPECT_BYTES_EQ(Bytes(disk.begin(), disk.begin() + S), read_file(dir.file("cli.pt")));
}

}  // namespace
}  // namespace retrodisk::testing
