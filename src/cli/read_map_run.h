// read --map FILE: the map of a read that can be taken up again (see
// disk/read_map.h), loaded or begun, and kept on the disk every few seconds
// and when the read ends, so that a stop, a kill or a failing card leaves
// a map the same command takes up again.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "cli/command.h"
#include "disk/read_map.h"

namespace retrodisk::cli {

struct MappedRead {
    std::string path;
    ReadMap map;
    bool resumed = false;  // the map was there: this run takes a read up again
};

// The map at `path` when it is there, which must name this read, else a
// new one; a refusal names the file and the reason.
Result<MappedRead> load_read_map(const std::string& path, const MapHeader& wanted);

// The target of a mapped read: a new file when the map is new, else the
// one the map was kept for, as it is, which must be no longer than the
// read makes it and, for HDF, an HDF file. Either way it gets its full
// length at once (as a hole where the system keeps them), so that every
// sector the map calls read lies inside it.
Result<std::unique_ptr<BlockDevice>> open_mapped_target(const std::string& target_path, const MappedRead& mapped,
                                                        std::uint64_t full_length);

// Writes the map anew (the target pushed to the disk first).
Result<void> save_read_map(const MappedRead& mapped, BlockDevice& target);

// Passes everything to the progress observer and saves the map every few
// seconds as the read advances.
class MapKeeper final : public Observer {
public:
    MapKeeper(Observer& inner, const MappedRead& mapped, BlockDevice& target)
        : inner_(inner), mapped_(mapped), target_(target), last_save_(std::chrono::steady_clock::now()) {}
    void started(std::string_view status) override { inner_.started(status); }
    void step() override { inner_.step(); }
    void advanced(std::uint64_t done, std::uint64_t total, std::uint64_t bytes) override;
    bool stop_requested() override { return inner_.stop_requested(); }

private:
    Observer& inner_;
    const MappedRead& mapped_;
    BlockDevice& target_;
    std::chrono::steady_clock::time_point last_save_;
};

// After the read: saves the map and tells what it holds; keeps the hashes
// in `outcome` only when they are of the whole, finished image (a read
// taken up again hashes the target file in a pass). The exit status, or
// nothing when it stays as it was.
std::optional<int> finish_mapped_read(const CommandContext& ctx, const MappedRead& mapped, BlockDevice& target,
                                      std::uint64_t header_bytes, std::uint64_t data_bytes, bool hash_file,
                                      ImagingOutcome& outcome);

}  // namespace retrodisk::cli
