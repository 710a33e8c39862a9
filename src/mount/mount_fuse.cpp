#include "mount/mount_fuse.h"

#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>

namespace retrodisk::mount {
namespace {

MountTree& tree() { return *static_cast<MountTree*>(fuse_get_context()->private_data); }

// Everything belongs to the user who mounted (asked once: every listed
// name and look-up needs it).
struct Owner {
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
};
const Owner& owner() {
    static const Owner mounting_user;
    return mounting_user;
}

void fill_stat(const NodeInfo& info, bool read_only, struct stat* st) {
    std::memset(st, 0, sizeof *st);
    const mode_t write_bits = read_only || !info.writable ? 0 : 0200;
    if (info.folder) {
        st->st_mode = S_IFDIR | 0555 | write_bits;
        st->st_nlink = 2;
    } else {
        st->st_mode = S_IFREG | 0444 | write_bits;
        st->st_nlink = 1;
        st->st_size = static_cast<off_t>(info.size);
        st->st_blocks = static_cast<blkcnt_t>((info.size + 511) / 512);
    }
    st->st_uid = owner().uid;
    st->st_gid = owner().gid;
    st->st_mtim.tv_sec = st->st_atim.tv_sec = st->st_ctim.tv_sec = static_cast<time_t>(info.modified);
}

bool& mounted_read_only() {
    static bool read_only = true;  // the one mount this process serves
    return read_only;
}

// Files of a read-only mount are read without open and release, where the
// kernel lets a file system say so (open answered with ENOSYS): two requests
// fewer per file. Reads then come by path; the file last read stays open
// here, as a copy reads each file to its end before the next, and is let go
// when another is read or the mount ends.
struct PathReads {
    bool enabled = false;
    std::string path;
    std::uint64_t handle = 0;
};
PathReads& path_reads() {
    static PathReads reads;  // the one mount this process serves
    return reads;
}

double& kept_seconds() {
    static double seconds = 1.0;
    return seconds;
}

void* on_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    path_reads().enabled = mounted_read_only() && (conn->capable & FUSE_CAP_NO_OPEN_SUPPORT) != 0;
    // Every listing comes with the names' sizes and times (the tree has
    // them at hand): ls -l and cp then need no look-up per name.
    if ((conn->capable & FUSE_CAP_READDIRPLUS) != 0) {
        conn->want |= FUSE_CAP_READDIRPLUS;
        conn->want &= ~static_cast<unsigned>(FUSE_CAP_READDIRPLUS_AUTO);
    }
    // The tree is the only writer of the volume: what the kernel keeps of
    // it stays true, and inode numbers are the kernel's own. Where the
    // tree changes only as asked, the kernel may keep names and sizes as
    // long as it likes, which spares a request per file and look-up.
    cfg->use_ino = 0;
    cfg->kernel_cache = 1;
    cfg->auto_cache = 0;
    cfg->entry_timeout = cfg->attr_timeout = cfg->negative_timeout = kept_seconds();
    return fuse_get_context()->private_data;
}

int on_getattr(const char* path, struct stat* st, struct fuse_file_info* /*fi*/) {
    auto info = tree().stat(path);
    if (!info) return -info.error_number();
    fill_stat(*info, mounted_read_only(), st);
    return 0;
}

// Each name goes with its place in the listing (from 1, after "." and
// ".."), and a listing resumes where the kernel's buffer was full: only so
// does FUSE hand the names' sizes and times to the kernel with them.
int on_readdir(const char* path, void* buffer, fuse_fill_dir_t filler, off_t offset, struct fuse_file_info* /*fi*/,
               enum fuse_readdir_flags /*flags*/) {
    auto listed = tree().list(path);
    if (!listed) return -listed.error_number();
    const std::size_t count = listed->size() + 2;
    for (std::size_t at = offset < 0 ? 0 : static_cast<std::size_t>(offset); at < count; ++at) {
        const auto next = static_cast<off_t>(at + 1);
        if (at < 2) {
            if (filler(buffer, at == 0 ? "." : "..", nullptr, next, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
            continue;
        }
        const NamedNode& node = (*listed)[at - 2];
        struct stat st;
        fill_stat(node.info, mounted_read_only(), &st);
        if (filler(buffer, node.name.c_str(), &st, next, FUSE_FILL_DIR_PLUS) != 0) break;
    }
    return 0;
}

int on_open(const char* path, struct fuse_file_info* fi) {
    const bool writing = (fi->flags & O_ACCMODE) != O_RDONLY || (fi->flags & O_TRUNC) != 0;
    if (path_reads().enabled && !writing) return -ENOSYS;
    auto handle = tree().open(path, writing);
    if (!handle) return -handle.error_number();
    fi->fh = *handle;
    fi->keep_cache = 1;
    return 0;
}

int on_read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* fi) {
    if (offset < 0) return -EINVAL;
    std::uint64_t handle = fi ? fi->fh : 0;
    if (handle == 0 && path_reads().enabled && path) {
        PathReads& reads = path_reads();
        if (reads.handle == 0 || reads.path != path) {
            if (reads.handle != 0) tree().release(reads.handle);
            reads.handle = 0;
            auto opened = tree().open(path, false);
            if (!opened) return -opened.error_number();
            reads.handle = *opened;
            reads.path = path;
        }
        handle = reads.handle;
    }
    auto n = tree().read(handle, static_cast<std::uint64_t>(offset),
                         MutableBytes(reinterpret_cast<std::uint8_t*>(buffer), size));
    if (!n) return -n.error_number();
    return static_cast<int>(*n);
}

int on_release(const char* /*path*/, struct fuse_file_info* fi) { return tree().release(fi->fh); }

int on_statfs(const char* path, struct statvfs* st) {
    auto space = tree().space(path);
    if (!space) return -space.error_number();
    std::memset(st, 0, sizeof *st);
    st->f_bsize = st->f_frsize = space->block_bytes;
    st->f_blocks = space->blocks;
    st->f_bfree = st->f_bavail = space->free_blocks;
    st->f_namemax = space->longest_name;
    return 0;
}

int on_create(const char* path, mode_t /*mode*/, struct fuse_file_info* fi) {
    auto handle = tree().create(path);
    if (!handle) return -handle.error_number();
    fi->fh = *handle;
    return 0;
}

int on_write(const char* /*path*/, const char* buffer, size_t size, off_t offset, struct fuse_file_info* fi) {
    if (offset < 0) return -EINVAL;
    auto n = tree().write(fi->fh, static_cast<std::uint64_t>(offset),
                          Bytes(reinterpret_cast<const std::uint8_t*>(buffer), size));
    if (!n) return -n.error_number();
    return static_cast<int>(*n);
}

int on_flush(const char* /*path*/, struct fuse_file_info* fi) { return tree().flush(fi->fh); }
int on_fsync(const char* /*path*/, int /*data_only*/, struct fuse_file_info* fi) { return tree().flush(fi->fh); }

int on_truncate(const char* path, off_t size, struct fuse_file_info* /*fi*/) {
    if (size < 0) return -EINVAL;
    return tree().truncate(path, static_cast<std::uint64_t>(size));
}

int on_unlink(const char* path) { return tree().unlink(path); }
int on_mkdir(const char* path, mode_t /*mode*/) { return tree().make_folder(path); }
int on_rmdir(const char* path) { return tree().remove_folder(path); }

int on_rename(const char* from, const char* to, unsigned int flags) {
    if (flags != 0) return -EINVAL;
    return tree().rename(from, to);
}

int on_utimens(const char* path, const struct timespec times[2], struct fuse_file_info* /*fi*/) {
    std::int64_t modified = ::time(nullptr);
    if (times && times[1].tv_nsec != UTIME_NOW) {
        if (times[1].tv_nsec == UTIME_OMIT) return 0;
        modified = times[1].tv_sec;
    }
    return tree().set_time(path, modified);
}

// Owners and modes are the mount's own: changing them is refused quietly
// where a copy tool asks (cp -a, rsync -a), as on other FAT mounts.
int on_chmod(const char* /*path*/, mode_t /*mode*/, struct fuse_file_info* /*fi*/) { return mounted_read_only() ? -EROFS : 0; }
int on_chown(const char* /*path*/, uid_t /*uid*/, gid_t /*gid*/, struct fuse_file_info* /*fi*/) {
    return mounted_read_only() ? -EROFS : 0;
}

}  // namespace

bool serve_fuse_mount(MountTree& served, const std::string& mount_point, const FuseOptions& options,
                      std::string& problem) {
    mounted_read_only() = options.read_only;
    kept_seconds() = options.kept_seconds;
    struct fuse_operations ops;
    std::memset(&ops, 0, sizeof ops);
    ops.init = on_init;
    ops.getattr = on_getattr;
    ops.readdir = on_readdir;
    ops.open = on_open;
    ops.read = on_read;
    ops.release = on_release;
    ops.statfs = on_statfs;
    ops.create = on_create;
    ops.write = on_write;
    // Without a flush the kernel sends none: a close costs one request less.
    if (!options.read_only) ops.flush = on_flush;
    ops.fsync = on_fsync;
    ops.truncate = on_truncate;
    ops.unlink = on_unlink;
    ops.mkdir = on_mkdir;
    ops.rmdir = on_rmdir;
    ops.rename = on_rename;
    ops.utimens = on_utimens;
    ops.chmod = on_chmod;
    ops.chown = on_chown;

    std::string source = options.source;
    for (char& c : source)
        if (c == ',' || c == ' ' || c == '\\') c = '_';
    std::string mount_options = "fsname=" + source + ",subtype=retrodisk,default_permissions";
    if (options.read_only) mount_options += ",ro";
    struct fuse_args args = FUSE_ARGS_INIT(0, nullptr);
    fuse_opt_add_arg(&args, "retrodisk");
    fuse_opt_add_arg(&args, "-o");
    fuse_opt_add_arg(&args, mount_options.c_str());
    struct fuse* fuse = fuse_new(&args, &ops, sizeof ops, &served);
    fuse_opt_free_args(&args);
    if (!fuse) {
        problem = "FUSE did not start (is /dev/fuse there?)";
        return false;
    }
    if (fuse_mount(fuse, mount_point.c_str()) != 0) {
        fuse_destroy(fuse);
        problem = "the mount point could not be mounted on (an empty folder that exists, with fusermount3 installed)";
        return false;
    }
    fuse_daemonize(options.foreground ? 1 : 0);
    struct fuse_session* session = fuse_get_session(fuse);
    // FUSE's own handlers end the loop on Ctrl-C, SIGTERM and SIGHUP; it
    // installs them only over the default ones.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal_number, SIG_DFL);
    fuse_set_signal_handlers(session);
    fuse_loop(fuse);
    if (path_reads().handle != 0) served.release(path_reads().handle);
    path_reads() = PathReads{};
    fuse_remove_signal_handlers(session);
    fuse_unmount(fuse);
    fuse_destroy(fuse);
    return true;
}

}  // namespace retrodisk::mount
