// Test support for the command line: a DriveAccess over memory devices,
// and a way to run the dispatcher in-process and keep what it printed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/drives.h"

namespace retrodisk::testing {

class FakeDrives final : public DriveAccess {
public:
    struct Drive {
        DriveInfo info;
        std::shared_ptr<MemoryDevice> device;
        bool deny_open = false;
        bool corrupt_writes = false;  // flips the first byte of every write, as a failing card would
    };

    // Drive `number` with `sectors` as detection reports them, backed by a
    // memory device of `device_sectors` sectors filled with a pattern.
    Drive& add(int number, const std::string& path, std::uint64_t sectors, std::size_t device_sectors);

    DriveInfo detect(int n) override;
    Result<std::unique_ptr<BlockDevice>> open(int n, OpenMode mode) override;

    Drive& drive(int n) { return drives_.at(static_cast<std::size_t>(n)); }
    std::vector<std::uint8_t>& bytes(int n) { return drive(n).device->data(); }
    int opens = 0;

private:
    std::vector<Drive> drives_ = std::vector<Drive>(DRIVE_COUNT);
};

// The usual rig: 0 the system disk (mounted), 1 a removable card of
// 3,987,456 sectors, 2 a disk of 4,000,001 sectors, 3 a removable card with
// a mounted volume; 4 to 9 empty. Paths /dev/rdtesta .. /dev/rdtestd.
void add_standard_drives(FakeDrives& drives);

// Bytes a fake drive's device starts with: sector s, byte i -> (s * 7 + i) & 0xFF.
std::vector<std::uint8_t> pattern_bytes(std::size_t sectors);

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the dispatcher with `args`, `answers` on its stdin, and a stop that
// answers true from the `stop_at_poll`-th poll on (0: never); with
// `progress_bar` the bar is drawn on err as on a terminal.
CliRun run_cli_in_process(FakeDrives& drives, const std::vector<std::string>& args, const std::string& answers = "",
                          int stop_at_poll = 0, bool progress_bar = false);

}  // namespace retrodisk::testing
