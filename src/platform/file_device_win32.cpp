// Windows image files and physical drives through file handles.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/file_device.h"
#include "platform/file_names.h"
#include "platform/file_times.h"
#include "platform/platform_texts.h"
#include "platform/text_win32.h"

namespace retrodisk {
namespace {

// Number of CreateFileW attempts open_device makes while another handle holds the file in a
// conflicting share mode. With SHARING_RETRY_MS, a file that stays locked costs five tries and
// about 500 ms of sleep before the sharing error is reported.
constexpr int SHARING_RETRIES = 5;
constexpr DWORD SHARING_RETRY_MS = 100;

// Used for open failures and also by size(), so a failed length query reads as an open failure
// naming the path.
Error system_error(const std::string& what, DWORD code) {
    return platform_texts::file_open_failed(what + ": " + win32_error_text(code));
}

// A BlockDevice over one owned Win32 handle, either an image file or a physical drive. Only drives
// are held to whole sectors: unaligned drive requests go through a read-modify-write buffer, while
// files pass any offset and size straight to transfer. The handle is closed in the destructor, and
// copying is deleted so it is never closed twice.
class Win32Device final : public BlockDevice {
public:
    // The sector size is asked of the driver only for a drive. A file keeps 512, which is never
    // consulted because aligned() is checked only when drive_ is set.
    Win32Device(HANDLE handle, std::string path, bool drive)
        : handle_(handle), path_(std::move(path)), drive_(drive), sector_(drive ? drive_sector_size(handle) : 512) {}
    ~Win32Device() override { CloseHandle(handle_); }
    Win32Device(const Win32Device&) = delete;
    Win32Device& operator=(const Win32Device&) = delete;

    // The result can be shorter than `into` near the end of a file or drive, because transfer
    // stops at end of file or at a zero-byte read.
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override {
        if (drive_ && !aligned(offset, into.size())) return read_unaligned(offset, into);
        return transfer(offset, into.data(), into.size(), false);
    }

    // The bound is checked without adding offset and size, so it cannot overflow. With fixed_end_
    // 1000, offset 900 and size 200, 200 > 100 and the write is refused.
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override {
        if (fixed_end_ && (offset > *fixed_end_ || from.size() > *fixed_end_ - offset))
            return past_the_end(path_, offset, from.size(), *fixed_end_);
        if (drive_ && !aligned(offset, from.size())) return write_unaligned(offset, from);
        // transfer takes one non-const pointer for both directions. With write set, it only hands
        // the pointer to WriteFile, which reads from it.
        return transfer(offset, const_cast<std::uint8_t*>(from.data()), from.size(), true);
    }

    Result<std::uint64_t> size() override {
        // A drive's length comes from the disk ioctl; GetFileSizeEx is used for files.
        if (drive_) {
            GET_LENGTH_INFORMATION info{};
            DWORD got = 0;
            if (!DeviceIoControl(handle_, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &info, sizeof info, &got, nullptr))
                return system_error(path_, GetLastError());
            return static_cast<std::uint64_t>(info.Length.QuadPart);
        }
        LARGE_INTEGER length{};
        if (!GetFileSizeEx(handle_, &length)) return system_error(path_, GetLastError());
        return static_cast<std::uint64_t>(length.QuadPart);
    }

    bool takes_large_transfers() override { return true; }

    // A file marked sparse keeps holes where its file system does (NTFS,
    // ReFS); a drive gets every byte.
    bool allow_holes() override {
        if (drive_) return false;
        // FSCTL_SET_SPARSE is sent until it succeeds once, because a failure leaves sparse_ false
        // and the next call tries again.
        if (!sparse_) {
            DWORD got = 0;
            sparse_ = DeviceIoControl(handle_, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &got, nullptr) != 0;
        }
        return sparse_;
    }

    Result<bool> punch_hole(std::uint64_t offset, std::uint64_t length) override {
        // Holes are punched only after allow_holes has marked the file sparse, and never again
        // after one "unsupported" reply. Returning false tells the caller to write the zeros
        // itself.
        if (!sparse_ || !punching_) return false;
        FILE_ZERO_DATA_INFORMATION zero{};
        zero.FileOffset.QuadPart = static_cast<LONGLONG>(offset);
        // BeyondFinalZero is the end, exclusive: offset 4096 with length 8192 zeroes bytes 4096
        // through 12287.
        zero.BeyondFinalZero.QuadPart = static_cast<LONGLONG>(offset + length);
        DWORD got = 0;
        if (DeviceIoControl(handle_, FSCTL_SET_ZERO_DATA, &zero, sizeof zero, nullptr, 0, &got, nullptr)) return true;
        const DWORD code = GetLastError();
        // A file system without it: the caller writes the zeros.
        if (code == ERROR_INVALID_FUNCTION || code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_PARAMETER) {
            punching_ = false;
            return false;
        }
        // Any other failure is reported and leaves punching_ as it was.
        return Error{"Write failed.", "Error", MessageIcon::Error,
                     path_ + ": zeros at offset " + std::to_string(offset) + ": " + win32_error_text(code)};
    }

    // An image opened as the Device keeps its length: a write past its end
    // is refused, not a growth of the file.
    void keep_length(std::uint64_t length) { fixed_end_ = length; }

    Result<void> flush() override {
        if (!FlushFileBuffers(handle_)) {
            const DWORD code = GetLastError();
            // These codes count as success: a handle without write access, or a device with
            // nothing to flush, reports them.
            if (code != ERROR_ACCESS_DENIED && code != ERROR_INVALID_HANDLE && code != ERROR_INVALID_FUNCTION)
                return platform_texts::write_failed(path_ + ": " + win32_error_text(code));
        }
        return {};
    }

private:
    // The drive's own sector size (4096 on a 4Kn disk), 512 when the driver
    // does not say.
    static std::uint32_t drive_sector_size(HANDLE handle) {
        DISK_GEOMETRY_EX geometry{};
        DWORD got = 0;
        if (DeviceIoControl(handle, IOCTL_DISK_GET_DRIVE_GEOMETRY_EX, nullptr, 0, &geometry, sizeof geometry, &got,
                            nullptr)) {
            const DWORD size = geometry.Geometry.BytesPerSector;
            // Only powers of two from 512 to 65536 are taken. For 4096, 4096 & 4095 is 0, so it is
            // kept; 520 fails the test and falls back to 512.
            if (size >= 512 && size <= 65536 && (size & (size - 1)) == 0) return size;
        }
        return 512;
    }

    // Both the offset and the size must be whole sectors. With a sector of 4096, offset 1024 with
    // size 4096 is unaligned and goes through the widened path.
    bool aligned(std::uint64_t offset, std::size_t size) const { return offset % sector_ == 0 && size % sector_ == 0; }

    // Each piece is a synchronous positioned ReadFile or WriteFile, with the position set in
    // OVERLAPPED. The loop goes on until `size` bytes have moved, end of file, or a zero-byte
    // transfer, so the count returned can be short. Error texts name the absolute offset of the
    // failing piece.
    Result<std::size_t> transfer(std::uint64_t offset, std::uint8_t* data, std::size_t size, bool write) {
        std::size_t moved = 0;
        while (moved < size) {
            // Pieces are capped at 1 GiB so each length fits the DWORD that ReadFile and WriteFile
            // take.
            const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - moved, 1u << 30));
            OVERLAPPED at{};
            const std::uint64_t where = offset + moved;
            // The 64-bit position is split in two: 0x100000200 gives Offset 0x200 and OffsetHigh
            // 1.
            at.Offset = static_cast<DWORD>(where);
            at.OffsetHigh = static_cast<DWORD>(where >> 32);
            DWORD got = 0;
            const BOOL ok = write ? WriteFile(handle_, data + moved, want, &got, &at)
                                  : ReadFile(handle_, data + moved, want, &got, &at);
            if (!ok) {
                const DWORD code = GetLastError();
                // A positioned read past the end of a file fails with ERROR_HANDLE_EOF. This is
                // taken as the end, and the bytes moved so far are returned.
                if (!write && code == ERROR_HANDLE_EOF) break;
                std::string detail = path_ + ": " + (write ? "write" : "read") + " at offset " +
                                     std::to_string(where) + ": " + win32_error_text(code);
                return write ? platform_texts::write_failed(std::move(detail))
                             : platform_texts::read_failed(std::move(detail));
            }
            if (got == 0) break;
            moved += got;
        }
        return moved;
    }

    // A drive takes whole sectors only: widen the request to sectors.
    Result<std::size_t> read_unaligned(std::uint64_t offset, MutableBytes into) {
        // With a 512-byte sector, offset 700 and size 100: first is 512, end is
        // (700+100+511)/512*512 = 1024, so one sector is read, 188 bytes are skipped, and 100 are
        // copied out.
        const std::uint64_t first = offset / sector_ * sector_;
        const std::uint64_t end = (offset + into.size() + sector_ - 1) / sector_ * sector_;
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(end - first));
        auto got = transfer(first, buf.data(), buf.size(), false);
        if (!got) return got;
        const std::size_t skip = static_cast<std::size_t>(offset - first);
        // If the read returned no more than `skip` bytes, none of the requested range exists, and
        // 0 is returned.
        const std::size_t useful = *got > skip ? std::min(*got - skip, into.size()) : 0;
        std::copy_n(buf.begin() + static_cast<std::ptrdiff_t>(skip), useful, into.begin());
        return useful;
    }

    // Read first, then write the whole sectors back: the handle of a drive
    // opened for writing can read too.
    Result<std::size_t> write_unaligned(std::uint64_t offset, Bytes from) {
        const std::uint64_t first = offset / sector_ * sector_;
        const std::uint64_t end = (offset + from.size() + sector_ - 1) / sector_ * sector_;
        std::vector<std::uint8_t> buf(static_cast<std::size_t>(end - first));
        // The covering sectors are read before the caller's bytes are laid over them, so the bytes
        // around the request are written back unchanged. open_device gives a drive opened for
        // Write read access for this.
        auto got = transfer(first, buf.data(), buf.size(), false);
        if (!got) return got;
        const std::size_t skip = static_cast<std::size_t>(offset - first);
        std::copy(from.begin(), from.end(), buf.begin() + static_cast<std::ptrdiff_t>(skip));
        auto put = transfer(first, buf.data(), buf.size(), true);
        if (!put) return put;
        // Reports only the caller's bytes that the write covered. For offset 700, size 100 and 512
        // bytes put, that is min(512-188, 100) = 100.
        return *put > skip ? std::min(*put - skip, from.size()) : std::size_t{0};
    }

    HANDLE handle_;
    std::string path_;
    bool drive_;
    std::uint32_t sector_;
    // Set only by allow_holes; punch_hole does nothing while it is false.
    bool sparse_ = false;
    // Goes false on the first "unsupported" reply and stays false for this handle.
    bool punching_ = true;
    // Set through keep_length only for files opened with Write or ReadWrite; write_at refuses
    // anything beyond it.
    std::optional<std::uint64_t> fixed_end_;
};

}  // namespace

// Names in the device namespace, written with backslashes or forward slashes, count as drives;
// every other name is a file.
bool is_drive_path(const std::string& path) {
    return path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0;
}

Result<std::unique_ptr<BlockDevice>> open_device(const std::string& path, OpenMode mode) {
    // Defaults of read access, shared read and write, and open-existing, which the mode switch
    // overrides.
    DWORD access = GENERIC_READ, share = FILE_SHARE_READ | FILE_SHARE_WRITE, disposition = OPEN_EXISTING;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    switch (mode) {
        case OpenMode::Read: access = GENERIC_READ; share = FILE_SHARE_READ; break;
        case OpenMode::Write: access = GENERIC_WRITE; break;
        case OpenMode::ReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
        case OpenMode::Create: access = GENERIC_READ | GENERIC_WRITE; share = FILE_SHARE_READ; disposition = CREATE_ALWAYS; break;
        case OpenMode::Resume: access = GENERIC_READ | GENERIC_WRITE; share = FILE_SHARE_READ; disposition = OPEN_ALWAYS; break;
        case OpenMode::CreateNew:
            access = GENERIC_READ | GENERIC_WRITE;
            share = FILE_SHARE_READ;
            disposition = CREATE_NEW;
            flags |= FILE_FLAG_OPEN_REPARSE_POINT;  // a link in the way is not followed
            break;
    }
    const bool drive = is_drive_path(path);
    // A drive opened for reading still lets other handles write to it.
    if (drive && mode == OpenMode::Read) share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    // A drive written in part of a sector reads that sector first.
    if (drive && mode == OpenMode::Write) access = GENERIC_READ | GENERIC_WRITE;
    const std::wstring wide = widen(path);
    HANDLE h = INVALID_HANDLE_VALUE;
    // Only ERROR_SHARING_VIOLATION is retried; success or any other error ends the loop at once.
    for (int attempt = 0; attempt < SHARING_RETRIES; ++attempt) {
        h = CreateFileW(wide.c_str(), access, share, nullptr, disposition, flags, nullptr);
        if (h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
        Sleep(SHARING_RETRY_MS);
    }
    if (h == INVALID_HANDLE_VALUE) return system_error(path, GetLastError());
    // A pipe or a console is no image (CreateFileW does not wait on them).
    if (!drive && GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return platform_texts::file_open_failed(path + ": not a regular file");
    }
    // From here the handle belongs to the device, so any early return below closes it through the
    // destructor.
    auto device = std::make_unique<Win32Device>(h, path, drive);
    // Only existing files opened as the device keep their length. Create, Resume and CreateNew
    // files may grow, and a drive has its own end.
    if (!drive && (mode == OpenMode::Write || mode == OpenMode::ReadWrite)) {
        LARGE_INTEGER length{};
        if (!GetFileSizeEx(h, &length)) return system_error(path, GetLastError());
        device->keep_length(static_cast<std::uint64_t>(length.QuadPart));
    }
    return std::unique_ptr<BlockDevice>(std::move(device));
}

Result<void> rename_over(const std::string& from, const std::string& to) {
    // MOVEFILE_REPLACE_EXISTING lets `to` be overwritten, and MOVEFILE_WRITE_THROUGH makes the
    // call return only once the move is on the disk.
    if (!MoveFileExW(widen(from).c_str(), widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return Error{"Write failed.", "Error", MessageIcon::Error,
                     from + " could not become " + to + ": " + win32_error_text(GetLastError())};
    return {};
}

Result<OpenedPcFile> open_pc_file(const std::string& path) {
    // A drive's name is no PC file either.
    if (is_drive_path(path))
        return platform_texts::file_open_failed(path + ": not a regular file but a drive");
    // Opening for reading shares only reading and refuses anything that is not a disk file,
    // through the GetFileType check in open_device.
    auto device = open_device(path, OpenMode::Read);
    if (!device) return device.error();
    auto size = (*device)->size();
    if (!size) return size.error();
    OpenedPcFile opened;
    opened.device = std::move(*device);
    opened.size = *size;
    // An unreadable time is no error here: whatever last_write_seconds returns is stored as it is.
    opened.modified = last_write_seconds(path_of(path));
    return opened;
}

}  // namespace retrodisk
