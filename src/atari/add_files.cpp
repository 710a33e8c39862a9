#include "atari/add_files.h"

#include <algorithm>
#include <array>

#include "atari/atari_texts.h"
#include "atari/cluster_run.h"
#include "atari/pc_to_dos.h"
#include "atari/remove_entry.h"
#include "atari/short_names.h"
#include "atari/write_texts.h"
#include "platform/file_device.h"

namespace retrodisk {
namespace {

// Clusters taken for one file or folder, in chain order, not yet in use
// until the FATs are written. The clusters of the folder being written
// into are never taken, even where a broken FAT marks them free: the new
// data would overwrite the folder, and the entry then the data.
class Allocation {
public:
    Allocation(FatVolume& volume, const Directory& into) : volume_(volume) {
        const VolumeGeometry& g = volume.geometry();
        for (std::uint32_t s : into.dir_cluster_sectors())
            if (s >= g.data_start && g.sectors_per_cluster != 0)
                folder_.push_back((s - g.data_start) / g.sectors_per_cluster + FIRST_CLUSTER);
    }
    // The next cluster: the first free one, then the next free after the last.
    std::optional<std::uint32_t> take() {
        auto c = clusters_.empty() ? volume_.first_free_cluster() : volume_.next_free_cluster(clusters_.back());
        while (c && std::find(folder_.begin(), folder_.end(), *c) != folder_.end()) c = volume_.next_free_cluster(*c);
        if (!c) return std::nullopt;
        if (!clusters_.empty()) volume_.set_fat_entry(clusters_.back(), static_cast<std::uint16_t>(*c));
        volume_.end_chain(*c);  // marks it taken while the chain grows
        clusters_.push_back(*c);
        return c;
    }
    // Gives every cluster back to the free ones.
    void give_back() {
        for (std::uint32_t c : clusters_) volume_.set_fat_entry(c, FAT_FREE);
        clusters_.clear();
    }
    const std::vector<std::uint32_t>& clusters() const { return clusters_; }
    std::uint16_t first() const { return clusters_.empty() ? 0 : static_cast<std::uint16_t>(clusters_.front()); }

private:
    FatVolume& volume_;
    std::vector<std::uint32_t> folder_;
    std::vector<std::uint32_t> clusters_;
};

// The name of a chosen file without its folder (either separator).
std::string file_name_of(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes a new entry at q and its part of the directory. On failure the
// buffer gets its old bytes back (written again as far as the Device lets).
Result<void> put_entry(FatVolume& volume, Directory& directory, std::size_t q, const DirEntry& e, bool whole_root) {
    std::array<std::uint8_t, DIR_ENTRY> old{};
    std::copy_n(directory.entry_bytes(q).begin(), DIR_ENTRY, old.begin());
    std::fill_n(directory.entry_bytes(q).begin(), DIR_ENTRY, std::uint8_t{0});
    write_entry(directory.entry_bytes(q), e);
    auto written = whole_root && directory.is_root() ? directory.write_root(volume) : directory.write_back(volume, q);
    if (!written) {
        std::copy(old.begin(), old.end(), directory.entry_bytes(q).begin());
        (void)(whole_root && directory.is_root() ? directory.write_root(volume) : directory.write_back(volume, q));
    }
    return written;
}

// The place of a new entry: the directory's free entry; a full subfolder
// first grows by a cluster (zeros on the disk, then linked in both FAT
// copies). The root has a fixed size; a subfolder holds at most 65,536
// entries. `full` is the message of a full directory, given the detail.
Result<std::size_t> entry_place(FatVolume& volume, Directory& directory, Error (*full)(std::string)) {
    if (const auto q = directory.free_entry()) return *q;
    if (directory.is_root())
        return full(atari_texts::ROOT + std::string(" holds at most ") +
                    std::to_string(directory.held_bytes() / DIR_ENTRY) + " entries");
    const std::string folder = "the folder at cluster " + std::to_string(directory.current_dir_cluster());
    const auto last = directory.last_cluster(volume);
    const std::size_t cluster = volume.geometry().cluster_bytes();
    // Without "." and ".." (one of them ends the listing), nothing written
    // behind them could be seen: growing would not help.
    if (directory.buffer()[0] == ENTRY_END || directory.buffer()[DIR_ENTRY] == ENTRY_END)
        return full(folder + " has no \".\" and \"..\" entries");
    if (!last || directory.held_bytes() + cluster > MAX_DIR_ENTRIES * DIR_ENTRY)
        return full(folder + " holds at most " + std::to_string(MAX_DIR_ENTRIES) + " entries");
    Allocation taken(volume, directory);
    const auto c = taken.take();
    if (!c) return full(folder + " cannot grow: no cluster is free");
    const std::vector<std::uint8_t> zeros(cluster, 0);
    if (auto put = volume.write_cluster(*c, zeros); !put) {
        taken.give_back();
        return atari_texts::device_write_failed(put.error().describe());
    }
    volume.set_fat_entry(*last, static_cast<std::uint16_t>(*c));
    if (auto fats = volume.write_fats(); !fats) {
        volume.end_chain(*last);
        taken.give_back();
        (void)volume.write_fats();
        return atari_texts::device_write_failed(fats.error().describe());
    }
    volume.take_free_clusters(1);
    directory.append_cluster(volume, *c);
    if (const auto q = directory.free_entry()) return *q;
    return full(folder);
}

enum class Step { Added, NextFile, EndRun, Stopped };

struct FileRun {
    FatVolume& volume;
    Directory& directory;
    const std::string& selection;
    const AddFilesOptions& options;
    AddObserver& observer;
    AddFilesOutcome& outcome;
    // One buffer for every file's runs, where they cannot go inside the system.
    std::vector<std::uint8_t> buffer{};
    bool in_system = true;

    Step refuse(const Error& error, Step then) {
        outcome.messages.push_back(error);
        observer.message(error);
        if (then == Step::EndRun) outcome.ended_early = true;
        return then;
    }

    // The file (not a folder) of the folder with that short name, and where.
    std::optional<std::size_t> replaced_at{};
    std::optional<DirEntry> file_named(const ShortName& name) {
        replaced_at.reset();
        for (std::size_t q : directory.listed_positions()) {
            const DirEntry e = directory.entry(q);
            if (e.name != name || e.is_directory() || e.is_volume_label()) continue;
            replaced_at = q;
            return e;
        }
        return std::nullopt;
    }

    Step add(const std::string& path) {
        const std::string name = file_name_of(path);
        observer.handling(name);
        auto short_name = short_name_of_pc_name(name, volume.code_page());
        if (!short_name) return refuse(short_name.error(), Step::NextFile);
        observer.handling(dotted_name(*short_name, volume.code_page()));

        auto opened = options.open_file ? options.open_file(path) : open_pc_file(path);
        if (!opened) return refuse(atari_texts::add_file_open_error(selection, opened.error().detail), Step::EndRun);
        const std::uint64_t size = opened->size;
        if (size > LARGEST_ADDED_FILE) return refuse(atari_texts::file_too_big(selection, name), Step::NextFile);
        const std::uint64_t cluster = volume.geometry().cluster_bytes();
        const auto needed = static_cast<std::uint32_t>((size + cluster - 1) / cluster);
        if (volume.free_clusters() < needed) return refuse(atari_texts::no_place_for_file(selection), Step::NextFile);
        const std::optional<DirEntry> replaced = options.replace_existing ? file_named(*short_name) : std::nullopt;
        if (!replaced && directory.name_in_use(*short_name)) return refuse(atari_texts::name_exists_file(), Step::NextFile);
        const auto q = replaced ? Result<std::size_t>(*replaced_at) : entry_place(volume, directory, atari_texts::dir_full_file);
        if (!q) return refuse(q.error(), Step::EndRun);

        // The data first, then both FAT copies, so that the entry never
        // points at clusters the disk holds free, then the entry.
        Allocation taken(volume, directory);
        if (const Step step = write_data(path, *opened->device, size, taken); step != Step::Added) return step;
        if (auto fats = volume.write_fats(); !fats) {
            taken.give_back();
            (void)volume.write_fats();
            outcome.fats_failed = atari_texts::device_write_failed(fats.error().describe());
            return refuse(*outcome.fats_failed, Step::EndRun);
        }
        const DosStamp stamp = dos_stamp_of_unix_seconds(options.use_file_time && opened->modified ? *opened->modified
                                                                                                  : options.now());
        DirEntry e;
        e.name = *short_name;
        e.time = stamp.time;
        e.date = stamp.date;
        e.first_cluster = taken.first();
        e.size = static_cast<std::uint32_t>(size);
        if (replaced) e.attributes = replaced->attributes;
        if (auto put = put_entry(volume, directory, *q, e, false); !put) {
            // The entry cannot be written: the clusters go back.
            taken.give_back();
            (void)volume.write_fats();
            return refuse(atari_texts::device_write_failed(put.error().describe()), Step::EndRun);
        }
        // The old file's clusters go back once the entry no longer names them.
        if (replaced) {
            volume.give_free_clusters(free_chain(volume, replaced->first_cluster));
            if (auto fats = volume.write_fats(); !fats) {
                outcome.fats_failed = atari_texts::device_write_failed(fats.error().describe());
                return refuse(*outcome.fats_failed, Step::EndRun);
            }
        }
        volume.take_free_clusters(static_cast<std::uint32_t>(taken.clusters().size()));
        ++outcome.added;
        if (!short_name_keeps(name, *short_name, volume.code_page()))
            outcome.shortened.push_back({name, dotted_name(*short_name, volume.code_page())});
        return Step::Added;
    }

    // The `size` bytes of PC file `in` into clusters taken as it goes, in
    // runs of clusters that follow each other on the disk, one transfer
    // each. A stop between runs, or a failure, gives every cluster back.
    Step write_data(const std::string& path, BlockDevice& in, std::uint64_t size, Allocation& taken) {
        const std::uint64_t cluster = volume.geometry().cluster_bytes();
        const std::uint32_t per_run = clusters_per_run(cluster);
        std::optional<std::uint32_t> next_run;  // taken, but not next to the run before
        for (std::uint64_t at = 0; at < size;) {
            if (at > 0 && observer.stop_requested()) {
                taken.give_back();
                outcome.stopped = true;
                return Step::Stopped;
            }
            const auto first = next_run ? next_run : taken.take();
            if (!first) {
                taken.give_back();
                return refuse(atari_texts::no_place_for_file(selection), Step::NextFile);
            }
            const ClusterRun run =
                grow_run(*first, size - at, cluster, per_run, [&](std::uint32_t) { return taken.take(); });
            next_run = run.stray;
            if (const auto failed = write_run(path, in, at, run)) {
                taken.give_back();
                return *failed;
            }
            at += run.bytes;
            observer.bytes_added(run.bytes);
        }
        return Step::Added;
    }

    // One run, from byte `at` of the PC file: inside the system where the
    // PC file and the disk allow it; else, or when that fails, through the
    // buffer, which tells a PC file that cannot be read from a disk that
    // cannot be written. Nothing when it was written.
    std::optional<Step> write_run(const std::string& path, BlockDevice& in, std::uint64_t at, const ClusterRun& run) {
        if (in_system) {
            const auto copied = volume.copy_into_clusters(in, at, run.first, run.count, run.bytes);
            in_system = copied.has_value();
            if (copied && *copied) return std::nullopt;
        }
        const auto bytes = static_cast<std::size_t>(run.count * volume.geometry().cluster_bytes());
        if (buffer.size() < bytes) buffer.resize(bytes);
        const MutableBytes run_bytes = MutableBytes(buffer).first(bytes);
        std::fill(run_bytes.begin() + static_cast<std::ptrdiff_t>(run.bytes), run_bytes.end(), std::uint8_t{0});
        if (!read_exact(in, at, run_bytes.first(static_cast<std::size_t>(run.bytes))))
            return refuse(atari_texts::add_file_open_error(selection, path + ": read failed"), Step::NextFile);
        if (auto put = volume.write_clusters(run.first, run.count, run_bytes); !put)
            return refuse(atari_texts::device_write_failed(put.error().describe()), Step::EndRun);
        return std::nullopt;
    }
};

}  // namespace

std::string selection_caption(const std::vector<std::string>& pc_paths) {
    if (pc_paths.empty()) return ".";
    if (pc_paths.size() == 1) return pc_paths.front();
    const std::size_t slash = pc_paths.front().find_last_of("/\\");
    return slash == std::string::npos ? "." : pc_paths.front().substr(0, slash);
}

AddFilesOutcome add_files(FatVolume& volume, Directory& directory, const std::vector<std::string>& pc_paths,
                          const std::string& selection, const AddFilesOptions& options, AddObserver& observer) {
    AddFilesOutcome outcome;
    FileRun run{volume, directory, selection, options, observer, outcome};
    for (const std::string& path : pc_paths) {
        if (observer.stop_requested()) {
            outcome.stopped = true;
            break;
        }
        const Step step = run.add(path);
        if (step == Step::EndRun || step == Step::Stopped) break;
    }
    if (options.recount_free_space || !outcome.messages.empty() || outcome.stopped) volume.count_free_space();
    return outcome;
}

std::uint32_t new_folder_clusters(const VolumeGeometry& g) {
    const std::uint32_t per_cluster = (g.bytes_per_sector / 512) * g.sectors_per_cluster;
    return std::max<std::uint32_t>(per_cluster ? 32 / per_cluster : 1, 1);
}

Result<std::uint32_t> new_folder(FatVolume& volume, Directory& directory, const std::string& text, std::int64_t now,
                                 AddObserver& observer) {
    if (text.empty()) return atari_texts::enter_something();
    if (text.size() >= 8 && std::all_of(text.begin(), text.begin() + 8, [](char ch) { return ch == ' '; }))
        return atari_texts::all_the_spaces();
    const auto short_name = short_name_of_typed_text(text, volume.code_page());
    if (!short_name) return short_name.error();
    observer.handling(dotted_name(*short_name, volume.code_page()));
    if (volume.free_clusters() == 0) return atari_texts::partition_full();
    if (directory.name_in_use(*short_name)) return atari_texts::name_exists_folder();
    const auto q = entry_place(volume, directory, atari_texts::dir_full_folder);
    if (!q) return q.error();

    const DosStamp stamp = dos_stamp_of_unix_seconds(now);
    Allocation taken(volume, directory);
    const std::uint32_t m = new_folder_clusters(volume.geometry());
    for (std::uint32_t k = 0; k < m; ++k)
        if (!taken.take()) break;
    if (taken.clusters().empty()) {
        volume.count_free_space();
        return atari_texts::partition_full();
    }

    // The folder's clusters first: "." and "..", then zeros.
    const std::vector<std::uint8_t> zeros(volume.geometry().cluster_bytes(), 0);
    for (std::size_t k = 0; k < taken.clusters().size(); ++k) {
        const std::uint32_t c = taken.clusters()[k];
        auto put = k == 0 ? write_new_directory_cluster(volume, c, directory.current_dir_cluster(), stamp.time,
                                                        stamp.date)
                          : volume.write_cluster(c, zeros);
        if (!put) {
            taken.give_back();
            return atari_texts::device_write_failed(put.error().describe());
        }
    }
    // Then both FAT copies, then its entry in the parent (the whole root, or
    // the parent's cluster).
    if (auto fats = volume.write_fats(); !fats) {
        taken.give_back();
        (void)volume.write_fats();
        volume.count_free_space();
        return atari_texts::device_write_failed(fats.error().describe());
    }
    DirEntry e;
    e.name = *short_name;
    e.attributes = ATTR_DIRECTORY;
    e.time = stamp.time;
    e.date = stamp.date;
    e.first_cluster = taken.first();
    const std::uint32_t first = taken.first();
    auto put = put_entry(volume, directory, *q, e, true);
    if (!put) {
        taken.give_back();
        (void)volume.write_fats();
    }
    volume.count_free_space();
    if (!put) return atari_texts::device_write_failed(put.error().describe());
    return first;
}

}  // namespace retrodisk
