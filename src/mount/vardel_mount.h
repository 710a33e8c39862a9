// The tree of a mounted Vardel disk: one folder per Vardel that has a CAT,
// named by its letter (A ... Z, 0 ... 9, in the order of the table), each
// holding its files as "Save sel." writes them one at a time: a snapshot as
// NAME.z80, every other file as NAME.tap, with the bytes "Save sel." writes.
// Vardel files carry no time: they show 1970-01-01.
//
// Read-only. A Vardel's files are exported when its folder is first
// listed, and kept. A Vardel whose CAT cannot be read (a wrong geometry, a
// failing sector) cannot be listed (EIO), and a file that does not export
// shows with size 0 and cannot be opened (EIO); each gets a log line.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mount/mount_fs.h"
#include "vardel/vardel_volume.h"

namespace retrodisk::mount {

class VardelMountTree final : public MountTree {
public:
    VardelMountTree(VardelVolume& volume, MountLog log);
    ~VardelMountTree() override;

    Outcome<NodeInfo> stat(const std::string& path) override;
    Outcome<std::vector<NamedNode>> list(const std::string& path) override;
    Outcome<SpaceInfo> space(const std::string& path) override;
    Outcome<std::uint64_t> open(const std::string& path, bool for_writing) override;
    Outcome<std::size_t> read(std::uint64_t handle, std::uint64_t offset, MutableBytes into) override;
    int release(std::uint64_t handle) override;

private:
    struct Exported {
        std::string name;
        std::vector<std::uint8_t> bytes;
        bool failed = false;
    };
    struct Place {
        int vardel = -1;            // -1: the root
        const Exported* file = nullptr;  // null: the Vardel's folder
    };
    Outcome<Place> find(const std::string& path);
    Outcome<const std::vector<Exported>*> files_of(int vardel);
    std::vector<int> shown_vardels() const;

    VardelVolume& volume_;
    MountLog log_;
    // An empty folder of our own: the place "Save sel." is told to write
    // into, while its files are caught in memory.
    std::filesystem::path scratch_;
    std::map<int, std::vector<Exported>> files_;
    std::map<std::uint64_t, const Exported*> open_files_;
    std::uint64_t next_handle_ = 1;
};

}  // namespace retrodisk::mount
