/*
 * Shows one or more FAT volumes as a path tree for a mount. find resolves a path through folder
 * listings cached per volume and first cluster, and stat, list, open and read answer from the
 * result. Writes never go to the volume as they come. create and opening for writing keep a
 * NewFile under a handle, held in memory and moved to a spool file past KEPT_IN_MEMORY, and
 * add_new hands it to add_files when it is flushed, closed or renamed, or when the tree is
 * destroyed. After each change to a directory, the cached listing is rebuilt by refreshed, or
 * changed is called when the change failed. Problems are logged and turned into errno values.
 */
#include "mount/fat_mount.h"

#include <algorithm>
#include <set>

#include <ctime>

#include "atari/add_files.h"
#include "atari/dos_time.h"
#include "atari/entry_time.h"
#include "atari/file_chain.h"
#include "atari/gemdos_session.h"
#include "atari/pc_to_dos.h"
#include "atari/remove_entry.h"
#include "atari/rename_entry.h"
#include "atari/short_names.h"
#include "atari/write_texts.h"
#include "disk/device_wrappers.h"
#include "platform/file_device.h"

namespace retrodisk::mount {
namespace {

// Entries with this bit are shown as not writable and refused for writing with EACCES.
constexpr std::uint8_t ATTR_READ_ONLY = 0x01;
// 1980-01-01 00:00:00 UTC, the earliest DOS time: the time of roots,
// which have no entry of their own.
constexpr std::int64_t DOS_EPOCH = 315532800;

// Only ASCII A-Z are folded; every other byte, code page characters included, must match exactly.
bool same_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

// Empty parts are dropped, so "/a//b/" and "a/b" both give {"a","b"}, and "" or "/" give none.
// Trace for "a/b": slash 1 takes "a", then slash is clamped to 3 and takes "b", then at 4 ends the
// loop.
std::vector<std::string> path_parts(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    return parts;
}

// Colons are dropped and slashes become underscores, so the name stays one path part. Example: row
// 2, line "C: GEM/TOS " gives "2 C GEM_TOS".
std::string partition_folder_name(int row, const std::string& line) {
    std::string name = std::to_string(row) + " ";
    for (char c : line)
        if (c != ':') name += c == '/' ? '_' : c;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// The single volume serves as the root only when there is exactly one; with several, the root
// lists one folder per volume.
FatMountTree::FatMountTree(std::vector<MountedVolume> volumes, bool volume_is_root, bool writable, MountLog log)
    : volumes_(std::move(volumes)),
      volume_is_root_(volume_is_root && volumes_.size() == 1),
      writable_(writable),
      log_(std::move(log)) {}

// Dirty files are added through add_new. A held-back file that still has a path is only logged. A
// held-back file whose path was cleared goes to add_new, which does nothing for it.
FatMountTree::~FatMountTree() {
    // What is still open is written out before the mount ends.
    for (auto& [handle, file] : new_files_) {
        if (file.held_back && !file.path.empty())
            log_(file.path + ": its name cannot be held by the volume and it was never renamed: not written.");
        else if (file.dirty)
            add_new(file);
    }
}

// Roots have no entry, so they carry the DOS epoch as their time.
NodeInfo FatMountTree::root_info() const {
    NodeInfo info;
    info.folder = true;
    info.modified = DOS_EPOCH;
    info.writable = writable_;
    return info;
}

// Folders report size 0; the time comes from the entry's DOS date and time, and a read-only entry
// is not writable even on a writable mount.
NodeInfo FatMountTree::info_of(const DirEntry& e) const {
    NodeInfo info;
    info.folder = e.is_directory();
    info.size = info.folder ? 0 : e.size;
    info.modified = unix_seconds(civil_from_dos(e.date, e.time));
    info.writable = writable_ && (e.attributes & ATTR_READ_ONLY) == 0;
    return info;
}

NodeInfo FatMountTree::info_of(const Place& place) const {
    return place.has_entry ? info_of(place.entry) : root_info();
}

// Rebuilt from the directory's listed positions. Labels, empty names, "." and "..", and names
// holding a slash are skipped. log_problems is true only on the first load, so each problem is
// logged once rather than after every refresh.
void FatMountTree::build_children(Folder& f, std::size_t volume, bool log_problems) {
    const FatVolume& v = *volumes_[volume].volume;
    f.children.clear();
    std::set<std::string> names;
    for (std::size_t q : f.directory.listed_positions()) {
        const DirEntry e = f.directory.entry(q);
        if (e.is_volume_label()) continue;  // labels and long-name slots
        std::string name = dotted_name(e.name, v.code_page());
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
            if (log_problems) log_("An entry whose name no path can hold is left out: '" + name + "'");
            continue;
        }
        // The set compares exactly: a second name differing only by case is still kept, and of two
        // equal names the first is kept.
        if (!names.insert(name).second) {
            if (log_problems) log_("A second entry named '" + name + "' in one folder is left out.");
            continue;
        }
        f.children.push_back({std::move(name), e});
    }
}

// Listings are cached by volume and first cluster, with cluster 0 meaning the root. A failed load
// is logged, gives EIO and is not cached, so the next call tries again.
Outcome<const FatMountTree::Folder*> FatMountTree::folder(std::size_t volume, std::uint32_t cluster) {
    const auto key = std::make_pair(volume, cluster);
    if (auto kept = folders_.find(key); kept != folders_.end()) return &kept->second;
    FatVolume& v = *volumes_[volume].volume;
    Folder f;
    auto loaded = cluster == 0 ? f.directory.load_root(v) : f.directory.load_subdirectory(v, cluster);
    if (!loaded) {
        log_(loaded.error().describe());
        return Outcome<const Folder*>::failure(EIO);
    }
    build_children(f, volume, true);
    return &folders_.emplace(key, std::move(f)).first->second;
}

// Rebuilds the children from the Directory already in the cache after a change made through it; a
// folder never loaded is left alone.
void FatMountTree::refreshed(std::size_t volume, std::uint32_t cluster) {
    if (auto kept = folders_.find({volume, cluster}); kept != folders_.end()) build_children(kept->second, volume, false);
}

// Without a single-volume root, the first part picks the volume by its folder name, and an empty
// path stands for the mount root. folders_above starts with 0 for the volume's root and gathers
// the cluster of each folder passed, so loops end with ELOOP.
Outcome<FatMountTree::Place> FatMountTree::find(const std::string& path) {
    const std::vector<std::string> parts = path_parts(path);
    Place place;
    std::size_t next = 0;
    if (!volume_is_root_) {
        if (parts.empty()) {
            place.mount_root = true;
            return place;
        }
        auto v = std::find_if(volumes_.begin(), volumes_.end(),
                              [&](const MountedVolume& m) { return m.folder_name == parts[0]; });
        if (v == volumes_.end()) return Outcome<Place>::failure(ENOENT);
        place.volume = static_cast<std::size_t>(v - volumes_.begin());
        next = 1;
    }
    place.folders_above.push_back(0);
    std::uint32_t cluster = 0;
    for (; next < parts.size(); ++next) {
        // The entry found by the previous step must be a folder to descend further; the last part
        // may be a file.
        if (place.has_entry) {
            if (!place.entry.is_directory()) return Outcome<Place>::failure(ENOTDIR);
            cluster = place.entry.first_cluster;
            // Example: a directory entry whose first cluster is 0 points back at the root, which
            // is already listed as 0, so it gives ELOOP.
            if (std::find(place.folders_above.begin(), place.folders_above.end(), cluster) !=
                place.folders_above.end())
                return Outcome<Place>::failure(ELOOP);
            place.folders_above.push_back(cluster);
        }
        auto f = folder(place.volume, cluster);
        if (!f) return Outcome<Place>::failure(f.error_number());
        const auto& children = (*f)->children;
        // An exact name is preferred; only when none matches is a case-insensitive match taken.
        auto exact = std::find_if(children.begin(), children.end(), [&](const Child& c) { return c.name == parts[next]; });
        if (exact == children.end())
            exact = std::find_if(children.begin(), children.end(),
                                 [&](const Child& c) { return same_ignoring_case(c.name, parts[next]); });
        if (exact == children.end()) return Outcome<Place>::failure(ENOENT);
        place.has_entry = true;
        place.entry = exact->entry;
    }
    return place;
}

Outcome<NodeInfo> FatMountTree::stat(const std::string& path) {
    // New files not yet on the volume, or changed since they were added, answer with their held
    // size and time. Paths are compared by their parts, so extra slashes do not matter but case
    // does.
    for (const auto& [handle, file] : new_files_)
        if ((!file.added || file.dirty) && path_parts(file.path) == path_parts(path)) return info_of(file);
    auto place = find(path);
    if (!place) return Outcome<NodeInfo>::failure(place.error_number());
    return info_of(*place);
}

// Directories whose first cluster lies outside the volume, or already appears among the folders
// above, are left out and logged on each listing.
std::vector<NamedNode> FatMountTree::shown_children(const Folder& f, std::size_t volume,
                                                    const std::vector<std::uint32_t>& folders_above) {
    std::vector<NamedNode> shown;
    const VolumeGeometry& g = volumes_[volume].volume->geometry();
    for (const Child& c : f.children) {
        if (c.entry.is_directory()) {
            const std::uint32_t cluster = c.entry.first_cluster;
            if (!g.is_cluster(cluster) ||
                std::find(folders_above.begin(), folders_above.end(), cluster) != folders_above.end()) {
                log_("The folder '" + c.name + "' is one of the folders above it (a loop), or lies outside the volume: left out.");
                continue;
            }
        }
        shown.push_back({c.name, info_of(c.entry)});
    }
    return shown;
}

// The time goes through a DOS stamp, so the listing shows the even-second time the entry will
// hold; the size is the size held so far.
NodeInfo FatMountTree::info_of(const NewFile& file) {
    NodeInfo info;
    info.size = file.size;
    // As the entry will hold it: DOS times count even seconds.
    const DosStamp stamp = dos_stamp_of_unix_seconds(file.modified);
    info.modified = unix_seconds(civil_from_dos(stamp.date, stamp.time));
    info.writable = true;
    return info;
}

Outcome<std::vector<NamedNode>> FatMountTree::list(const std::string& path) {
    auto place = find(path);
    if (!place) return Outcome<std::vector<NamedNode>>::failure(place.error_number());
    if (place->mount_root) {
        std::vector<NamedNode> shown;
        for (const MountedVolume& m : volumes_) shown.push_back({m.folder_name, root_info()});
        return shown;
    }
    std::uint32_t cluster = 0;
    if (place->has_entry) {
        if (!place->entry.is_directory()) return Outcome<std::vector<NamedNode>>::failure(ENOTDIR);
        cluster = place->entry.first_cluster;
        // The listed folder's own cluster is added, so a child pointing back at it is left out as
        // a loop.
        place->folders_above.push_back(cluster);
    }
    auto f = folder(place->volume, cluster);
    if (!f) return Outcome<std::vector<NamedNode>>::failure(f.error_number());
    std::vector<NamedNode> shown = shown_children(**f, place->volume, place->folders_above);
    // New files not on the volume yet (being written, or kept under a
    // temporary name until they are renamed) are there all the same.
    for (const auto& [handle, file] : new_files_) {
        // Files already added are listed from the volume. Files with no path (removed while open)
        // and files in other folders are skipped, and a name the volume already shows, ignoring
        // case, wins.
        if (file.added || file.path.empty() || file.volume != place->volume || file.folder != cluster) continue;
        const std::string name = path_parts(file.path).back();
        if (std::none_of(shown.begin(), shown.end(), [&](const NamedNode& n) { return same_ignoring_case(n.name, name); }))
            shown.push_back({name, info_of(file)});
    }
    return shown;
}

// Counted in 512-byte blocks. Example: 8 KiB clusters give 16 blocks each, so 1000 clusters give
// 16000 blocks. A path that fails to resolve, or the mount root, totals every volume.
Outcome<SpaceInfo> FatMountTree::space(const std::string& path) {
    auto place = find(path);
    SpaceInfo info;
    info.block_bytes = 512;
    auto add = [&info](const FatVolume& v) {
        const std::uint64_t per_cluster = v.geometry().cluster_bytes() / 512;
        info.blocks += std::uint64_t{v.geometry().cluster_count} * per_cluster;
        info.free_blocks += std::uint64_t{v.free_clusters()} * per_cluster;
    };
    if (!place || place->mount_root) {
        for (const MountedVolume& m : volumes_) add(*m.volume);
    } else {
        add(*volumes_[place->volume].volume);
    }
    return info;
}

// Checks run in order: the lookup's error, then EISDIR for roots and folders, then EROFS, then
// EACCES. A reader gets its cluster chain resolved once, at open.
Outcome<std::uint64_t> FatMountTree::open(const std::string& path, bool for_writing) {
    auto place = find(path);
    if (!place) return Outcome<std::uint64_t>::failure(place.error_number());
    if (!place->has_entry || place->entry.is_directory()) return Outcome<std::uint64_t>::failure(EISDIR);
    if (for_writing && !writable_) return Outcome<std::uint64_t>::failure(EROFS);
    if (for_writing && (place->entry.attributes & ATTR_READ_ONLY) != 0) return Outcome<std::uint64_t>::failure(EACCES);
    if (for_writing) return open_for_writing(path, *place);
    auto chain = file_chain(*volumes_[place->volume].volume, place->entry);
    if (!chain) {
        log_(path + ": " + chain.error().describe());
        return Outcome<std::uint64_t>::failure(EIO);
    }
    // Readers and new files draw handles from one counter, so each handle names an entry in only
    // one of the two maps.
    const std::uint64_t handle = next_handle_++;
    open_files_[handle] = OpenFile{place->volume, place->entry, std::move(*chain)};
    return handle;
}

Outcome<std::size_t> FatMountTree::read(std::uint64_t handle, std::uint64_t offset, MutableBytes into) {
    // A new file is read from its held device, clipped to the size it holds.
    if (auto spool = new_files_.find(handle); spool != new_files_.end()) {
        NewFile& file = spool->second;
        if (offset >= file.size) return std::size_t{0};
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), file.size - offset));
        if (auto read = read_exact(*file.device, offset, into.first(n)); !read) {
            log_(file.path + ": " + read.error().describe());
            return Outcome<std::size_t>::failure(EIO);
        }
        return n;
    }
    auto it = open_files_.find(handle);
    if (it == open_files_.end()) return Outcome<std::size_t>::failure(EBADF);
    const OpenFile& file = it->second;
    // Reads at or past the end give 0. Example: size 1000, offset 900, 512-byte buffer gives 100
    // bytes.
    if (offset >= file.entry.size) return std::size_t{0};
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), file.entry.size - offset));
    if (auto read = read_file_bytes(*volumes_[file.volume].volume, file.chain, offset, into.first(n)); !read) {
        log_(read.error().describe());
        return Outcome<std::size_t>::failure(EIO);
    }
    return n;
}

// release returns 0 whatever add_new gives. Readers are just forgotten. A held-back file with a
// path waits for a rename; one without a path was removed while open and is dropped.
int FatMountTree::release(std::uint64_t handle) {
    open_files_.erase(handle);
    if (auto it = new_files_.find(handle); it != new_files_.end()) {
        NewFile& file = it->second;
        file.open = false;
        if (file.held_back && !file.path.empty()) return 0;  // kept for a rename
        if (file.held_back) {  // removed while open
            drop_new(handle);
            return 0;
        }
        if (file.dirty) add_new(file);
        drop_new(handle);
    }
    return 0;
}

// The device is closed before its spool file is removed; an error in the removal is ignored.
void FatMountTree::drop_new(std::uint64_t handle) {
    auto it = new_files_.find(handle);
    if (it == new_files_.end()) return;
    std::error_code ignored;
    it->second.device.reset();
    if (!it->second.spool.empty()) std::filesystem::remove(it->second.spool, ignored);
    new_files_.erase(it);
}

// Only files not yet added count, and the first one matching the path is returned.
FatMountTree::NewFile* FatMountTree::held_file(const std::string& path) {
    for (auto& [handle, file] : new_files_)
        if (!file.added && path_parts(file.path) == path_parts(path)) return &file;
    return nullptr;
}

// The last part becomes the name and the rest is resolved as the folder. An empty path gives
// EEXIST, and a path directly under the mount root gives EPERM. folders_above includes the parent
// itself, which rename uses to keep a folder out of its own subtree.
Outcome<FatMountTree::Parent> FatMountTree::parent_of(const std::string& path) {
    std::vector<std::string> parts = path_parts(path);
    if (parts.empty()) return Outcome<Parent>::failure(EEXIST);
    Parent parent;
    parent.name = parts.back();
    parts.pop_back();
    std::string above;
    for (const std::string& part : parts) above += "/" + part;
    auto place = find(above);
    if (!place) return Outcome<Parent>::failure(place.error_number());
    if (place->mount_root) return Outcome<Parent>::failure(EPERM);  // the partitions' folders are fixed
    if (place->has_entry && !place->entry.is_directory()) return Outcome<Parent>::failure(ENOTDIR);
    parent.volume = place->volume;
    parent.folder = place->has_entry ? place->entry.first_cluster : 0;
    parent.folders_above = place->folders_above;
    if (place->has_entry) parent.folders_above.push_back(parent.folder);
    return parent;
}

// Makes sure the folder is cached and hands out its Directory for changes; callers then call
// refreshed on success or changed on failure.
Outcome<Directory*> FatMountTree::loaded(std::size_t volume, std::uint32_t cluster) {
    auto f = folder(volume, cluster);
    if (!f) return Outcome<Directory*>::failure(f.error_number());
    return &folders_.at({volume, cluster}).directory;
}

// The error is logged, then matched by its text against the messages for a full partition, no
// place for a file, a full directory, an existing name and a folder that is not empty. An invalid
// filename is matched by caption or text, and anything else gives EIO.
int FatMountTree::error_number_of(const std::string& path, const Error& error) {
    log_(path + ": " + error.describe());
    const Error full = atari_texts::partition_full(), no_place = atari_texts::no_place_for_file(""),
                dir_full = atari_texts::dir_full_file(), exists = atari_texts::name_exists_file(),
                not_empty = atari_texts::folder_not_empty("");
    if (error.text == full.text || error.text == no_place.text || error.text == dir_full.text) return ENOSPC;
    if (error.text == exists.text) return EEXIST;
    if (error.text == not_empty.text) return ENOTEMPTY;
    if (error.caption == "Invalid filename!" || error.text == "Invalid filename!") return EINVAL;
    return EIO;
}

// True when the name survives conversion to a volume name and back, ignoring case.
bool FatMountTree::holds(const std::string& name, CodePage page) {
    auto made = short_name_of_pc_name(name, page);
    return made && same_ignoring_case(dotted_name(*made, page), name);
}

// Returns a positive errno or 0. A name the volume would store differently, beyond case, is
// refused rather than silently changed.
int FatMountTree::name_problem(const std::string& path, const std::string& name, CodePage page) {
    auto made = short_name_of_pc_name(name, page);
    if (!made) {
        error_number_of(path, made.error());
        return EINVAL;
    }
    const std::string stored = dotted_name(*made, page);
    if (!same_ignoring_case(stored, name)) {
        log_(path + ": the volume would hold it as '" + stored + "'; names are not changed through the mount.");
        return EINVAL;
    }
    return 0;
}

// A dot-name the volume cannot hold is accepted but held back from the volume until a rename gives
// it a name it can hold. Clashes are checked on the volume and, ignoring case, among new files.
// The file starts empty, with the current time.
Outcome<std::uint64_t> FatMountTree::create(const std::string& path) {
    if (!writable_) return Outcome<std::uint64_t>::failure(EROFS);
    auto parent = parent_of(path);
    if (!parent) return Outcome<std::uint64_t>::failure(parent.error_number());
    FatVolume& v = *volumes_[parent->volume].volume;
    const bool held_back = parent->name[0] == '.' && !holds(parent->name, v.code_page());
    if (!held_back)
        if (int problem = name_problem(path, parent->name, v.code_page())) return Outcome<std::uint64_t>::failure(problem);
    if (find(path)) return Outcome<std::uint64_t>::failure(EEXIST);
    for (const auto& [h, file] : new_files_)
        if (same_ignoring_case(file.path, path)) return Outcome<std::uint64_t>::failure(EEXIST);
    NewFile file;
    file.path = path;
    file.volume = parent->volume;
    file.folder = parent->folder;
    file.held_back = held_back;
    file.modified = static_cast<std::int64_t>(::time(nullptr));
    return held(std::move(file));
}

// Every new file starts in memory; spill later swaps in a spool file.
std::uint64_t FatMountTree::held(NewFile file) {
    const std::uint64_t handle = next_handle_++;
    file.device = std::make_unique<MemoryDevice>();
    new_files_[handle] = std::move(file);
    return handle;
}

// Copies the held bytes to a numbered file in the scratch folder and then swaps the device. On
// failure the spool is removed and the file stays in memory. Returns 0 at once if the file is
// already spilled.
int FatMountTree::spill(NewFile& file) {
    if (!file.spool.empty()) return 0;
    if (scratch_.path().empty()) {
        log_(file.path + ": the mount has no spool folder for a file this large.");
        return EIO;
    }
    const std::filesystem::path spool = scratch_.path() / std::to_string(next_spool_++);
    auto device = open_device(spool.string(), OpenMode::CreateNew);
    if (!device) {
        log_(file.path + ": " + device.error().describe());
        return EIO;
    }
    // The cast holds because a file without a spool still has the MemoryDevice given by held.
    const auto& kept = static_cast<MemoryDevice&>(*file.device).data();
    if (auto written = write_all(**device, 0, Bytes(kept).first(static_cast<std::size_t>(file.size))); !written) {
        log_(file.path + ": " + written.error().describe());
        device->reset();
        std::error_code ignored;
        std::filesystem::remove(spool, ignored);
        return EIO;
    }
    file.device = std::move(*device);
    file.spool = spool;
    return 0;
}

int FatMountTree::put_bytes(NewFile& file, std::uint64_t offset, Bytes from) {
    // The spill happens before a write whose end would pass KEPT_IN_MEMORY, so writes never grow
    // the memory copy past it.
    if (file.spool.empty() && offset + from.size() > KEPT_IN_MEMORY)
        if (int problem = spill(file)) return problem;
    if (auto written = write_all(*file.device, offset, from); !written) {
        log_(file.path + ": " + written.error().describe());
        return EIO;
    }
    file.size = std::max<std::uint64_t>(file.size, offset + from.size());
    file.modified = static_cast<std::int64_t>(::time(nullptr));
    return 0;
}

// Memory is resized as a vector, which fills any growth with zeros; a spool is resized on disk.
// Either way size and time follow.
int FatMountTree::resize(NewFile& file, std::uint64_t size) {
    if (file.spool.empty() && size > KEPT_IN_MEMORY)
        if (int problem = spill(file)) return problem;
    if (file.spool.empty()) {
        static_cast<MemoryDevice&>(*file.device).data().resize(static_cast<std::size_t>(size));
    } else {
        std::error_code error;
        std::filesystem::resize_file(file.spool, size, error);
        if (error) {
            log_(file.path + ": the spool file could not be resized: " + error.message());
            return EIO;
        }
    }
    file.size = size;
    file.modified = static_cast<std::int64_t>(::time(nullptr));
    return 0;
}

// Gives add_files the held bytes together with the NewFile's size and time.
Result<OpenedPcFile> FatMountTree::opened(NewFile& file) {
    OpenedPcFile o;
    o.device = std::make_unique<OffsetDevice>(*file.device, 0, file.size);
    o.size = file.size;
    o.modified = file.modified;
    return o;
}

// Any new file on the same path, created or opened for writing, gives EBUSY. The copy is marked
// added, so closing it replaces the entry, and clean, so closing without a write changes nothing.
Outcome<std::uint64_t> FatMountTree::open_for_writing(const std::string& path, const Place& place) {
    for (const auto& [h, file] : new_files_)
        if (path_parts(file.path) == path_parts(path)) {
            log_(path + ": it is being written by another program; one writer at a time.");
            return Outcome<std::uint64_t>::failure(EBUSY);
        }
    auto parent = parent_of(path);
    if (!parent) return Outcome<std::uint64_t>::failure(parent.error_number());
    FatVolume& v = *volumes_[place.volume].volume;
    auto chain = file_chain(v, place.entry);
    if (!chain) {
        log_(path + ": " + chain.error().describe());
        return Outcome<std::uint64_t>::failure(EIO);
    }
    NewFile file;
    file.path = path;
    file.volume = parent->volume;
    file.folder = parent->folder;
    file.added = true;  // its entry is there: replaced when it is closed after a change
    file.dirty = false;
    const std::uint64_t size = place.entry.size;
    // It starts as a copy of the file, read in runs.
    const std::uint64_t handle = held(std::move(file));
    NewFile& copy = new_files_.at(handle);
    std::vector<std::uint8_t> run(RUN_BYTES);
    // The last run is cut to what is left: a size of 2.5 runs reads two full runs and then a half.
    for (std::uint64_t at = 0; at < size; at += run.size()) {
        const MutableBytes part = MutableBytes(run).first(static_cast<std::size_t>(std::min<std::uint64_t>(run.size(), size - at)));
        auto copied = read_file_bytes(v, *chain, at, part);
        if (!copied) log_(path + ": " + copied.error().describe());
        // A failed read or write drops the half-made copy and its spool.
        if (!copied || put_bytes(copy, at, part) != 0) {
            drop_new(handle);
            return Outcome<std::uint64_t>::failure(EIO);
        }
    }
    // put_bytes stamped the current time during the copy; the entry's own time is restored so an
    // unchanged file keeps it.
    copy.modified = unix_seconds(civil_from_dos(place.entry.date, place.entry.time));
    return handle;
}

Outcome<std::size_t> FatMountTree::write(std::uint64_t handle, std::uint64_t offset, Bytes from) {
    auto it = new_files_.find(handle);
    if (it == new_files_.end()) return Outcome<std::size_t>::failure(EBADF);
    NewFile& file = it->second;
    // Tested by subtraction so offset plus size cannot wrap. Example: offset LARGEST_ADDED_FILE -
    // 10 with 20 bytes gives 20 > 10, so EFBIG.
    if (offset > LARGEST_ADDED_FILE || from.size() > LARGEST_ADDED_FILE - offset)
        return Outcome<std::size_t>::failure(EFBIG);
    if (int problem = put_bytes(file, offset, from)) return Outcome<std::size_t>::failure(problem);
    file.dirty = true;
    return from.size();
}

int FatMountTree::flush(std::uint64_t handle) {
    auto it = new_files_.find(handle);
    if (it == new_files_.end() || !it->second.dirty) return 0;
    // add_new returns a positive errno, which flush negates.
    return -add_new(it->second);
}

int FatMountTree::add_new(NewFile& file) {
    // A held-back file stays dirty, so it is added after a later rename.
    if (file.held_back) return 0;  // goes onto the volume when it gets a name it can hold
    // Cleared before the attempt, so after a failure the file is tried again only after a further
    // change.
    file.dirty = false;
    FatVolume& v = *volumes_[file.volume].volume;
    auto directory = loaded(file.volume, file.folder);
    if (!directory) return directory.error_number();
    class Collect final : public AddObserver {
    public:
        void message(const Error& error) override { errors.push_back(error); }
        std::vector<Error> errors;
    } observer;
    AddFilesOptions options;
    options.use_file_time = true;  // the time of the last write, or the one set
    options.now = [] { return static_cast<std::int64_t>(::time(nullptr)); };
    // Written again after it was added, or a file of the volume written
    // into: the new content replaces the entry's.
    options.replace_existing = file.added;
    // The callback ignores the name it is given and opens the held bytes.
    options.open_file = [&file](const std::string&) { return opened(file); };
    options.recount_free_space = false;  // kept by what each file takes and gives back
    const AddFilesOutcome outcome = add_files(v, **directory, {file.path}, file.path, options, observer);
    if (outcome.added == 1) {
        refreshed(file.volume, file.folder);
        file.added = true;
        return 0;
    }
    // On failure the errno of the last message wins, and a failed FAT write overrides it.
    changed(file.volume, file.folder);
    int number = EIO;
    for (const Error& e : outcome.messages) number = error_number_of(file.path, e);
    if (outcome.fats_failed) number = error_number_of(file.path, *outcome.fats_failed);
    return number;
}

// A file already held is resized where it is. A volume file is opened for writing, which copies
// it; the recursive call then finds the copy among the new files, and the copy is added and
// released. The same size changes nothing.
int FatMountTree::truncate(const std::string& path, std::uint64_t size) {
    if (!writable_) return -EROFS;
    for (auto& [handle, file] : new_files_) {
        if (path_parts(file.path) != path_parts(path)) continue;
        if (size > LARGEST_ADDED_FILE) return -EFBIG;
        if (int problem = resize(file, size)) return -problem;
        file.dirty = true;
        return 0;
    }
    // A file of the volume, not open: written through a spool as if it were.
    auto place = find(path);
    if (!place) return -place.error_number();
    if (!place->has_entry || place->entry.is_directory()) return -EISDIR;
    if (place->entry.size == size) return 0;
    auto handle = open(path, true);
    if (!handle) return -handle.error_number();
    int cut = truncate(path, size);
    NewFile& file = new_files_.at(*handle);
    // dirty is cleared so release does not add the file a second time.
    const int added = cut == 0 && file.dirty ? add_new(file) : 0;
    file.dirty = false;
    release(*handle);
    return cut != 0 ? cut : -added;
}

// A held-back file is never on the volume: if it is open, its path is cleared so release drops it,
// otherwise it is dropped now. Other entries are removed from the parent directory.
int FatMountTree::remove(const std::string& path, bool folder) {
    if (!writable_) return -EROFS;
    if (NewFile* held = held_file(path); held && held->held_back && !folder) {
        for (auto& [handle, file] : new_files_)
            if (&file == held) {
                if (file.open) file.path.clear();  // dropped when closed
                else drop_new(handle);
                return 0;
            }
    }
    auto parent = parent_of(path);
    if (!parent) return -parent.error_number();
    auto place = find(path);
    if (!place) return -place.error_number();
    // A volume's root has no entry to remove.
    if (!place->has_entry) return -EBUSY;  // a volume's root
    if (place->entry.is_directory() != folder) return folder ? -ENOTDIR : -EISDIR;
    FatVolume& v = *volumes_[parent->volume].volume;
    auto directory = loaded(parent->volume, parent->folder);
    if (!directory) return -directory.error_number();
    const auto q = find_entry(**directory, parent->name, v.code_page());
    if (!q) return -ENOENT;
    auto removed = remove_entry(v, **directory, *q);
    if (removed) refreshed(parent->volume, parent->folder);
    else changed(parent->volume, parent->folder);
    // A removed folder's own cached listing is marked changed too, so it is not served again.
    if (folder) changed(parent->volume, place->entry.first_cluster);
    return removed ? 0 : -error_number_of(path, removed.error());
}

// Moves a file not yet added. An existing file at the target is removed first, unless the new name
// is held back. An open or held-back file stays held, to be added at close or after a further
// rename; otherwise it is added and dropped now.
int FatMountTree::rename_new(std::uint64_t handle, const std::string& to) {
    NewFile& file = new_files_.at(handle);
    auto target = parent_of(to);
    if (!target) return -target.error_number();
    FatVolume& v = *volumes_[target->volume].volume;
    const bool held_back = target->name[0] == '.' && !holds(target->name, v.code_page());
    if (!held_back)
        if (int problem = name_problem(to, target->name, v.code_page())) return -problem;
    if (auto there = find(to)) {
        if (!there->has_entry || there->entry.is_directory()) return -EISDIR;
        if (!held_back)
            if (int removed = remove(to, false)) return removed;
    }
    file.path = to;
    file.volume = target->volume;
    file.folder = target->folder;
    file.held_back = held_back;
    file.dirty = true;
    if (file.open || held_back) return 0;  // added when closed, or renamed again
    const int added = add_new(file);
    drop_new(handle);
    return -added;
}

// Files not yet added are renamed while held. Renaming to the same path does nothing, and a move
// across volumes gives EXDEV. The new name must be held exactly by the volume.
int FatMountTree::rename(const std::string& from, const std::string& to) {
    if (!writable_) return -EROFS;
    for (auto& [handle, file] : new_files_)
        if (!file.added && path_parts(file.path) == path_parts(from)) return rename_new(handle, to);
    if (path_parts(from) == path_parts(to)) return 0;
    auto source = parent_of(from);
    if (!source) return -source.error_number();
    auto target = parent_of(to);
    if (!target) return -target.error_number();
    if (source->volume != target->volume) return -EXDEV;
    auto place = find(from);
    if (!place) return -place.error_number();
    if (!place->has_entry) return -EBUSY;  // a volume's root
    FatVolume& v = *volumes_[source->volume].volume;
    if (int problem = name_problem(to, target->name, v.code_page())) return -problem;
    const bool moves_folder = place->entry.is_directory();
    // Example: moving /A into /A/B finds A's cluster in the target's folders_above {0, A, B}, so
    // EINVAL.
    if (moves_folder && std::find(target->folders_above.begin(), target->folders_above.end(),
                                  std::uint32_t{place->entry.first_cluster}) != target->folders_above.end()) {
        log_(to + ": a folder cannot go into itself or a folder below it.");
        return -EINVAL;
    }
    const bool same_folder = source->folder == target->folder;
    // A name already there is replaced, as rename replaces it: a file by a
    // file, an empty folder by a folder (a change of case is no clash).
    if (auto there = find(to); there && !(same_folder && same_ignoring_case(source->name, target->name))) {
        if (there->entry.is_directory() != moves_folder) return moves_folder ? -ENOTDIR : -EISDIR;
        if (int removed = remove(to, moves_folder)) return removed;
    }
    auto from_folder = loaded(source->volume, source->folder);
    if (!from_folder) return -from_folder.error_number();
    const auto q = find_entry(**from_folder, source->name, v.code_page());
    if (!q) return -ENOENT;
    auto name = short_name_of_pc_name(target->name, v.code_page());
    if (!name) return -error_number_of(to, name.error());
    // In the same folder one loaded Directory serves as both source and target.
    auto to_folder = same_folder ? from_folder : loaded(target->volume, target->folder);
    if (!to_folder) return -to_folder.error_number();
    const Result<void> renamed = rename_entry(v, **from_folder, *q, **to_folder, *name);
    for (const std::uint32_t cluster : {source->folder, target->folder}) {
        if (renamed) refreshed(source->volume, cluster);
        else changed(source->volume, cluster);
    }
    // A moved folder's own cached listing is marked changed as well.
    if (moves_folder) changed(source->volume, place->entry.first_cluster);
    if (!renamed) return -error_number_of(to, renamed.error());
    // A file still open that was added under the old name follows it.
    for (auto& [handle, file] : new_files_) {
        if (!file.added || path_parts(file.path) != path_parts(from)) continue;
        file.path = to;
        file.folder = target->folder;
    }
    return 0;
}

int FatMountTree::unlink(const std::string& path) { return remove(path, false); }
int FatMountTree::remove_folder(const std::string& path) { return remove(path, true); }

// The name must be held exactly and must not exist yet; the collecting observer takes no messages.
int FatMountTree::make_folder(const std::string& path) {
    if (!writable_) return -EROFS;
    auto parent = parent_of(path);
    if (!parent) return -parent.error_number();
    FatVolume& v = *volumes_[parent->volume].volume;
    if (int problem = name_problem(path, parent->name, v.code_page())) return -problem;
    if (find(path)) return -EEXIST;
    auto directory = loaded(parent->volume, parent->folder);
    if (!directory) return -directory.error_number();
    // "Folder name:" takes capitals only.
    std::string typed = parent->name;
    for (char& c : typed)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    class Collect final : public AddObserver {} observer;
    auto made = new_folder(v, **directory, typed, static_cast<std::int64_t>(::time(nullptr)), observer);
    if (made) refreshed(parent->volume, parent->folder);
    else changed(parent->volume, parent->folder);
    return made ? 0 : -error_number_of(path, made.error());
}

int FatMountTree::set_time(const std::string& path, std::int64_t modified) {
    if (!writable_) return -EROFS;
    for (auto& [handle, file] : new_files_) {
        // A held file not yet added, or changed since, keeps the time until add_new; dirty makes
        // sure the add happens.
        if ((file.added && !file.dirty) || path_parts(file.path) != path_parts(path)) continue;
        // A file not yet added (or changed since) gets it when it is added,
        // as "Add files" gives a PC file's last-write time.
        file.modified = modified;
        file.dirty = true;
        return 0;
    }
    auto place = find(path);
    if (!place) return -place.error_number();
    // A root has no entry, so setting its time is accepted and does nothing.
    if (!place->has_entry) return 0;  // a root has no entry to hold a time
    auto parent = parent_of(path);
    if (!parent) return -parent.error_number();
    FatVolume& v = *volumes_[parent->volume].volume;
    auto directory = loaded(parent->volume, parent->folder);
    if (!directory) return -directory.error_number();
    const auto q = find_entry(**directory, parent->name, v.code_page());
    if (!q) return -ENOENT;
    auto set = set_entry_time(v, **directory, *q, modified);
    if (set) refreshed(parent->volume, parent->folder);
    else changed(parent->volume, parent->folder);
    return set ? 0 : -error_number_of(path, set.error());
}

}  // namespace retrodisk::mount
