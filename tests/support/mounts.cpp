/*
 * Runs the CLI's mount command in the foreground as a child process, with its stderr sent to a
 * file beside the mount point and its stdout sent to /dev/null. The constructor checks every 10
 * ms, for up to 10 s, until the path is a mount point or the child has exited. unmount, stop_with
 * and the destructor all finish through wait_for_exit, which reaps the child and keeps its status.
 * If the child is still alive after that wait, the destructor does a lazy unmount and then kills
 * it.
 */
#include "support/mounts.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/fixtures.h"

// Passed to posix_spawn so the child inherits the test's environment.
extern char** environ;

namespace retrodisk::testing {

std::string why_no_mounts() {
#ifndef RETRODISK_HAVE_FUSE
    return "built without libfuse3";
#else
    // Opening the device for reading and writing shows both that it exists and that this user may
    // use it.
    const int fd = ::open("/dev/fuse", O_RDWR);
    if (fd < 0) return "/dev/fuse cannot be opened";
    ::close(fd);
    if (!have_tool("fusermount3")) return "fusermount3 missing";
    return "";
#endif
}

// A mount point is on a different device than its parent directory. If either stat fails, the
// answer is false.
bool is_mount_point(const std::string& path) {
    struct stat here{}, above{};
    if (::stat(path.c_str(), &here) != 0) return false;
    const std::string parent = std::filesystem::path(path).parent_path().string();
    if (::stat(parent.c_str(), &above) != 0) return false;
    return here.st_dev != above.st_dev;
}

MountRun::MountRun(const std::string& device, const std::string& mount_point, const std::vector<std::string>& extra)
    : mount_point_(mount_point), err_file_(mount_point + ".err") {
    // posix_spawn does not search PATH, so RETRODISK_CLI has to be a path to the binary.
    std::vector<std::string> args = {RETRODISK_CLI, "mount", device, mount_point, "--foreground"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // The argv pointers point into `args`, which must stay alive until the spawn is done.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Truncated on each run, so errors() shows only this run's stderr.
    posix_spawn_file_actions_addopen(&actions, 2, err_file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // If the spawn fails, pid_ stays -1: the wait loop is skipped, mounted_ stays false and the
    // status stays -1.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
        if (is_mount_point(mount_point_)) {
            mounted_ = true;
            return;
        }
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child is still running. A child that exits
        // before mounting has its status recorded here.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Death by a signal is reported as 128 plus the signal number, as shells do; SIGTERM
            // (15) gives 143.
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int MountRun::wait_for_exit() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Gives -1 only while the child is still running; otherwise it gives the recorded status,
    // which is also -1 if the spawn failed.
    return pid_ > 0 ? -1 : status_;
}

int MountRun::unmount() {
    // Unmounts only while the child runs and the path is still mounted. The child is then expected
    // to exit by itself within the wait.
    if (pid_ > 0 && is_mount_point(mount_point_)) run("fusermount3 -u '" + mount_point_ + "' 2>/dev/null");
    return wait_for_exit();
}

int MountRun::stop_with(int signal) {
    // Once the child has been reaped, no signal is sent and the status recorded earlier is
    // returned.
    if (pid_ > 0) ::kill(pid_, signal);
    return wait_for_exit();
}

// If the file cannot be opened, nothing is copied and the result is an empty string.
std::string MountRun::errors() const {
    std::ifstream in(err_file_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

MountRun::~MountRun() {
    if (pid_ > 0 && is_mount_point(mount_point_)) run("fusermount3 -u '" + mount_point_ + "' 2>/dev/null");
    // If the child is still running after the normal unmount and 10 s: a lazy unmount detaches the
    // mount, SIGKILL ends the child, and a blocking waitpid reaps it.
    if (wait_for_exit() < 0 && pid_ > 0) {
        run("fusermount3 -u -z '" + mount_point_ + "' 2>/dev/null");
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    std::remove(err_file_.c_str());
}

}  // namespace retrodisk::testing
