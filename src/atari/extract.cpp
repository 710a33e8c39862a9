/*
 * Copies files and folder trees from the volume into PC folders. extract_entries goes through
 * chosen positions of the current directory: a file goes to Extraction::file, which creates the PC
 * file and streams the cluster chain through copy_file_data into a PcFileSink, and a folder goes
 * to walk_folder with an ExtractionWalk that mirrors each folder entered as a PC folder. Counts
 * and failures gather in one ExtractSummary, and messages and progress go to the ExtractListener.
 * extraction_bytes walks the same positions with a FileBytes visitor to add up file sizes
 * beforehand.
 */
#include "atari/extract.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "atari/atari_texts.h"
#include "atari/cluster_run.h"
#include "atari/dos_time.h"
#include "atari/folder_walk.h"
#include "atari/pc_names.h"
#include "platform/file_names.h"
#include "platform/file_times.h"
#include "platform/folders.h"
#include "platform/pc_paths.h"

namespace retrodisk {
namespace {

namespace t = atari_texts;

// Volume labels and long-name slots hold no file data, so the extraction and the size count skip
// them.
bool passed_over(const DirEntry& e) { return e.is_volume_label() || e.attributes == ATTR_LONG_NAME; }

std::filesystem::path child(const std::filesystem::path& folder, const std::string& utf8_name) {
    // u8path reads the name as UTF-8 whatever the platform's narrow encoding is.
    return folder / std::filesystem::u8path(utf8_name);
}

// A PC file being written from its first byte, each write checked; runs
// of clusters go into it inside the system where both sides allow it.
class PcFileSink final : public FileDataSink {
public:
    PcFileSink(BlockDevice& file, ExtractListener& listener) : file_(file), listener_(listener) {}
    // Both take paths advance at_, so pieces land one after another; a write failure is kept in
    // write_error for Extraction::file's message.
    bool take(Bytes piece) override {
        if (auto written = write_all(file_, at_, piece); !written) {
            write_error = written.error();
            return false;
        }
        at_ += piece.size();
        listener_.bytes_extracted(piece.size());
        return true;
    }
    bool take_in_system(BlockDevice& source, std::uint64_t offset, std::size_t bytes) override {
        if (!in_system_) return false;
        const auto copied = copy_between(source, offset, file_, at_, bytes);
        // A copy that gives no value turns the direct path off for every later run; an inner
        // failure or a short count only fails this run, and copy_file_data then reads it into its
        // buffer and calls take, which writes from the same at_.
        in_system_ = copied.has_value();
        if (!copied || !*copied || **copied != bytes) return false;
        at_ += bytes;
        listener_.bytes_extracted(bytes);
        return true;
    }
    bool stop_requested() override {
        // Remembered so Extraction::file can tell a stop apart from a read or write failure.
        stopped = listener_.stop_requested();
        return stopped;
    }
    std::optional<Error> write_error;
    bool stopped = false;

private:
    BlockDevice& file_;
    ExtractListener& listener_;
    std::uint64_t at_ = 0;
    bool in_system_ = true;
};

class Extraction {
public:
    Extraction(FatVolume& volume, const ExtractOptions& options, ExtractListener& listener)
        : volume_(volume), options_(options), listener_(listener) {}

    void file(const DirEntry& e, const std::filesystem::path& folder);
    // Walks the folder of entry `e` into a PC folder below `folder`; false
    // when the whole extraction has to end.
    bool folder(const DirEntry& e, const std::filesystem::path& folder, std::vector<ShortName>& path);

    // The poll between files: true once a stop was asked for.
    bool stop() {
        // Once set, stopped stays set and the listener is not asked again.
        if (!summary.stopped && listener_.stop_requested()) summary.stopped = true;
        return summary.stopped;
    }

    void failed(const Error& error, bool message = false) {
        ++summary.failed;
        listener_.entry_failed(error, message);
    }
    ExtractListener& listener() { return listener_; }

    ExtractSummary summary;

private:

    FatVolume& volume_;
    const ExtractOptions& options_;
    ExtractListener& listener_;
    std::vector<std::uint8_t> buffer_;  // runs of clusters that come through the program
};

void Extraction::file(const DirEntry& e, const std::filesystem::path& folder) {
    const std::string name = pc_name(e.name, volume_.code_page());
    const std::filesystem::path target = child(folder, name);
    const std::string target_text = utf8_of(target);
    auto created = create_pc_file(options_.create_file, options_.replace_existing, target_text);
    if (!created) {
        failed(t::file_open_error(name, created.error().detail), true);
        return;
    }
    // A result without a device means the file was skipped, with skipped_because as the reason;
    // that counts as skipped, not failed.
    if (!created->device) {
        ++summary.skipped;
        listener_.file_skipped(target, created->skipped_because);
        return;
    }
    std::unique_ptr<BlockDevice> out = std::move(created->device);
    PcFileSink sink(*out, listener_);
    const auto copied = copy_file_data(volume_, e, sink, buffer_);
    // Closed before the result is looked at, so the removal or set_file_times below work on a
    // closed file.
    out.reset();  // closed
    if (!copied) {
        // No half file stays under the entry's name: part of a file is of
        // no use, takes room the PC disk may lack, and would pass for whole.
        const auto removed = remove_pc_name(target_text);
        const std::string fate = removed ? "so it was removed" : "and it could not be removed: " + removed.error().detail;
        // A stop removes the partial file without a message; only a failed removal is reported,
        // and the stop is recorded so the callers end too.
        if (sink.stopped) {
            summary.stopped = true;
            if (!removed) failed(t::file_open_error(name, "the extraction stopped in the middle of the file, " + fate));
            return;
        }
        if (sink.write_error) {
            const Error& why = *sink.write_error;
            // The write error's detail is used when it has one, else its text.
            failed(t::file_open_error(name, "the file could not be written whole, " + fate + ": " +
                                                (why.detail.empty() ? why.text : why.detail)));
            return;
        }
        Error why = copied.error();
        // The read error keeps its own text; its detail gains the note, joined with "; " when it
        // already had one.
        why.detail = (why.detail.empty() ? "" : why.detail + "; ") + "the file could not be read whole, " + fate;
        failed(why);
        return;
    }
    if (options_.entry_times) {
        // A failure here counts the file as failed though its data is in place. A date word 0
        // reads as 1980, month 0, day 0, which unix_seconds counts as 30 November 1979.
        if (auto set = set_file_times(target, unix_seconds(civil_from_dos(e.date, e.time))); !set) {
            failed(set.error());
            return;
        }
    }
    ++summary.files;
    summary.bytes += e.size;
    listener_.file_done(target, e.size);
}

// The walk of a folder tree for an extraction: each folder becomes a PC
// folder below the one of the folder above it, each file a PC file in it.
class ExtractionWalk final : public FolderWalkVisitor {
public:
    ExtractionWalk(Extraction& run, FatVolume& volume, const std::filesystem::path& top_folder,
                   std::vector<ShortName>& path)
        : run_(run), volume_(volume), path_(path), pc_folders_{top_folder} {}

    WalkStep entry(const DirEntry& e) override {
        if (passed_over(e)) return WalkStep::Next;
        // The stop is polled after the skip test, so a label or long-name slot never ends a walk.
        if (run_.stop()) return WalkStep::End;
        run_.listener().folder_line(entry_line(e, volume_.code_page()));
        run_.listener().entry_started(pc_name(e.name, volume_.code_page()));
        if (e.is_directory()) return WalkStep::Enter;
        run_.file(e, pc_folders_.back());
        return WalkStep::Next;
    }
    void loop(const DirEntry& e) override {
        run_.failed(atari_texts::folder_inside_itself(pc_name(e.name, volume_.code_page())));
    }
    // Records that the extraction ended early and why, and answers false, where FileBytes answers
    // true.
    bool unreadable(const DirEntry& /*e*/, const Error& error) override {
        run_.summary.ended_early = true;
        run_.summary.ended_because = error.text;
        return false;
    }
    bool entered(const DirEntry& e) override {
        const std::string name = pc_name(e.name, volume_.code_page());
        run_.listener().folder_shown(shown_name(e.name, volume_.code_page()));
        run_.listener().folder_listing_cleared();
        const std::filesystem::path pc_folder = child(pc_folders_.back(), name);
        // The PC folder is made before path_ and pc_folders_ grow, so a failed make_folder leaves
        // both stacks unchanged.
        if (auto made = make_folder(pc_folder); !made) {
            run_.failed(t::folder_create_error(name, made.error().detail));
            return false;
        }
        ++run_.summary.folders;
        path_.push_back(e.name);
        pc_folders_.push_back(pc_folder);
        return true;
    }
    void left(const DirEntry& /*e*/) override {
        path_.pop_back();
        pc_folders_.pop_back();
        // Back in a folder of the walk: it is shown again.
        if (pc_folders_.size() > 1)
            run_.listener().folder_shown(path_.empty() ? t::ROOT : shown_name(path_.back(), volume_.code_page()));
    }

private:
    Extraction& run_;
    FatVolume& volume_;
    std::vector<ShortName>& path_;
    std::vector<std::filesystem::path> pc_folders_;  // the top folder, then one per folder entered
};

bool Extraction::folder(const DirEntry& top, const std::filesystem::path& top_folder, std::vector<ShortName>& path) {
    ExtractionWalk walk(*this, volume_, top_folder, path);
    return walk_folder(volume_, top, {}, walk);
}

}  // namespace

Result<void> copy_file_data(FatVolume& volume, const DirEntry& entry, FileDataSink& sink,
                            std::vector<std::uint8_t>& buffer) {
    const VolumeGeometry& g = volume.geometry();
    const std::string name = pc_name(entry.name, volume.code_page());
    // Clusters that follow each other on the disk go in one transfer.
    const std::uint32_t per_run = clusters_per_run(g.cluster_bytes());
    // Every cluster already copied is marked, so a chain that comes back to one fails as broken
    // instead of copying without end.
    std::vector<bool> seen(static_cast<std::size_t>(g.last_cluster()) + 1, false);
    // The cluster after `last` in the chain, where it is one the file has not been through.
    auto chained = [&](std::uint32_t last) -> std::optional<std::uint32_t> {
        const auto next = volume.next_cluster(last);
        if (!next || !g.is_cluster(*next) || seen[*next]) return std::nullopt;
        return *next;
    };
    std::uint64_t remaining = entry.size;
    std::uint32_t c = entry.first_cluster;
    // A size of 0 copies nothing and never looks at first_cluster.
    while (remaining > 0) {
        if (!g.is_cluster(c) || seen[c]) return t::broken_chain(name);
        const ClusterRun run = grow_run(c, remaining, g.cluster_bytes(), per_run, chained);
        for (std::uint32_t k = 0; k < run.count; ++k) seen[c + k] = true;
        const auto bytes = static_cast<std::size_t>(run.bytes);
        if (!sink.take_in_system(volume.data_device(), volume.cluster_offset(c), bytes)) {
            // The buffer holds whole clusters as read_clusters reads them, while only run.bytes go
            // to the sink; it only grows and is reused for later runs and files.
            const std::size_t run_bytes = std::size_t{run.count} * g.cluster_bytes();
            if (buffer.size() < run_bytes) buffer.resize(run_bytes);
            if (auto read = volume.read_clusters(c, run.count, buffer); !read) return read.error();
            if (!sink.take(Bytes(buffer).first(bytes))) return t::file_open_error(name, "the file could not be written");
        }
        remaining -= run.bytes;
        // The stop is polled between runs and not after the last, so a finished file is never
        // taken as stopped.
        if (remaining == 0) break;
        if (sink.stop_requested()) return t::file_open_error(name, "stopped");
        // The next cluster follows the run's last cluster; it is checked against is_cluster and
        // seen at the top of the loop.
        const auto next = volume.next_cluster(c + run.count - 1);
        if (!next) return t::broken_chain(name);
        c = *next;
    }
    return {};
}

namespace {

// Adds up the sizes of the files of a walk.
class FileBytes final : public FolderWalkVisitor {
public:
    // Only file sizes are added; folders are entered instead of counted, and unreadable ones are
    // passed over.
    WalkStep entry(const DirEntry& e) override {
        if (passed_over(e)) return WalkStep::Next;
        if (e.is_directory()) return WalkStep::Enter;
        bytes += e.size;
        return WalkStep::Next;
    }
    bool unreadable(const DirEntry& /*e*/, const Error& /*error*/) override { return true; }
    std::uint64_t bytes = 0;
};

}  // namespace

std::uint64_t extraction_bytes(FatVolume& volume, const Directory& current, std::span<const std::size_t> positions) {
    FileBytes sum;
    for (std::size_t q : positions) {
        // Positions whose entry would run past the held bytes are skipped; a top-level folder is
        // asked through sum.entry, then walked with the same visitor so bytes keep adding up.
        if (q + DIR_ENTRY > current.held_bytes()) continue;
        const DirEntry e = current.entry(q);
        if (sum.entry(e) == WalkStep::Enter) walk_folder(volume, e, {}, sum);
    }
    return sum.bytes;
}

ExtractSummary extract_entries(FatVolume& volume, const Directory& current, const std::vector<ShortName>& path_above,
                               std::span<const std::size_t> positions, const std::filesystem::path& destination,
                               const ExtractOptions& options, ExtractListener& listener) {
    Extraction run(volume, options, listener);
    // A copy, so the walk can push and pop folder names without touching the caller's path.
    std::vector<ShortName> path = path_above;
    for (std::size_t q : positions) {
        if (q + DIR_ENTRY > current.held_bytes()) continue;
        const DirEntry e = current.entry(q);
        if (passed_over(e)) continue;
        if (run.stop()) break;
        listener.entry_started(pc_name(e.name, volume.code_page()));
        if (e.is_directory()) {
            // A folder walk answering false ends the whole run; the counts gathered so far are
            // still returned.
            if (!run.folder(e, destination, path)) break;
        } else {
            run.file(e, destination);
        }
    }
    return run.summary;
}

}  // namespace retrodisk
