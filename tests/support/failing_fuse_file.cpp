/*
 * Serves one read-only file through a FUSE session that the test process runs itself, so a binary
 * can read a source whose chosen sectors fail. The constructor registers the callbacks with State
 * as private data, mounts at the given folder and runs fuse_loop on its own thread. The callbacks
 * find State again through the FUSE context. The loop thread logs reads under State's lock, and
 * the test thread uses the same lock to change bad sectors and delay and to read the log. Without
 * FUSE support every member is a stub that never mounts.
 */
#include "support/failing_fuse_file.h"

#ifdef RETRODISK_HAVE_FUSE

#define FUSE_USE_VERSION 31
#include <fuse.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "support/mounts.h"

namespace retrodisk::testing {

// bytes and mount_point are fixed after construction; bad, delay_ms and reads are shared with the
// loop thread and guarded by lock.
struct FailingFuseFile::State {
    std::vector<std::uint8_t> bytes;
    std::string mount_point;
    mutable std::mutex lock;
    std::set<std::uint64_t> bad;
    unsigned delay_ms = 0;
    std::vector<FuseRead> reads;
    struct fuse* fuse = nullptr;
    std::thread loop;
    bool mounted = false;
};

namespace {

constexpr const char* NAME = "/disk.img";

FailingFuseFile::State& state() {
    // private_data is the State pointer given to fuse_new, so this works only inside callbacks of
    // that session.
    return *static_cast<FailingFuseFile::State*>(fuse_get_context()->private_data);
}

int get_attributes(const char* path, struct stat* st, struct fuse_file_info*) {
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0755;
        st->st_nlink = 2;
        return 0;
    }
    // Only the root folder and the one image file exist; any other path is ENOENT, and the file is
    // mode 0444.
    if (std::strcmp(path, NAME) != 0) return -ENOENT;
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = static_cast<off_t>(state().bytes.size());
    return 0;
}

int open_file(const char* path, struct fuse_file_info* fi) {
    if (std::strcmp(path, NAME) != 0) return -ENOENT;
    // Any open that asks for write access gets EACCES, so the served bytes never change.
    if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EACCES;
    // direct_io makes the kernel pass each read to read_file instead of answering it from the page
    // cache, so the log records every read the program makes.
    fi->direct_io = 1;
    return 0;
}

int read_file(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info*) {
    if (std::strcmp(path, NAME) != 0) return -ENOENT;
    FailingFuseFile::State& s = state();
    unsigned delay = 0;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.reads.push_back({static_cast<std::uint64_t>(offset), size});
        delay = s.delay_ms;
        // The touched sectors round outward: offset 1000 with size 100 gives first 1 and end (1100
        // + 511) / 512 = 3, so sectors 1 and 2. If any bad sector falls in that span, the whole
        // read fails with EIO. The read is logged before this check.
        const auto first = static_cast<std::uint64_t>(offset) / 512;
        const auto end = (static_cast<std::uint64_t>(offset) + size + 511) / 512;
        const auto bad = s.bad.lower_bound(first);
        if (bad != s.bad.end() && *bad < end) return -EIO;
    }
    // The delay runs after the lock is released, so the test thread can change settings and read
    // the log while a read waits.
    if (delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    // A read at or past the end returns 0. Near the end the copy shortens: 4096 bytes asked at
    // size - 100 return 100.
    if (static_cast<std::uint64_t>(offset) >= s.bytes.size()) return 0;
    const std::size_t n = std::min<std::size_t>(size, s.bytes.size() - static_cast<std::size_t>(offset));
    std::memcpy(buffer, s.bytes.data() + offset, n);
    return static_cast<int>(n);
}

int read_folder(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
                enum fuse_readdir_flags) {
    if (std::strcmp(path, "/") != 0) return -ENOENT;
    fill(buffer, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buffer, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    // NAME + 1 drops the leading slash, because folder entries are bare names.
    fill(buffer, NAME + 1, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

}  // namespace

FailingFuseFile::FailingFuseFile(const std::string& mount_point, std::vector<std::uint8_t> bytes)
    : state_(std::make_unique<State>()) {
    state_->bytes = std::move(bytes);
    state_->mount_point = mount_point;
    // When why_no_mounts gives a reason, no session is made; mounted() stays false and the
    // destructor does nothing.
    if (!why_no_mounts().empty()) return;
    // The table of operations is built once and shared by every instance; each session tells its
    // State apart through private data.
    static const struct fuse_operations operations = [] {
        struct fuse_operations ops{};
        ops.getattr = get_attributes;
        ops.open = open_file;
        ops.read = read_file;
        ops.readdir = read_folder;
        return ops;
    }();
    char program[] = "failing-fuse-file";
    char* argv[] = {program, nullptr};
    struct fuse_args args = FUSE_ARGS_INIT(1, argv);
    // State lives behind a unique_ptr, so its address stays fixed for as long as the session uses
    // it.
    state_->fuse = fuse_new(&args, &operations, sizeof operations, state_.get());
    fuse_opt_free_args(&args);  // fuse_new may have added to them
    if (!state_->fuse) return;
    // If the mount fails, the session is destroyed and fuse is reset, so the destructor skips
    // teardown.
    if (fuse_mount(state_->fuse, mount_point.c_str()) != 0) {
        fuse_destroy(state_->fuse);
        state_->fuse = nullptr;
        return;
    }
    state_->mounted = true;
    state_->loop = std::thread([fuse = state_->fuse] { fuse_loop(fuse); });
}

FailingFuseFile::~FailingFuseFile() {
    if (!state_->fuse) return;
    // Teardown goes exit, unmount, join, then destroy: the loop thread uses the session until it
    // returns, so fuse_destroy must come after the join.
    fuse_exit(state_->fuse);
    fuse_unmount(state_->fuse);
    if (state_->loop.joinable()) state_->loop.join();
    fuse_destroy(state_->fuse);
}

bool FailingFuseFile::mounted() const { return state_->mounted; }
std::string FailingFuseFile::path() const { return state_->mount_point + NAME; }

void FailingFuseFile::fail_sectors(std::set<std::uint64_t> sectors) {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->bad = std::move(sectors);
}

void FailingFuseFile::slow_down(unsigned milliseconds) {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->delay_ms = milliseconds;
}

std::vector<FuseRead> FailingFuseFile::reads() const {
    std::lock_guard<std::mutex> hold(state_->lock);
    return state_->reads;
}

void FailingFuseFile::forget_reads() {
    std::lock_guard<std::mutex> hold(state_->lock);
    state_->reads.clear();
}

}  // namespace retrodisk::testing

#else

namespace retrodisk::testing {

struct FailingFuseFile::State {};
FailingFuseFile::FailingFuseFile(const std::string&, std::vector<std::uint8_t>) : state_(std::make_unique<State>()) {}
FailingFuseFile::~FailingFuseFile() = default;
bool FailingFuseFile::mounted() const { return false; }
std::string FailingFuseFile::path() const { return ""; }
void FailingFuseFile::fail_sectors(std::set<std::uint64_t>) {}
void FailingFuseFile::slow_down(unsigned) {}
std::vector<FuseRead> FailingFuseFile::reads() const { return {}; }
void FailingFuseFile::forget_reads() {}

}  // namespace retrodisk::testing

#endif
