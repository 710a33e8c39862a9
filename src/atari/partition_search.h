// "Seek P": a search of the whole Device for FAT16 boot sectors, for disks
// whose partition table is lost.
//
// A raw 512-byte sector (never word-swapped on this path) is a candidate
// boot sector when all of these hold (f := byte 0x0C / 2, the bytes per
// sector in units of 512):
//
//   0x0B  1  0            low byte of the bytes per sector
//   0x0C  1  <= 0x80      high byte: at most 32,768 bytes per sector
//   0x0D  1  f * it <= 64 sectors per cluster
//   0x0E  2  LE           reserved sectors (logical)
//   0x10  1  2            two FATs
//   0x13  2  LE           total sectors, 16-bit
//   0x15  1  0xF8         media byte of a hard disk
//   0x20  4  LE           total sectors, 32-bit, when the 16-bit one is 0
//
// It is a partition when the first sector of its first FAT (raw sector
// i + reserved * f) begins with 0xF8. The partition then spans f * total
// raw sectors, and the search goes on behind it. When the raw sector before
// the boot sector is an Atari extended root sector whose entry 0 says
// "GEM" or "BGM", the row is marked as in a chain (" Ext").
//
// The Device is read in chunks of SEEK_CHUNK_SECTORS; the poll comes once
// per chunk. Results, colons and lines are those of a search that reads and
// tests one sector at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/bytes.h"
#include "core/progress.h"
#include "core/result.h"
#include "disk/sector_access.h"

namespace retrodisk {

constexpr std::size_t FOUND_PARTITIONS_MAX = 24;
constexpr std::uint32_t SEEK_CHUNK_SECTORS = 2048;  // 1 MiB a read

struct FoundPartition {
    std::uint32_t part_start = 0;  // sector of the boot sector; 0 marks an empty row
    std::uint32_t part_size = 0;   // in raw sectors
    bool in_chain = false;         // the sector before is an extended root sector describing it
};

// True when `sector` passes the candidate test above.
bool is_boot_candidate(Bytes sector);

// "1  32 MB", "4096  64 MB Ext": the line of a found row.
std::string found_partition_line(const FoundPartition& row);

// What the search reports as it runs: each colon of its running status comes as
// Observer::step (the first ":" is shown before the search starts), the
// poll as Observer::stop_requested, and each find as found().
class SeekObserver : public Observer {
public:
    virtual void found(const FoundPartition& /*row*/, const std::string& /*line*/) {}
};

struct SeekResult {
    std::vector<FoundPartition> rows;  // at most FOUND_PARTITIONS_MAX
    std::vector<std::string> lines;    // one per row
    std::uint64_t searched = 0;        // sectors looked at or passed over
    bool stopped = false;              // the poll asked to stop
    bool table_full = false;           // the 24th row ended the search
    std::optional<Error> failure;      // a Device read that failed
};

// Searches raw sectors 0 .. sector_count - 1 of `raw` (the window's size of
// the Device). The end of the Device's data ends the search quietly; a read
// error ends it with `failure`, keeping the rows found before.
SeekResult seek_partitions(SectorView& raw, std::uint64_t sector_count, SeekObserver& observer);

}  // namespace retrodisk
