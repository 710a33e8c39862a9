/*
 * Adds chosen PC paths to the current directory. Plain files go to add_files. Each PC folder gets
 * a folder of its short name, made by new_folder or found already there; the folder is loaded, and
 * its listed children are split into files and folders, sorted, and added the same way, one level
 * deeper. TreeRun shares the volume, the options, the observer and one outcome across all levels,
 * and keeps the stack of resolved PC folders now open. A false return unwinds every level, and the
 * free space is counted once at the end.
 */
#include "atari/add_tree.h"

#include <algorithm>
#include <filesystem>

#include "atari/short_names.h"
#include "atari/write_texts.h"
#include "platform/file_names.h"

namespace retrodisk {
namespace {

// The first cluster of the folder named `name` in `directory`, if any.
std::optional<std::uint32_t> folder_named(const Directory& directory, const ShortName& name) {
    // Only entries that are folders match, so a file with the same short name is not taken as the
    // folder.
    for (std::size_t q : directory.listed_positions()) {
        const DirEntry e = directory.entry(q);
        if (e.is_directory() && e.name == name) return e.first_cluster;
    }
    return std::nullopt;
}

struct TreeRun {
    FatVolume& volume;
    const AddFilesOptions& options;
    AddObserver& observer;
    AddTreeOutcome& out;
    // The PC folders being added, from the outermost in, as the system
    // resolves them: a link back to one of them would nest without end.
    std::vector<std::filesystem::path> open_folders{};

    // Records the message and shows it. With `end` set, the run is marked as ended (the mark is
    // never cleared) and false unwinds every level; otherwise true lets the caller go on with the
    // next folder.
    bool refuse(const Error& error, bool end) {
        out.messages.push_back(error);
        observer.message(error);
        out.ended_early = out.ended_early || end;
        return !end;
    }

    // Adds `files`, then `folders`, to `directory`; false when the whole run ends.
    bool add(Directory& directory, const std::vector<std::string>& files, const std::vector<std::string>& folders,
             const std::string& selection) {
        if (!files.empty()) {
            const AddFilesOutcome added = add_files(volume, directory, files, selection, options, observer);
            out.files += added.added;
            out.messages.insert(out.messages.end(), added.messages.begin(), added.messages.end());
            // A FAT failure is checked before a stop, so it is reported even when both are set.
            // Files go in before folders, so any of these ends the run before this level's folders
            // are touched.
            if (added.fats_failed) {
                out.fats_failed = added.fats_failed;
                return false;
            }
            if (added.stopped) {
                out.stopped = true;
                return false;
            }
            if (added.ended_early) {
                out.ended_early = true;
                return false;
            }
        }
        for (const std::string& folder : folders)
            if (!add_folder(directory, folder)) return false;
        return true;
    }

    bool add_folder(Directory& directory, const std::string& folder) {
        // Polled before each folder, as add_files polls between files.
        if (observer.stop_requested()) {
            out.stopped = true;
            return false;
        }
        const std::filesystem::path pc = path_of(folder);
        std::error_code resolve_error;
        // Resolving links and relative parts makes two paths to the same PC folder compare equal.
        // A folder that cannot be resolved is passed over with its tree, and the run goes on.
        const std::filesystem::path resolved = std::filesystem::canonical(pc, resolve_error);
        if (resolve_error)
            return refuse(atari_texts::add_file_open_error(folder, folder + ": " + resolve_error.message()), false);
        if (std::find(open_folders.begin(), open_folders.end(), resolved) != open_folders.end())
            return refuse(atari_texts::add_file_open_error(
                              folder, folder + ": leads back to " + utf8_of(resolved) + ", a folder that holds it"),
                          false);
        open_folders.push_back(resolved);
        const bool going = add_resolved_folder(directory, folder, pc);
        open_folders.pop_back();
        return going;
    }

    bool add_resolved_folder(Directory& directory, const std::string& folder, const std::filesystem::path& pc) {
        // A path ending in a separator has no filename, so the name comes from its parent: "A/B/"
        // gives "B".
        const std::string name = utf8_of((pc.has_filename() ? pc : pc.parent_path()).filename());
        const auto short_name = short_name_of_pc_name(name, volume.code_page());
        // A name that no short name fits skips this folder and its tree.
        if (!short_name) return refuse(short_name.error(), false);
        // "New folder" makes the same short name again from its text.
        const std::string text = dotted_name(*short_name, volume.code_page());
        observer.handling(text);

        // An existing folder of that short name is added to; out.folders counts only folders made
        // here.
        auto cluster = folder_named(directory, *short_name);
        if (!cluster) {
            auto made = new_folder(volume, directory, text, options.now(), observer);
            // A folder that cannot be made is passed over with its tree,
            // unless the disk failed.
            if (!made) return refuse(made.error(), made.error().text == atari_texts::device_write_failed("").text);
            ++out.folders;
            cluster = *made;
        }
        Directory inside;
        // A folder that cannot be loaded ends the whole run.
        if (auto loaded = inside.load_subdirectory(volume, *cluster); !loaded) return refuse(loaded.error(), true);

        // The listing tells folders from files (no look at each child, as
        // far as the system's listing says).
        std::vector<std::string> files, folders;
        std::error_code error;
        std::filesystem::directory_iterator it(pc, error);
        // increment(error) sets the error and stops the loop. A listing that fails part-way adds
        // none of this folder's children, and the folder made or found keeps what it already
        // holds.
        for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
            std::error_code kind_error;
            (it->is_directory(kind_error) ? folders : files).push_back(utf8_of(it->path()));
        }
        if (error) return refuse(atari_texts::add_file_open_error(folder, folder + ": " + error.message()), false);
        // Sorting by the UTF-8 bytes of whole paths gives the same order on each run.
        std::sort(files.begin(), files.end());
        std::sort(folders.begin(), folders.end());
        // The folder's own path is the caption for the messages about its files.
        return add(inside, files, folders, folder);
    }
};

}  // namespace

AddTreeOutcome add_tree(FatVolume& volume, Directory& directory, const std::vector<std::string>& pc_paths,
                        const AddFilesOptions& options, AddObserver& observer) {
    AddTreeOutcome out;
    std::vector<std::string> files, folders;
    for (const std::string& p : pc_paths) {
        std::error_code error;
        (std::filesystem::is_directory(path_of(p), error) ? folders : files).push_back(p);
    }
    TreeRun run{volume, options, observer, out};
    // The returned flag is not needed: the outcome already records why the run ended.
    run.add(directory, files, folders, selection_caption(pc_paths));
    // This runs even after a stop or failure, so the free count reflects whatever was written.
    volume.count_free_space();
    return out;
}

}  // namespace retrodisk
