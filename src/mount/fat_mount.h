// The tree of a mounted Atari or DOS disk: one folder per listed partition
// (named by its number and its line in the partition list: "1 Primary
// 8192 KB"), or one volume as the root; in each, the volume's folders and
// files under their 8.3 names as extraction writes them ("README.TXT"),
// with their sizes and DOS times (taken as UTC).
//
// Writing, unless the mount is read-only, goes through the engine's own
// operations: a new file is gathered in memory (a large one in a spool
// file of our own) and added when
// it is closed (or synced) by "Add files" (its short name made as there,
// its data, both FAT copies, then its entry, in that order), with the time
// of the close; unlink and rmdir (empty folders only) remove the entry and
// then free the chain; mkdir is "New folder"; a new time is written into
// the entry. A name that "Add files" would change (cut to 8.3, spaces made
// "_", a character refused) is refused with EINVAL and a log line; only the
// case of a-z may differ, as FAT keeps capitals. A new file with a hidden
// name the volume cannot hold (".name.XXXXXX", as rsync and editors name a
// file while they write it) stays in the mount, also when closed, until it
// is renamed to a name the volume holds (then it is added) or removed; one
// still so when the mount ends is not written, and the log says so. Until
// it is added, a new file is listed in its folder under the name it was
// given. Rename moves the entry within its folder or across folders of one
// volume (rename_entry.h), replacing a file or empty folder of the new
// name; across volumes it is EXDEV. A file of the volume opened for writing
// (or truncated) is copied (gathered as a new file is) and written back on
// close or fsync when it changed: "Add files" replaces it (its data, both
// FATs, the entry rewritten in place, then the old chain freed). One writer
// per file at a time (EBUSY for a second).
//
// Folders are read once and kept: the mount's own changes go into the
// kept copy as they go onto the disk (a folder whose change failed, or that
// the engine changed behind it, such as a moved folder's "..", is read
// again). A hostile volume is shown as
// far as it holds together: a folder whose cluster is one of the folders
// above it (a loop) is left out of the listing, a file whose chain is
// broken cannot be opened (EIO), and each of them gets a line in the log.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "atari/directory.h"
#include "atari/fat_volume.h"
#include "mount/mount_fs.h"
#include "mount/scratch_folder.h"
#include "platform/file_device.h"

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
    FatMountTree(std::vector<MountedVolume> volumes, bool volume_is_root, bool writable, MountLog log);
    ~FatMountTree() override;

    Outcome<NodeInfo> stat(const std::string& path) override;
    Outcome<std::vector<NamedNode>> list(const std::string& path) override;
    Outcome<SpaceInfo> space(const std::string& path) override;
    Outcome<std::uint64_t> open(const std::string& path, bool for_writing) override;
    Outcome<std::size_t> read(std::uint64_t handle, std::uint64_t offset, MutableBytes into) override;
    int release(std::uint64_t handle) override;

    Outcome<std::uint64_t> create(const std::string& path) override;
    Outcome<std::size_t> write(std::uint64_t handle, std::uint64_t offset, Bytes from) override;
    int flush(std::uint64_t handle) override;
    int truncate(const std::string& path, std::uint64_t size) override;
    int unlink(const std::string& path) override;
    int make_folder(const std::string& path) override;
    int remove_folder(const std::string& path) override;
    int rename(const std::string& from, const std::string& to) override;
    int set_time(const std::string& path, std::int64_t modified) override;

private:
    struct Child {
        std::string name;
        DirEntry entry;
    };
    struct Folder {
        Directory directory;  // as on the disk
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
    // A file being written: gathered in `device` (memory, or the spool
    // file `spool` once it grew past KEPT_IN_MEMORY), added when closed.
    struct NewFile {
        std::string path;
        std::size_t volume = 0;
        std::uint32_t folder = 0;  // the cluster of its folder, 0: the root
        std::filesystem::path spool;  // empty while in memory
        std::unique_ptr<BlockDevice> device;
        std::uint64_t size = 0;
        // The time its entry gets: of the last write, or the one set.
        std::int64_t modified = 0;
        bool added = false;
        bool dirty = true;
        bool open = true;
        // A hidden name the volume cannot hold (".name.XXXXXX", as copying
        // tools name a file while they write it): kept here, also
        // after it is closed, until it is renamed to a name the volume
        // holds or removed.
        bool held_back = false;
    };
    // The folder a new name goes into, and the name.
    struct Parent {
        std::size_t volume = 0;
        std::uint32_t folder = 0;
        std::string name;
        std::vector<std::uint32_t> folders_above;  // the folder's own cluster last, the root as 0
    };
    Outcome<Parent> parent_of(const std::string& path);
    // The kept folder, for a change; after it, refreshed() (or changed()
    // where the change failed).
    Outcome<Directory*> loaded(std::size_t volume, std::uint32_t folder);
    void refreshed(std::size_t volume, std::uint32_t folder);
    // 0 when `name` goes onto the volume as it is (a-z may become A-Z).
    int name_problem(const std::string& path, const std::string& name, CodePage page);
    int add_new(NewFile& file);
    // True when `name` goes onto the volume as it is (a-z may become A-Z).
    static bool holds(const std::string& name, CodePage page);
    // The new file at `path` that is not on the volume yet.
    NewFile* held_file(const std::string& path);
    int rename_new(std::uint64_t handle, const std::string& to);
    // `file` held in memory under a new handle.
    std::uint64_t held(NewFile file);
    // Bytes into a new file; one that grows past KEPT_IN_MEMORY moves to a
    // spool file first. 0 or an error number.
    int put_bytes(NewFile& file, std::uint64_t offset, Bytes from);
    int resize(NewFile& file, std::uint64_t size);
    int spill(NewFile& file);
    // The file's bytes as "Add files" reads them.
    static Result<OpenedPcFile> opened(NewFile& file);
    // What stat and the listing show of a file not yet added.
    static NodeInfo info_of(const NewFile& file);
    // A file of the volume opened for writing: a copy of its bytes.
    Outcome<std::uint64_t> open_for_writing(const std::string& path, const Place& place);
    // Ends a new file that is closed: its copy goes.
    void drop_new(std::uint64_t handle);
    int remove(const std::string& path, bool folder);
    // Read again from the disk when next needed.
    void changed(std::size_t volume, std::uint32_t folder) { folders_.erase({volume, folder}); }
    void build_children(Folder& folder, std::size_t volume, bool log_problems);
    // The error number of the engine's message, and the log line.
    int error_number_of(const std::string& path, const Error& error);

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
    bool writable_;
    MountLog log_;
    ScratchFolder scratch_;
    std::map<std::uint64_t, NewFile> new_files_;
    std::map<std::pair<std::size_t, std::uint32_t>, Folder> folders_;
    std::map<std::uint64_t, OpenFile> open_files_;
    std::uint64_t next_handle_ = 1;
    std::uint64_t next_spool_ = 1;
    // New files up to this size stay in memory until they are added.
    static constexpr std::uint64_t KEPT_IN_MEMORY = 4u << 20;
};

}  // namespace retrodisk::mount
