// Disks for the GemDos writing tests, made by the real tools: parted
// (Atari and MBR tables), mkfs.fat (plain and Atari, big logical sectors),
// and checked by fsck.fat and mtools.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/fixtures.h"

namespace retrodisk::testing {

// True when parted, sfdisk, mkfs.fat, fsck.fat and mtools are all there.
bool have_fat_tools();

// A zero-filled file of `sectors` 512-byte sectors.
void make_blank_disk(const std::string& path, std::uint64_t sectors);

// mkfs.fat -F 16 over raw sectors [start, start + sectors) of `path` with
// logical sectors of `sector_size` bytes and `options` ("-A", "-s 2").
// `start` must be a multiple of the logical sector. Returns its exit status.
int make_fat16(const std::string& path, std::uint64_t start, std::uint64_t sectors, const std::string& options = "",
               std::uint32_t sector_size = 512);

// fsck.fat -n on a copy of the partition: its findings, one a line, without
// banner and summary and without the label quirk of Atari volumes. Tests
// compare them with the findings on the fresh volume (mkfs.fat leaves one
// of its own with big logical sectors).
std::string fsck_findings(const std::string& path, std::uint64_t start, std::uint64_t sectors,
                          const TempDir& scratch);

// An mtools command over the partition at raw sector `start` of `path`
// ("mdir -/ -a", "mtype"), with its output.
struct ToolOutput {
    int status = -1;
    std::string text;
};
ToolOutput mtools(const std::string& tool, const std::string& path, std::uint64_t start, const std::string& args);

// The bytes of a file on the volume, read back by mcopy.
std::vector<std::uint8_t> mtools_read(const std::string& path, std::uint64_t start, const std::string& dos_path,
                                      const TempDir& scratch);

// Runs a shell command and gives its output (stdout and stderr).
ToolOutput run_output(const std::string& command);

}  // namespace retrodisk::testing
