// POSIX image files and block devices.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/file_device.h"

#include "platform/platform_texts.h"

#if defined(__linux__)
#include <linux/fs.h>
#elif defined(__APPLE__)
#include <sys/disk.h>
#endif

namespace retrodisk {
namespace {

Error system_error(const std::string& what, int err) {
    return platform_texts::file_open_failed(what + ": " + std::strerror(err));
}

class PosixDevice final : public BlockDevice {
public:
    // `block`: the transfer unit the device insists on (a macOS raw disk
    // takes whole blocks only), 1 for anything that takes any request.
    PosixDevice(int fd, std::string path, std::uint32_t block, bool readable)
        : fd_(fd), path_(std::move(path)), block_(block), readable_(readable) {}
    ~PosixDevice() override { ::close(fd_); }
    PosixDevice(const PosixDevice&) = delete;
    PosixDevice& operator=(const PosixDevice&) = delete;

    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override {
        if (!aligned(offset, into.size())) return read_widened(offset, into);
        return read_plain(offset, into);
    }

    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override {
        if (fixed_end_ && (offset > *fixed_end_ || from.size() > *fixed_end_ - offset))
            return past_the_end(path_, offset, from.size(), *fixed_end_);
        if (!aligned(offset, from.size())) return write_widened(offset, from);
        return write_plain(offset, from);
    }

    // An image opened as the Device keeps its length: a write past its end
    // is refused, not a growth of the file.
    void keep_length(std::uint64_t length) { fixed_end_ = length; }
    // A Device that is flushed at the end of a write starts putting its
    // data on the disk as it goes (see write_plain).
    void write_back_early() { early_writeback_ = true; }

    Result<std::size_t> read_plain(std::uint64_t offset, MutableBytes into) {
        std::size_t moved = 0;
        while (moved < into.size()) {
            const ssize_t n = ::pread(fd_, into.data() + moved, into.size() - moved,
                                      static_cast<off_t>(offset + moved));
            if (n < 0) {
                if (errno == EINTR) continue;
                return failure("read", offset + moved);
            }
            if (n == 0) break;
            moved += static_cast<std::size_t>(n);
        }
        return moved;
    }

    Result<std::size_t> write_plain(std::uint64_t offset, Bytes from) {
        std::size_t moved = 0;
        while (moved < from.size()) {
            const ssize_t n = ::pwrite(fd_, from.data() + moved, from.size() - moved,
                                       static_cast<off_t>(offset + moved));
            if (n < 0) {
                if (errno == EINTR) continue;
                return failure("write", offset + moved);
            }
            if (n == 0) break;
            moved += static_cast<std::size_t>(n);
        }
        if (early_writeback_) start_writeback(offset, moved);
        return moved;
    }

    // Every WRITEBACK_BYTES written, the system is asked to start writing
    // the span they lie in to the disk, without waiting for it. The flush
    // at the end then waits for the last few pieces only, and a card's
    // progress follows what reached it, not what the page cache took in
    // (a full cache then slows the writes down to the card's pace anyway).
    // A failure shows at the flush, which waits for everything.
    void start_writeback(std::uint64_t offset, std::size_t length) {
#if defined(__linux__)
        if (length == 0) return;
        unsynced_from_ = std::min(unsynced_from_, offset);
        unsynced_to_ = std::max(unsynced_to_, offset + length);
        unsynced_bytes_ += length;
        if (unsynced_bytes_ < WRITEBACK_BYTES) return;
        ::sync_file_range(fd_, static_cast<off_t>(unsynced_from_), static_cast<off_t>(unsynced_to_ - unsynced_from_),
                          SYNC_FILE_RANGE_WRITE);
        unsynced_from_ = UINT64_MAX;
        unsynced_to_ = unsynced_bytes_ = 0;
#else
        (void)offset, (void)length;
#endif
    }

    Result<std::uint64_t> size() override {
        struct stat st{};
        if (::fstat(fd_, &st) != 0) return system_error(path_, errno);
        if (S_ISBLK(st.st_mode)) {
#if defined(__linux__)
            std::uint64_t bytes = 0;
            if (::ioctl(fd_, BLKGETSIZE64, &bytes) != 0) return system_error(path_, errno);
            return bytes;
#elif defined(__APPLE__)
            std::uint32_t block = 0;
            std::uint64_t blocks = 0;
            if (::ioctl(fd_, DKIOCGETBLOCKSIZE, &block) != 0 || ::ioctl(fd_, DKIOCGETBLOCKCOUNT, &blocks) != 0)
                return system_error(path_, errno);
            return blocks * block;
#endif
        }
#if defined(__APPLE__)
        if (S_ISCHR(st.st_mode)) {
            std::uint32_t block = 0;
            std::uint64_t blocks = 0;
            if (::ioctl(fd_, DKIOCGETBLOCKSIZE, &block) != 0 || ::ioctl(fd_, DKIOCGETBLOCKCOUNT, &blocks) != 0)
                return system_error(path_, errno);
            return blocks * block;
        }
#endif
        return static_cast<std::uint64_t>(st.st_size);
    }

    // Between two image files the system copies without the bytes passing
    // through the program (and, on file systems that share blocks, without
    // copying them at all).
    std::optional<Result<std::size_t>> copy_in(BlockDevice& source, std::uint64_t source_offset, std::uint64_t offset,
                                               std::size_t length) override {
#if defined(__linux__)
        auto* from = dynamic_cast<PosixDevice*>(&source);
        if (!from || !kernel_copy_ || block_ > 1 || from->block_ > 1) return std::nullopt;
        if (fixed_end_ && (offset > *fixed_end_ || length > *fixed_end_ - offset))
            return Result<std::size_t>(past_the_end(path_, offset, length, *fixed_end_));
        std::size_t moved = 0;
        do {
            auto in = static_cast<off_t>(source_offset + moved);
            auto out = static_cast<off_t>(offset + moved);
            const ssize_t n = ::copy_file_range(from->fd_, &in, fd_, &out, length - moved, 0);
            if (n < 0) {
                if (errno == EINTR) continue;
                // Not these two files (a drive, two file systems, an old
                // kernel): this device reads and writes from now on.
                if (moved == 0 && refuses_copy(errno)) {
                    kernel_copy_ = false;
                    return std::nullopt;
                }
                return failure("copy", offset + moved);
            }
            if (n == 0) break;
            moved += static_cast<std::size_t>(n);
        } while (moved < length);
        return moved;
#else
        (void)source, (void)source_offset, (void)offset, (void)length;
        return std::nullopt;
#endif
    }

    bool takes_large_transfers() override { return true; }

    // A regular file keeps holes where its file system does; a drive
    // gets every byte.
    bool allow_holes() override { return regular_; }

    Result<bool> punch_hole(std::uint64_t offset, std::uint64_t length) override {
#if defined(__linux__)
        if (!regular_ || !punching_) return false;
        while (::fallocate(fd_, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                           static_cast<off_t>(length)) != 0) {
            if (errno == EINTR) continue;
            // A file system without holes: the caller writes the zeros.
            if (errno == EOPNOTSUPP || errno == ENOSYS) {
                punching_ = false;
                return false;
            }
            return failure("write", offset);
        }
        return true;
#else
        (void)offset, (void)length;
        return false;
#endif
    }

    void set_regular(bool regular) { regular_ = regular; }

    Result<void> flush() override {
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return failure("flush", 0);
        return {};
    }

private:
    bool aligned(std::uint64_t offset, std::size_t size) const {
        return block_ <= 1 || (offset % block_ == 0 && size % block_ == 0);
    }

    // Whole blocks around the request, through one buffer.
    Result<std::size_t> read_widened(std::uint64_t offset, MutableBytes into) {
        const std::uint64_t first = offset / block_ * block_;
        const std::uint64_t end = (offset + into.size() + block_ - 1) / block_ * block_;
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(end - first));
        auto got = read_plain(first, buf);
        if (!got) return got;
        const auto skip = static_cast<std::size_t>(offset - first);
        const std::size_t useful = *got > skip ? std::min(*got - skip, into.size()) : 0;
        std::copy_n(buf.begin() + static_cast<std::ptrdiff_t>(skip), useful, into.begin());
        return useful;
    }

    Result<std::size_t> write_widened(std::uint64_t offset, Bytes from) {
        if (!readable_)
            return platform_texts::write_failed(path_ + " takes whole blocks of " + std::to_string(block_) +
                                                " bytes only, and was not opened for reading");
        const std::uint64_t first = offset / block_ * block_;
        const std::uint64_t end = (offset + from.size() + block_ - 1) / block_ * block_;
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(end - first));
        auto got = read_plain(first, buf);
        if (!got) return got;
        const auto skip = static_cast<std::size_t>(offset - first);
        std::copy(from.begin(), from.end(), buf.begin() + static_cast<std::ptrdiff_t>(skip));
        auto put = write_plain(first, buf);
        if (!put) return put;
        return *put > skip ? std::min(*put - skip, from.size()) : std::size_t{0};
    }

    Error failure(const char* op, std::uint64_t offset) const {
        const int err = errno;
        std::string detail = path_ + ": " + op + " at offset " + std::to_string(offset) + ": " + std::strerror(err);
        return std::string(op) == "read" ? platform_texts::read_failed(std::move(detail))
                                         : platform_texts::write_failed(std::move(detail));
    }
    static bool refuses_copy(int err) {
        return err == ENOSYS || err == EXDEV || err == EINVAL || err == EOPNOTSUPP || err == EBADF || err == EPERM ||
               err == ETXTBSY;
    }
    int fd_;
    std::string path_;
    std::uint32_t block_;
    bool readable_;
    bool kernel_copy_ = true;
    bool regular_ = false;
    bool punching_ = true;
    std::optional<std::uint64_t> fixed_end_;
    static constexpr std::uint64_t WRITEBACK_BYTES = 8u << 20;
    bool early_writeback_ = false;
    std::uint64_t unsynced_from_ = UINT64_MAX, unsynced_to_ = 0, unsynced_bytes_ = 0;
};

// The transfer unit of an opened device: a macOS raw disk (/dev/rdiskN, a
// character device) takes whole blocks only; everything else any request.
std::uint32_t transfer_unit(int fd, const struct stat& st) {
#if defined(__APPLE__)
    if (S_ISCHR(st.st_mode)) {
        std::uint32_t block = 0;
        if (::ioctl(fd, DKIOCGETBLOCKSIZE, &block) == 0 && block > 1) return block;
        return 512;
    }
#else
    (void)fd;
    (void)st;
#endif
    return 1;
}

// What kinds of file an opener takes.
enum class Takes {
    Storage,       // image files and drives: no pipe or socket, which would wait for a partner
    RegularFiles,  // PC files: nothing but a regular file
};

// Why a file of this kind is refused, or nothing when it is taken.
std::optional<std::string> kind_refusal(const struct stat& st, Takes takes) {
    if (S_ISDIR(st.st_mode)) return std::string(std::strerror(EISDIR));
    if (S_ISREG(st.st_mode)) return std::nullopt;
    const char* kind = S_ISFIFO(st.st_mode)   ? "a pipe (FIFO)"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISCHR(st.st_mode)  ? "a character device"
                       : S_ISBLK(st.st_mode)  ? "a block device"
                                              : "of an unknown kind";
    const bool storage = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode);
    if (takes == Takes::Storage && storage) return std::nullopt;
    return std::string("not a regular file but ") + kind;
}

// Opens `path` with `flags`, refusing what `takes` does not take; `st` gets
// what the system says of the opened file. The open itself never waits (a
// pipe would, for a writer): the file is looked at first.
Result<std::unique_ptr<PosixDevice>> open_posix(const std::string& path, int flags, struct stat& st,
                                                Takes takes = Takes::Storage) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK, 0666);
    if (fd < 0) return system_error(path, errno);
    std::optional<std::string> refusal;
    if (::fstat(fd, &st) != 0) refusal = std::strerror(errno);
    else refusal = kind_refusal(st, takes);
    if (!refusal) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) refusal = std::strerror(errno);
    }
    if (refusal) {
        ::close(fd);
        return platform_texts::file_open_failed(path + ": " + *refusal);
    }
    const bool readable = (flags & O_ACCMODE) != O_WRONLY;
    auto device = std::make_unique<PosixDevice>(fd, path, transfer_unit(fd, st), readable);
    device->set_regular(S_ISREG(st.st_mode));
    return device;
}

}  // namespace

Result<OpenedPcFile> open_pc_file(const std::string& path) {
    struct stat st{};
    auto device = open_posix(path, O_RDONLY | O_CLOEXEC, st, Takes::RegularFiles);
    if (!device) return device.error();
    OpenedPcFile opened;
    opened.device = std::move(*device);
    opened.size = static_cast<std::uint64_t>(st.st_size);
    opened.modified = static_cast<std::int64_t>(st.st_mtime);
    return opened;
}

bool is_drive_path(const std::string& path) { return path.rfind("/dev/", 0) == 0; }

Result<void> rename_over(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return Error{"Write failed.", "Error", MessageIcon::Error,
                     from + " could not become " + to + ": " + std::strerror(errno)};
    return {};
}

Result<std::unique_ptr<BlockDevice>> open_device(const std::string& path, OpenMode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read: flags |= O_RDONLY; break;
        // A drive written in part of a block reads that block first.
        case OpenMode::Write: flags |= is_drive_path(path) ? O_RDWR : O_WRONLY; break;
        case OpenMode::ReadWrite: flags |= O_RDWR; break;
        case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
        case OpenMode::Resume: flags |= O_RDWR | O_CREAT; break;
        case OpenMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
    }
    struct stat st{};
    auto device = open_posix(path, flags, st);
    if (!device) return device.error();
    const bool as_device = mode == OpenMode::Write || mode == OpenMode::ReadWrite;
    if (as_device && S_ISREG(st.st_mode)) (*device)->keep_length(static_cast<std::uint64_t>(st.st_size));
    if (as_device) (*device)->write_back_early();
    return std::unique_ptr<BlockDevice>(std::move(*device));
}

}  // namespace retrodisk
