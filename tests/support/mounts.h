// `retrodisk mount --foreground` run as a child process for the tests: the
// real binary serving a real FUSE mount, unmounted again however the test
// ends.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace retrodisk::testing {

// Why this machine cannot run the mount tests ("" when it can): a build
// without FUSE, no /dev/fuse, or no fusermount3.
std::string why_no_mounts();

class MountRun {
public:
    // Starts `retrodisk mount DEVICE MOUNTPOINT --foreground EXTRA...` and
    // waits (up to 10 s) until the mount point is mounted or the program ended.
    MountRun(const std::string& device, const std::string& mount_point, const std::vector<std::string>& extra = {});
    // Unmounts (lazily, when still mounted) and reaps the program.
    ~MountRun();
    MountRun(const MountRun&) = delete;
    MountRun& operator=(const MountRun&) = delete;

    bool mounted() const { return mounted_; }
    // fusermount3 -u, then the program's exit status (-1 when it did not end
    // within 10 s).
    int unmount();
    // Sends `signal` to the program and gives its exit status.
    int stop_with(int signal);
    // What the program wrote on stderr so far.
    std::string errors() const;

private:
    int wait_for_exit();
    std::string mount_point_, err_file_;
    pid_t pid_ = -1;
    bool mounted_ = false;
    int status_ = -1;
};

// True while something is mounted at `path`.
bool is_mount_point(const std::string& path);

}  // namespace retrodisk::testing
