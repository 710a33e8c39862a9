// Extraction: entries of the current directory, files and whole folder
// trees, copied into a folder on the PC, cluster by cluster along their
// chains, with the entries' DOS dates as the files' times.
//
// PC files are made under the rule of create_pc_file (pc_file_creator.h):
// never over a file that is there unless the replace question says so,
// never through a link; a folder in the destination that is a link is not
// entered. No half file stays under a file's name: one that cannot be
// written whole (the PC disk is full), one cut short by the volume (a
// broken or looping chain, a cluster that cannot be read) and one a stop
// came in the middle of are removed, and the first two are reported.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "atari/directory.h"
#include "atari/fat_volume.h"
#include "core/result.h"
#include "platform/pc_file_creator.h"

namespace retrodisk {

// What an extraction shows as it goes; the browser shows it in its window,
// the command line prints it.
class ExtractListener {
public:
    virtual ~ExtractListener() = default;
    // An entry is handled now, by its PC name; the last entry's result is
    // no longer shown.
    virtual void entry_started(const std::string& /*pc_name*/) {}
    // The entry failed (the browser marks it "Error!" for a second).
    // `message` is set when the windows show the failure in a box of its
    // own ("File open error." for a PC file that cannot be created).
    virtual void entry_failed(const Error& /*error*/, bool /*message*/) {}
    // A piece of a file's data is in its PC file: `bytes` more of it.
    virtual void bytes_extracted(std::uint64_t /*bytes*/) {}
    // A file was written whole (and its time set when asked).
    virtual void file_done(const std::filesystem::path& /*pc_path*/, std::uint32_t /*size*/) {}
    // A file was not written, and the PC file of its name left as it was:
    // `why` (PC_FILE_EXISTS when the replace question said no).
    virtual void file_skipped(const std::filesystem::path& /*pc_path*/, const std::string& /*why*/) {}
    // Where the walk is: the 11 bytes of the folder entered as stored, the
    // folder returned to, or "ROOT".
    virtual void folder_shown(const std::string& /*text*/) {}
    // A folder is walked: its listing starts empty, then gets one line per
    // entry as the walk reaches it.
    virtual void folder_listing_cleared() {}
    virtual void folder_line(const std::string& /*line*/) {}
    // The poll between files (and between runs of a large file): true ends
    // the extraction there; a file it stops in the middle is removed.
    virtual bool stop_requested() { return false; }
};

struct ExtractOptions {
    // The entries' own DOS times (true), or the time of writing (false).
    bool entry_times = true;
    // Where the PC files are created; empty: files on disk.
    PcFileCreator create_file;
    // Whether a PC file that is there already is replaced; empty: never.
    ReplaceQuestion replace_existing;
};

struct ExtractSummary {
    std::uint32_t files = 0;
    std::uint32_t folders = 0;
    std::uint32_t failed = 0;
    std::uint32_t skipped = 0;  // files left out, the PC file of their name kept
    std::uint64_t bytes = 0;
    // A folder cluster that could not be read ended the whole extraction.
    bool ended_early = false;
    std::string ended_because;
    // The poll asked to stop.
    bool stopped = false;
};

// Extracts the entries at `positions` of `current`, in that order, into
// `destination`. Volume labels and long-name slots are passed over; folders
// are walked to any depth, a folder already on the path of the walk (a
// directory loop) is not entered again. `path_above` is the browser's path
// down to `current` (for the folder shown on the way back). `current` is
// not changed.
ExtractSummary extract_entries(FatVolume& volume, const Directory& current, const std::vector<ShortName>& path_above,
                               std::span<const std::size_t> positions, const std::filesystem::path& destination,
                               const ExtractOptions& options, ExtractListener& listener);

// The bytes of the files that extract_entries would write for the same
// entries: the files among them and in the folder trees below them.
std::uint64_t extraction_bytes(FatVolume& volume, const Directory& current, std::span<const std::size_t> positions);

// Where a file's data goes, in order from its first byte.
class FileDataSink {
public:
    virtual ~FileDataSink() = default;
    // Takes the next piece; false when it cannot.
    virtual bool take(Bytes piece) = 0;
    // Takes the next `bytes` bytes as copied by the system from `source` at
    // `offset`, when the sink lies in a device that allows it: true when
    // they all arrived. Anything else, and the piece comes to take().
    virtual bool take_in_system(BlockDevice& source, std::uint64_t offset, std::size_t bytes) {
        (void)source, (void)offset, (void)bytes;
        return false;
    }
    // Asked between runs: true ends the copy there (copy_file_data then
    // fails with the sink's own error, which the sink's owner knows).
    virtual bool stop_requested() { return false; }
};

// A file's data along its chain, in runs of clusters that follow each other
// on the disk, each handed to `sink`. Fails when the chain is shorter than
// the size, loops, or runs into a free, reserved or out-of-range cluster,
// when a cluster cannot be read, when the sink cannot take a piece, or
// when the sink asks to stop.
// Runs that come through the program use `buffer`, kept from file to file.
Result<void> copy_file_data(FatVolume& volume, const DirEntry& entry, FileDataSink& sink,
                            std::vector<std::uint8_t>& buffer);

}  // namespace retrodisk
