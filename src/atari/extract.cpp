#include "atari/extract.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "atari/atari_texts.h"
#include "atari/dos_time.h"
#include "atari/pc_names.h"
#include "platform/file_names.h"
#include "platform/file_times.h"
#include "platform/folders.h"
#include "platform/pc_paths.h"

namespace retrodisk {
namespace {

namespace t = atari_texts;

constexpr std::uint8_t ATTR_LONG_NAME = 0x0F;

bool passed_over(const DirEntry& e) { return e.is_volume_label() || e.attributes == ATTR_LONG_NAME; }

std::filesystem::path child(const std::filesystem::path& folder, const std::string& utf8_name) {
    return folder / std::filesystem::u8path(utf8_name);
}

// A PC file being written from its first byte, each write checked; runs
// of clusters go into it inside the system where both sides allow it.
class PcFileSink final : public FileDataSink {
public:
    PcFileSink(BlockDevice& file, ExtractListener& listener) : file_(file), listener_(listener) {}
    bool take(Bytes piece) override {
        if (auto written = write_all(file_, at_, piece); !written) {
            write_error = written.error();
            return false;
        }
        at_ += piece.size();
        return true;
    }
    bool take_in_system(BlockDevice& source, std::uint64_t offset, std::size_t bytes) override {
        if (!in_system_) return false;
        const auto copied = copy_between(source, offset, file_, at_, bytes);
        in_system_ = copied.has_value();
        if (!copied || !*copied || **copied != bytes) return false;
        at_ += bytes;
        return true;
    }
    bool stop_requested() override {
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
        if (!summary.stopped && listener_.stop_requested()) summary.stopped = true;
        return summary.stopped;
    }

    ExtractSummary summary;

private:
    void failed(const Error& error, bool message = false) {
        ++summary.failed;
        listener_.entry_failed(error, message);
    }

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
    if (!created->device) {
        ++summary.skipped;
        listener_.file_skipped(target, created->skipped_because);
        return;
    }
    std::unique_ptr<BlockDevice> out = std::move(created->device);
    PcFileSink sink(*out, listener_);
    const auto copied = copy_file_data(volume_, e, sink, buffer_);
    out.reset();  // closed
    if (!copied) {
        // No half file stays under the entry's name: part of a file is of
        // no use, takes room the PC disk may lack, and would pass for whole.
        const auto removed = remove_pc_name(target_text);
        const std::string fate = removed ? "so it was removed" : "and it could not be removed: " + removed.error().detail;
        if (sink.stopped) {
            summary.stopped = true;
            if (!removed) failed(t::file_open_error(name, "the extraction stopped in the middle of the file, " + fate));
            return;
        }
        if (sink.write_error) {
            const Error& why = *sink.write_error;
            failed(t::file_open_error(name, "the file could not be written whole, " + fate + ": " +
                                                (why.detail.empty() ? why.text : why.detail)));
            return;
        }
        Error why = copied.error();
        why.detail = (why.detail.empty() ? "" : why.detail + "; ") + "the file could not be read whole, " + fate;
        failed(why);
        return;
    }
    if (options_.entry_times) {
        if (auto set = set_file_times(target, unix_seconds(civil_from_dos(e.date, e.time))); !set) {
            failed(set.error());
            return;
        }
    }
    ++summary.files;
    summary.bytes += e.size;
    listener_.file_done(target, e.size);
}

// One level of the walk: the folder as loaded, where the walk is in it, and
// the PC folder its entries go to.
struct Level {
    Directory directory;
    std::vector<std::size_t> positions;
    std::size_t next = 0;
    std::filesystem::path pc_folder;
};

bool Extraction::folder(const DirEntry& top, const std::filesystem::path& top_folder, std::vector<ShortName>& path) {
    const std::size_t start_depth = path.size();
    std::vector<std::uint32_t> on_path;  // first clusters of the folders being walked
    std::vector<std::unique_ptr<Level>> levels;

    // Enters the folder of entry e below PC folder `parent`: false ends the
    // whole extraction; a skipped folder (loop, PC folder not made) is not
    // entered and the walk goes on.
    auto enter = [&](const DirEntry& e, const std::filesystem::path& parent) -> bool {
        const std::string name = pc_name(e.name, volume_.code_page());
        for (std::uint32_t c : on_path)
            if (c == e.first_cluster) {
                failed(Error{"The folder lies inside itself.", name, MessageIcon::Error, {}});
                return true;
            }
        auto level = std::make_unique<Level>();
        if (auto loaded = level->directory.load_subdirectory(volume_, e.first_cluster); !loaded) {
            summary.ended_early = true;
            summary.ended_because = loaded.error().text;
            return false;
        }
        listener_.folder_shown(shown_name(e.name, volume_.code_page()));
        listener_.folder_listing_cleared();
        level->pc_folder = child(parent, name);
        if (auto made = make_folder(level->pc_folder); !made) {
            failed(t::folder_create_error(name, made.error().detail));
            return true;
        }
        level->positions = level->directory.listed_positions();
        ++summary.folders;
        on_path.push_back(e.first_cluster);
        path.push_back(e.name);
        levels.push_back(std::move(level));
        return true;
    };

    if (!enter(top, top_folder)) return false;
    while (!levels.empty()) {
        Level& level = *levels.back();
        if (level.next == level.positions.size()) {
            levels.pop_back();
            on_path.pop_back();
            path.pop_back();
            if (path.size() > start_depth || !levels.empty())
                listener_.folder_shown(path.empty() ? t::ROOT : shown_name(path.back(), volume_.code_page()));
            continue;
        }
        const DirEntry e = level.directory.entry(level.positions[level.next++]);
        if (passed_over(e)) continue;
        if (stop()) return false;
        listener_.folder_line(entry_line(e, volume_.code_page()));
        listener_.entry_started(pc_name(e.name, volume_.code_page()));
        if (e.is_directory()) {
            if (!enter(e, level.pc_folder)) return false;
        } else {
            file(e, level.pc_folder);
        }
    }
    return true;
}

}  // namespace

Result<void> copy_file_data(FatVolume& volume, const DirEntry& entry, FileDataSink& sink,
                            std::vector<std::uint8_t>& buffer) {
    const VolumeGeometry& g = volume.geometry();
    const std::string name = pc_name(entry.name, volume.code_page());
    // Clusters that follow each other on the disk go in one transfer, as
    // many as the file has up to RUN_BYTES.
    const std::uint64_t file_clusters = (entry.size + g.cluster_bytes() - 1) / g.cluster_bytes();
    const auto per_run = static_cast<std::uint32_t>(
        std::clamp<std::uint64_t>(file_clusters, 1, std::max<std::uint32_t>(1, RUN_BYTES / g.cluster_bytes())));
    std::vector<bool> seen(static_cast<std::size_t>(g.last_cluster()) + 1, false);
    std::uint64_t remaining = entry.size;
    std::uint32_t c = entry.first_cluster;
    while (remaining > 0) {
        if (!g.is_cluster(c) || seen[c]) return t::broken_chain(name);
        seen[c] = true;
        std::uint32_t n = 1;
        std::uint64_t covered = std::min<std::uint64_t>(remaining, g.cluster_bytes());
        while (covered < remaining && n < per_run) {
            const auto next = volume.next_cluster(c + n - 1);
            if (!next || *next != c + n || !g.is_cluster(*next) || seen[*next]) break;
            seen[*next] = true;
            ++n;
            covered += std::min<std::uint64_t>(remaining - covered, g.cluster_bytes());
        }
        const auto bytes = static_cast<std::size_t>(covered);
        if (!sink.take_in_system(volume.data_device(), volume.cluster_offset(c), bytes)) {
            const std::size_t run_bytes = std::size_t{n} * g.cluster_bytes();
            if (buffer.size() < run_bytes) buffer.resize(run_bytes);
            if (auto read = volume.read_clusters(c, n, buffer); !read) return read.error();
            if (!sink.take(Bytes(buffer).first(bytes))) return t::file_open_error(name, "the file could not be written");
        }
        remaining -= covered;
        if (remaining == 0) break;
        if (sink.stop_requested()) return t::file_open_error(name, "stopped");
        const auto next = volume.next_cluster(c + n - 1);
        if (!next) return t::broken_chain(name);
        c = *next;
    }
    return {};
}

ExtractSummary extract_entries(FatVolume& volume, const Directory& current, const std::vector<ShortName>& path_above,
                               std::span<const std::size_t> positions, const std::filesystem::path& destination,
                               const ExtractOptions& options, ExtractListener& listener) {
    Extraction run(volume, options, listener);
    std::vector<ShortName> path = path_above;
    for (std::size_t q : positions) {
        if (q + DIR_ENTRY > current.held_bytes()) continue;
        const DirEntry e = current.entry(q);
        if (passed_over(e)) continue;
        if (run.stop()) break;
        listener.entry_started(pc_name(e.name, volume.code_page()));
        if (e.is_directory()) {
            if (!run.folder(e, destination, path)) break;
        } else {
            run.file(e, destination);
        }
    }
    return run.summary;
}

}  // namespace retrodisk
