// POSIX image files and block devices.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_device.h"

#if defined(__linux__)
#include <linux/fs.h>
#elif defined(__APPLE__)
#include <sys/disk.h>
#endif

namespace retrodisk {
namespace {

Error system_error(const std::string& what, int err) {
    return Error{"File open failed.", "Error", MessageIcon::Error, what + ": " + std::strerror(err)};
}

class PosixDevice final : public BlockDevice {
public:
    PosixDevice(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~PosixDevice() override { ::close(fd_); }
    PosixDevice(const PosixDevice&) = delete;
    PosixDevice& operator=(const PosixDevice&) = delete;

    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override {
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

    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override {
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
        return moved;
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

    Result<void> flush() override {
        if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) return failure("flush", 0);
        return {};
    }

private:
    Error failure(const char* op, std::uint64_t offset) const {
        const int err = errno;
        return Error{std::string(op) == "read" ? "Read failed." : "Write failed.", "Error", MessageIcon::Error,
                     path_ + ": " + op + " at offset " + std::to_string(offset) + ": " + std::strerror(err)};
    }
    int fd_;
    std::string path_;
};

}  // namespace

bool is_drive_path(const std::string& path) { return path.rfind("/dev/", 0) == 0; }

Result<std::unique_ptr<BlockDevice>> open_device(const std::string& path, OpenMode mode) {
    int flags = O_CLOEXEC;
    switch (mode) {
        case OpenMode::Read: flags |= O_RDONLY; break;
        case OpenMode::Write: flags |= O_WRONLY; break;
        case OpenMode::ReadWrite: flags |= O_RDWR; break;
        case OpenMode::Create: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    }
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0) return system_error(path, errno);
    struct stat st{};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return system_error(path, EISDIR);
    }
    return std::unique_ptr<BlockDevice>(std::make_unique<PosixDevice>(fd, path));
}

}  // namespace retrodisk
