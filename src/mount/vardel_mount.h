// The tree of a mounted Vardel disk: one folder per Vardel that has a CAT,
// named by its letter (A ... Z, 0 ... 9, in the order of the table), each
// holding its files as "Save sel." writes them one at a time: a snapshot as
// NAME.z80, every other file as NAME.tap, with the bytes "Save sel." writes.
// Vardel files carry no time: they show 1970-01-01.
//
// Writing, unless the mount is read-only, is what the browser's buttons do:
// a .tap, .z80, .sna, .scr or .bin file copied into any Vardel folder is
// imported when it is closed, as "PC > Var." imports it (the Vardel is
// chosen by the name, as there), its refusals the close's error (ENOSPC
// when the Vardel or its CAT is full, EEXIST for a name that is taken,
// EINVAL for a file of the wrong shape) with a log line; unlink erases, as
// "Erase sel." (the last file of a Vardel only: EPERM otherwise). Every
// other change is refused with EPERM.
//
// A Vardel's files are exported when its folder is first listed, and kept
// until a write changes the Vardels. A Vardel whose CAT cannot be read (a wrong geometry, a
// failing sector) cannot be listed (EIO), and a file that does not export
// shows with size 0 and cannot be opened (EIO); each gets a log line.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mount/mount_fs.h"
#include "mount/scratch_folder.h"
#include "vardel/vardel_volume.h"
#include "zx/zx_import.h"

namespace retrodisk::mount {

class VardelMountTree final : public MountTree {
public:
    VardelMountTree(VardelVolume& volume, bool writable, MountLog log);
    ~VardelMountTree() override;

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
    int make_folder(const std::string& /*path*/) override { return refused(); }
    int remove_folder(const std::string& /*path*/) override { return refused(); }
    int rename(const std::string& /*from*/, const std::string& /*to*/) override { return refused(); }
    int set_time(const std::string& /*path*/, std::int64_t /*modified*/) override { return refused(); }

private:
    struct Exported {
        std::string name;
        std::vector<std::uint8_t> bytes;
        bool failed = false;
        std::uint32_t slot = 0;  // its CAT entry
    };
    // A PC file being copied in: imported when it is closed.
    struct NewFile {
        std::string path;
        std::string name;
        std::vector<std::uint8_t> bytes;
        bool imported = false;
    };
    struct Place {
        int vardel = -1;            // -1: the root
        const Exported* file = nullptr;  // null: the Vardel's folder
        const NewFile* new_file = nullptr;
    };
    int refused() const { return writable_ ? -EPERM : -EROFS; }
    // The import of a closed file: 0, or the error number of its refusal.
    int import(NewFile& file);
    Outcome<Place> find(const std::string& path);
    Outcome<const std::vector<Exported>*> files_of(int vardel);
    std::vector<int> shown_vardels() const;

    VardelVolume& volume_;
    bool writable_;
    MountLog log_;
    // An empty folder of our own: the place "Save sel." is told to write
    // into, while its files are caught in memory.
    ScratchFolder scratch_;
    std::map<int, std::vector<Exported>> files_;
    std::map<std::uint64_t, const Exported*> open_files_;
    std::map<std::uint64_t, NewFile> new_files_;
    // The import's name counters live as long as the mount.
    zx::ImportNaming naming_;
    std::uint64_t next_handle_ = 1;
};

}  // namespace retrodisk::mount
