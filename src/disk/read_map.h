// The map of a read that can be taken up again: which sectors of its span
// went into the target as read, which went in as zeros after their retries
// failed, and which were not reached yet. A second run of the same read
// reads only the failed and missing ones, into the same target.
//
// The map is a plain text file, written whole each time:
//
//   # retrodisk read map
//   source: /dev/sdb
//   format: hdf
//   start: 0
//   count: 3987456
//   0 4096 read
//   4096 2 failed
//   4098 3983358 missing
//
// The header names the read: the source as given (a drive by the system's
// name), the target's format and the span (first device sector and sector
// count). Then one line per run: its first device sector, its sector count
// and its status (read, failed, missing), in order, the runs covering the
// span without a gap.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "disk/device_state.h"
#include "disk/imaging.h"

namespace retrodisk {

enum class SectorStatus { Missing, Read, Failed };

struct MapHeader {
    std::string source;
    ImageFormat format = RAW;
    std::uint64_t start = 0;
    std::uint64_t count = 0;
    bool operator==(const MapHeader&) const = default;
};

class ReadMap final : public ReadLog {
public:
    // A read not begun: every sector missing.
    explicit ReadMap(MapHeader header);
    // The map in `text`; `name` (the file's) heads the error of a text
    // that is no map or a broken one.
    static Result<ReadMap> parse(std::string_view text, const std::string& name);
    std::string text() const;

    const MapHeader& header() const { return header_; }
    // Sectors counted from the span's start.
    void mark(std::uint64_t first, std::uint64_t count, SectorStatus status);
    // The failed and missing runs, in order, counted from the span's start.
    std::vector<SectorRange> to_read() const;
    std::uint64_t sectors(SectorStatus status) const;

    void copied(std::uint64_t first, std::uint64_t count) override { mark(first, count, SectorStatus::Read); }
    void zero_filled(std::uint64_t sector) override { mark(sector, 1, SectorStatus::Failed); }

private:
    // Where each run begins (from the span's start) and its status; a run
    // lasts up to the next one or the span's end.
    std::uint64_t end_of(std::map<std::uint64_t, SectorStatus>::const_iterator run) const;

    MapHeader header_;
    std::map<std::uint64_t, SectorStatus> runs_;
};

}  // namespace retrodisk
