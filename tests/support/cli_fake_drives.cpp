/*
 * Fakes the platform's drive access for command line tests, and runs the dispatcher inside the
 * test process. FakeDrives keeps one Drive slot per drive number. add fills a slot with detection
 * info and a memory device that holds pattern_bytes. open hands out a DriveView over that device,
 * which applies the open mode on each call and can corrupt writes. run_cli_in_process puts the
 * drives, an in-memory stdin, captured out and err and a poll-counting stop into a CliEnvironment,
 * then returns the status and the text. Each view refers to its slot, so it must not outlive the
 * FakeDrives.
 */
#include "support/cli_fake_drives.h"

#include <sstream>

#include "cli/cli.h"

namespace retrodisk::testing {
namespace {

// A view of a drive's memory device that lives as long as one open.
class DriveView final : public BlockDevice {
public:
    DriveView(FakeDrives::Drive& drive, OpenMode mode) : drive_(drive), mode_(mode) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override {
        // Mode checks happen per call: a write-only view refuses every read, and a read-only view
        // refuses every write.
        if (mode_ == OpenMode::Write) return Error{"Read failed.", "Error", MessageIcon::Error, "opened write-only"};
        return drive_.device->read_at(offset, into);
    }
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override {
        if (mode_ == OpenMode::Read) return Error{"Write failed.", "Error", MessageIcon::Error, "opened read-only"};
        // An empty write is passed on unchanged because it has no first byte to flip; otherwise a
        // copy with byte 0 inverted is written, so a sector of zeros lands starting with 0xFF.
        if (!drive_.corrupt_writes || from.empty()) return drive_.device->write_at(offset, from);
        std::vector<std::uint8_t> changed(from.begin(), from.end());
        changed[0] ^= 0xFF;
        return drive_.device->write_at(offset, changed);
    }
    Result<std::uint64_t> size() override { return drive_.device->size(); }

private:
    FakeDrives::Drive& drive_;
    OpenMode mode_;
};

}  // namespace

std::vector<std::uint8_t> pattern_bytes(std::size_t sectors) {
    std::vector<std::uint8_t> bytes(sectors * PHYSICAL_SECTOR);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>((i / PHYSICAL_SECTOR * 7 + i % PHYSICAL_SECTOR) & 0xFF);
    return bytes;
}

FakeDrives::Drive& FakeDrives::add(int number, const std::string& path, std::uint64_t sectors,
                                   std::size_t device_sectors) {
    // drive() uses at(), so a number outside the DRIVE_COUNT slots throws rather than growing the
    // table.
    Drive& d = drive(number);
    d.info.number = number;
    d.info.path = path;
    d.info.sectors = sectors;
    // The reported sector count and the device size are independent, so drive 0 can claim
    // 60,000,000 sectors over a 64-sector buffer.
    d.device = std::make_shared<MemoryDevice>(pattern_bytes(device_sectors));
    d.device->set_fixed_size(true);
    return d;
}

DriveInfo FakeDrives::detect(int n) {
    DriveInfo info = drive(n).info;
    // The number is taken from n, so an empty slot still reports its own number.
    info.number = n;
    return info;
}

Result<std::unique_ptr<BlockDevice>> FakeDrives::open(int n, OpenMode mode) {
    Drive& d = drive(n);
    // An empty slot and a slot with deny_open fail the same way; opens counts only successful
    // opens.
    if (!d.device || d.deny_open) return Error{"File open failed.", "Error", MessageIcon::Error, "permission denied"};
    ++opens;
    return std::unique_ptr<BlockDevice>(std::make_unique<DriveView>(d, mode));
}

void add_standard_drives(FakeDrives& drives) {
    auto& system = drives.add(0, "/dev/rdtesta", 60000000, 64);
    system.info.system = true;
    system.info.mounted = true;
    system.info.product = "System SSD";
    auto& card = drives.add(1, "/dev/rdtestb", 3987456, 4096);
    card.info.removable = true;
    card.info.product = "Card Reader";
    drives.add(2, "/dev/rdtestc", 4000001, 64).info.product = "Big Disk";
    auto& mounted = drives.add(3, "/dev/rdtestd", 2000, 64);
    mounted.info.removable = true;
    mounted.info.mounted = true;
}

CliRun run_cli_in_process(FakeDrives& drives, const std::vector<std::string>& args, const std::string& answers,
                          int stop_at_poll, bool progress_bar) {
    std::istringstream in(answers);
    std::ostringstream out, err;
    int polls = 0;
    // With stop_at_poll 0 the stop never fires; with 3 it answers false, false, then true on the
    // third poll and on every poll after.
    cli::CliEnvironment env{drives, in, progress_bar, [&] { return stop_at_poll != 0 && ++polls >= stop_at_poll; }};
    CliRun run;
    run.status = cli::run_cli(args, out, err, env);
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace retrodisk::testing
