#include "mount/fat_mount.h"

#include <algorithm>
#include <set>

#include "atari/dos_time.h"
#include "atari/file_chain.h"

namespace retrodisk::mount {
namespace {

constexpr std::uint8_t ATTR_READ_ONLY = 0x01;
// 1980-01-01 00:00:00 UTC, the earliest DOS time: the time of roots,
// which have no entry of their own.
constexpr std::int64_t DOS_EPOCH = 315532800;

bool same_ignoring_case(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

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

std::string partition_folder_name(int row, const std::string& line) {
    std::string name = std::to_string(row) + " ";
    for (char c : line)
        if (c != ':') name += c == '/' ? '_' : c;
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

FatMountTree::FatMountTree(std::vector<MountedVolume> volumes, bool volume_is_root, MountLog log)
    : volumes_(std::move(volumes)), volume_is_root_(volume_is_root && volumes_.size() == 1), log_(std::move(log)) {}

NodeInfo FatMountTree::root_info() const {
    NodeInfo info;
    info.folder = true;
    info.modified = DOS_EPOCH;
    return info;
}

NodeInfo FatMountTree::info_of(const DirEntry& e) const {
    NodeInfo info;
    info.folder = e.is_directory();
    info.size = info.folder ? 0 : e.size;
    info.modified = unix_seconds(civil_from_dos(e.date, e.time));
    info.writable = (e.attributes & ATTR_READ_ONLY) == 0;
    return info;
}

NodeInfo FatMountTree::info_of(const Place& place) const {
    return place.has_entry ? info_of(place.entry) : root_info();
}

Outcome<const FatMountTree::Folder*> FatMountTree::folder(std::size_t volume, std::uint32_t cluster) {
    const auto key = std::make_pair(volume, cluster);
    if (auto kept = folders_.find(key); kept != folders_.end()) return &kept->second;
    FatVolume& v = *volumes_[volume].volume;
    Directory directory;
    auto loaded = cluster == 0 ? directory.load_root(v) : directory.load_subdirectory(v, cluster);
    if (!loaded) {
        log_(loaded.error().describe());
        return Outcome<const Folder*>::failure(EIO);
    }
    Folder f;
    std::set<std::string> names;
    for (std::size_t q : directory.listed_positions()) {
        const DirEntry e = directory.entry(q);
        if (e.is_volume_label()) continue;  // labels and long-name slots
        std::string name = dotted_name(e.name, v.code_page());
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
            log_("An entry whose name no path can hold is left out: '" + name + "'");
            continue;
        }
        if (!names.insert(name).second) {
            log_("A second entry named '" + name + "' in one folder is left out.");
            continue;
        }
        f.children.push_back({std::move(name), e});
    }
    return &folders_.emplace(key, std::move(f)).first->second;
}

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
        if (place.has_entry) {
            if (!place.entry.is_directory()) return Outcome<Place>::failure(ENOTDIR);
            cluster = place.entry.first_cluster;
            if (std::find(place.folders_above.begin(), place.folders_above.end(), cluster) !=
                place.folders_above.end())
                return Outcome<Place>::failure(ELOOP);
            place.folders_above.push_back(cluster);
        }
        auto f = folder(place.volume, cluster);
        if (!f) return Outcome<Place>::failure(f.error_number());
        const auto& children = (*f)->children;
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
    auto place = find(path);
    if (!place) return Outcome<NodeInfo>::failure(place.error_number());
    return info_of(*place);
}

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
        place->folders_above.push_back(cluster);
    }
    auto f = folder(place->volume, cluster);
    if (!f) return Outcome<std::vector<NamedNode>>::failure(f.error_number());
    return shown_children(**f, place->volume, place->folders_above);
}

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

Outcome<std::uint64_t> FatMountTree::open(const std::string& path, bool for_writing) {
    auto place = find(path);
    if (!place) return Outcome<std::uint64_t>::failure(place.error_number());
    if (!place->has_entry || place->entry.is_directory()) return Outcome<std::uint64_t>::failure(EISDIR);
    if (for_writing) return Outcome<std::uint64_t>::failure(EROFS);
    auto chain = file_chain(*volumes_[place->volume].volume, place->entry);
    if (!chain) {
        log_(path + ": " + chain.error().describe());
        return Outcome<std::uint64_t>::failure(EIO);
    }
    const std::uint64_t handle = next_handle_++;
    open_files_[handle] = OpenFile{place->volume, place->entry, std::move(*chain)};
    return handle;
}

Outcome<std::size_t> FatMountTree::read(std::uint64_t handle, std::uint64_t offset, MutableBytes into) {
    auto it = open_files_.find(handle);
    if (it == open_files_.end()) return Outcome<std::size_t>::failure(EBADF);
    const OpenFile& file = it->second;
    if (offset >= file.entry.size) return std::size_t{0};
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(into.size(), file.entry.size - offset));
    if (auto read = read_file_bytes(*volumes_[file.volume].volume, file.chain, offset, into.first(n)); !read) {
        log_(read.error().describe());
        return Outcome<std::size_t>::failure(EIO);
    }
    return n;
}

int FatMountTree::release(std::uint64_t handle) {
    open_files_.erase(handle);
    return 0;
}

}  // namespace retrodisk::mount
