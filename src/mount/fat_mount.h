// The tree of a mounted Atari or DOS disk: one folder per listed partition
// (named by its number and its line in the partition list: "1 Primary
// 8192 KB"), or one volume as the root; in each, the volume's folders and
// files under their 8.3 names as extraction writes them ("README.TXT"),
// with their sizes and DOS times (taken as UTC).
//
// Read-only. Folders are read once and kept. A hostile volume is shown as
// far as it holds together: a folder whose cluster is one of the folders
// above it (a loop) is left out of the listing, a file whose chain is
// broken cannot be opened (EIO), and each of them gets a line in the log.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "atari/directory.h"
#include "atari/fat_volume.h"
#include "mount/mount_fs.h"

namespace retrodisk::mount {

struct MountedVolume {
    std::string folder_name;  // its folder in the mount's root; unused for a root volume
    std::unique_ptr<FatVolume> volume;
};

// The folder name of row `row` (from 1) whose list line is `line`: the
// number, then the line without its ":" ("2 Primary 9784 KB").
std::string partition_folder_name(int row, const std::string& line);

class FatMountTree final : public MountTree {
public:
    // `volumes` each with its free space counted. With `volume_is_root`
    // there is one volume and it is the root.
    FatMountTree(std::vector<MountedVolume> volumes, bool volume_is_root, MountLog log);

    Outcome<NodeInfo> stat(const std::string& path) override;
    Outcome<std::vector<NamedNode>> list(const std::string& path) override;
    Outcome<SpaceInfo> space(const std::string& path) override;
    Outcome<std::uint64_t> open(const std::string& path, bool for_writing) override;
    Outcome<std::size_t> read(std::uint64_t handle, std::uint64_t offset, MutableBytes into) override;
    int release(std::uint64_t handle) override;

private:
    struct Child {
        std::string name;
        DirEntry entry;
    };
    struct Folder {
        std::vector<Child> children;
    };
    // Where a path leads: the mount's own root (of several volumes), a
    // volume's root, or an entry of a volume.
    struct Place {
        bool mount_root = false;
        std::size_t volume = 0;
        bool has_entry = false;  // else the volume's root
        DirEntry entry;
        std::vector<std::uint32_t> folders_above;  // clusters of the folders on the way, the root as 0
    };
    struct OpenFile {
        std::size_t volume = 0;
        DirEntry entry;
        std::vector<std::uint32_t> chain;
    };

    Outcome<Place> find(const std::string& path);
    // The children of folder `cluster` (0: the root) of a volume.
    Outcome<const Folder*> folder(std::size_t volume, std::uint32_t cluster);
    NodeInfo info_of(const Place& place) const;
    NodeInfo info_of(const DirEntry& e) const;
    NodeInfo root_info() const;
    std::vector<NamedNode> shown_children(const Folder& folder, std::size_t volume,
                                          const std::vector<std::uint32_t>& folders_above);

    std::vector<MountedVolume> volumes_;
    bool volume_is_root_;
    MountLog log_;
    std::map<std::pair<std::size_t, std::uint32_t>, Folder> folders_;
    std::map<std::uint64_t, OpenFile> open_files_;
    std::uint64_t next_handle_ = 1;
};

}  // namespace retrodisk::mount
