// What a mount shows, apart from the system that shows it: a tree of
// folders and files addressed by "/"-separated UTF-8 paths from the
// mount's root, with open files read (and written) at any offset.
//
// Each disk kind has its own tree (fat_mount.h, vardel_mount.h); the FUSE
// adapter (mount_fuse.h) hands the kernel's requests to it one at a time:
// the trees are not safe for two callers at once, and the adapter runs its
// loop on one thread.
//
// Failures are error numbers (ENOENT, EIO, EPERM, ...), as the kernel
// wants them; what went wrong in words goes to the mount's log.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "core/bytes.h"

namespace retrodisk::mount {

// A value, or an error number.
template <class T>
class Outcome {
public:
    Outcome(T value) : v_(std::move(value)) {}
    static Outcome failure(int error_number) { return Outcome(Failure{error_number}); }
    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }
    T& operator*() { return std::get<0>(v_); }
    T* operator->() { return &std::get<0>(v_); }
    int error_number() const { return ok() ? 0 : std::get<1>(v_).number; }

private:
    struct Failure {
        int number;
    };
    explicit Outcome(Failure f) : v_(f) {}
    std::variant<T, Failure> v_;
};

struct NodeInfo {
    bool folder = false;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // seconds since 1970, UTC
    bool writable = false;
};

struct NamedNode {
    std::string name;
    NodeInfo info;
};

// What df shows of the volume that holds a path.
struct SpaceInfo {
    std::uint32_t block_bytes = 512;
    std::uint64_t blocks = 0;
    std::uint64_t free_blocks = 0;
    std::uint32_t longest_name = 12;
};

// The log: one line each (a hostile structure, a failed read), on stderr
// or the system's log.
using MountLog = std::function<void(const std::string& line)>;

class MountTree {
public:
    virtual ~MountTree() = default;

    virtual Outcome<NodeInfo> stat(const std::string& path) = 0;
    virtual Outcome<std::vector<NamedNode>> list(const std::string& path) = 0;
    virtual Outcome<SpaceInfo> space(const std::string& path) = 0;

    // Open files: a handle from open(), given back by release().
    virtual Outcome<std::uint64_t> open(const std::string& path, bool for_writing) = 0;
    virtual Outcome<std::size_t> read(std::uint64_t handle, std::uint64_t offset, MutableBytes into) = 0;
    virtual Outcome<std::size_t> write(std::uint64_t /*handle*/, std::uint64_t /*offset*/, Bytes /*from*/) {
        return Outcome<std::size_t>::failure(EROFS);
    }
    // Dirty data of an open file written out (fsync, and each close).
    virtual int flush(std::uint64_t /*handle*/) { return 0; }
    virtual int release(std::uint64_t handle) = 0;

    // Changes; a read-only tree refuses them all.
    virtual Outcome<std::uint64_t> create(const std::string& /*path*/) { return Outcome<std::uint64_t>::failure(EROFS); }
    virtual int truncate(const std::string& /*path*/, std::uint64_t /*size*/) { return -EROFS; }
    virtual int unlink(const std::string& /*path*/) { return -EROFS; }
    virtual int make_folder(const std::string& /*path*/) { return -EROFS; }
    virtual int remove_folder(const std::string& /*path*/) { return -EROFS; }
    virtual int rename(const std::string& /*from*/, const std::string& /*to*/) { return -EROFS; }
    virtual int set_time(const std::string& /*path*/, std::int64_t /*modified*/) { return -EROFS; }
};

// "/A/B.TXT" into {"A", "B.TXT"}; empty parts (doubled or trailing "/") dropped.
std::vector<std::string> path_parts(const std::string& path);

}  // namespace retrodisk::mount
