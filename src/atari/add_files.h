// "Add files" and "New folder": PC files and new folders written into the
// current directory of an open volume.
//
// Writes are ordered so that a stop at any moment (a failure, a kill, a
// lost power) leaves at most clusters that no entry owns, never an entry
// on clusters the disk holds free: per file (or folder), its clusters
// first, then the sectors of both FAT copies that changed, then its
// directory entry. A folder that is full grows the same way: a zeroed
// cluster, then both FATs linking it in. A file whose data, FATs or entry
// could not be written gets its clusters back (in memory, and on the disk
// as far as it lets); the files before it stay whole. A stop asked for
// between files ends the run there; one asked for between runs of a large
// file gives its clusters back, nothing of it reaching FATs or entries.
// Clusters are taken in ascending order from the first free one, each the
// next free after the one before (never one of the folder written into,
// even where a broken FAT marks it free); the last of a chain gets the end
// mark. A file of 0 bytes gets first cluster 0 and no cluster.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "atari/directory.h"
#include "atari/fat_volume.h"
#include "core/result.h"
#include "platform/file_device.h"

namespace retrodisk {

// The largest PC file an entry can describe (its size field has 32 bits).
inline constexpr std::uint64_t LARGEST_ADDED_FILE = 0xFFFFFFFFull;

// What a run reports as it goes: the name being handled (the PC name and
// then the short name as a PC writes it, "NAME.EXT", the form extraction
// shows) and each message the windows show in a box.
class AddObserver {
public:
    virtual ~AddObserver() = default;
    virtual void handling(const std::string& /*text*/) {}
    virtual void message(const Error& /*error*/) {}
    // A run of a file's data is on the disk: `bytes` more of it.
    virtual void bytes_added(std::uint64_t /*bytes*/) {}
    // The poll between files (and between runs of a large file): true ends
    // the run there, with everything written so far kept whole.
    virtual bool stop_requested() { return false; }
};

struct AddFilesOptions {
    // Entries get the PC file's last-write time ("Current time:" not
    // ticked); otherwise `now`.
    bool use_file_time = true;
    // The current time, in seconds since 1970 (UTC).
    std::function<std::int64_t()> now;
    // A file whose short name a file of the folder already has replaces it
    // (what writing into a file of a mounted volume does on close), in the
    // order that keeps one of the two whole: the new data, both FATs, then
    // the entry rewritten in place (the old attributes kept), then the old
    // chain freed in both FATs. A stop leaves the old file or the new one,
    // and at most clusters that no entry owns. A folder of that name is
    // never replaced.
    bool replace_existing = false;
    // Opens each chosen file for reading; left empty, open_pc_file. A
    // caller whose files are not PC files (data held in memory) hands in
    // its own, with the size and time the entry is to get.
    std::function<Result<OpenedPcFile>(const std::string& path)> open_file;
    // The free clusters counted again over the whole FAT at the end of the
    // run. Without, a run that went through without a message keeps the
    // count by what it took and gave back (a caller adding one file at a
    // time, many times, spares a pass over the FAT each).
    bool recount_free_space = true;
};

// A file added under a short name that is not its PC name in capitals.
struct ShortenedName {
    std::string pc_name;     // as chosen, without its folder
    std::string short_name;  // as a PC writes it: "LONGFILE.BIN"
};

struct AddFilesOutcome {
    int added = 0;
    std::vector<ShortenedName> shortened;  // of the added files, in order
    std::vector<Error> messages;        // in the order shown
    bool ended_early = false;           // a message that ends the run
    bool stopped = false;               // the poll asked to stop
    std::optional<Error> fats_failed;   // the FAT copies of a file could not be written
};

// One pass per PC file, in order; `selection` is the caption of the
// messages that carry one (the folder of the chosen files, or the one
// file's path). Ends with the free space counted.
AddFilesOutcome add_files(FatVolume& volume, Directory& directory, const std::vector<std::string>& pc_paths,
                          const std::string& selection, const AddFilesOptions& options, AddObserver& observer);

// "New folder" with the text of edit 315 (as typed: the edit box shows
// capitals only) and the current time. Refusals and failures come back as
// the message to show; nothing is then created. Ends with both FATs written
// and the free space counted.
Result<std::uint32_t> new_folder(FatVolume& volume, Directory& directory, const std::string& text,
                                 std::int64_t now, AddObserver& observer);

// The number of clusters of a new folder: 32 / ((bytes per sector / 512)
// * sectors per cluster), at least 1 (about 16,384 bytes).
std::uint32_t new_folder_clusters(const VolumeGeometry& g);

// The caption of the messages of a run over `pc_paths`: the one file's
// path, or the folder of several ("." for names without a folder).
std::string selection_caption(const std::vector<std::string>& pc_paths);

}  // namespace retrodisk
