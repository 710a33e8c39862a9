// A MountTree at a mount point through FUSE 3, until it is unmounted
// (fusermount3 -u, umount) or, in the foreground, stopped (Ctrl-C,
// SIGTERM): then the tree's open files are written out and the mount point
// is given back.
//
// The loop runs on one thread, so the tree sees one request at a time (the
// engine is not made for two callers at once); programs that use the
// mount together are served in turn.
#pragma once

#include <string>

#include "mount/mount_fs.h"

namespace retrodisk::mount {

struct FuseOptions {
    bool read_only = true;
    bool foreground = false;
    std::string source;  // the device's name, as the mount table shows it
    // How long the kernel may keep names, sizes and times without asking
    // again: long where every change to the tree comes through the mount
    // at the path it names (the kernel then follows each change itself);
    // short where a change shows elsewhere too (a file copied into one
    // Vardel folder lands in another).
    double kept_seconds = 1.0;
};

// Mounts, serves and unmounts. On a failure to mount, `problem` says why
// and the result is false; the log gets the lines of a running mount (in
// the background they go to the system's log).
bool serve_fuse_mount(MountTree& tree, const std::string& mount_point, const FuseOptions& options,
                      std::string& problem);

}  // namespace retrodisk::mount
