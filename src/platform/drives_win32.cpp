// Windows drives: "\\.\PhysicalDrive0" to "\\.\PhysicalDrive9".
//
// Size, removable and product come from the disk driver; a drive whose
// driver answers neither request gets its size estimated from the Atari
// partition chain on its sector 0. `system` and `mounted` come from the
// disk extents of the drive-letter volumes.
#include <windows.h>
#include <winioctl.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <utility>
#include <set>
#include <vector>

#include "platform/drives.h"
#include "platform/platform_texts.h"
#include "platform/text_win32.h"

namespace retrodisk {
namespace {

constexpr DWORD PARTITION_INFO_BYTES = 144;      // PARTITION_INFORMATION_EX
constexpr DWORD DEVICE_DESCRIPTOR_BYTES = 1000;  // STORAGE_DEVICE_DESCRIPTOR and its texts
constexpr DWORD FIRST_EXTENT_GUESS = 8;
constexpr DWORD MAX_EXTENTS = 1024;              // more than any real volume spans

std::string drive_path(int n) { return "\\\\.\\PhysicalDrive" + std::to_string(n); }

class Handle {
public:
    explicit Handle(HANDLE h) : h_(h) {}
    ~Handle() {
        if (valid()) CloseHandle(h_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

// No read or write access: enough for device control, and allowed without
// administrator rights.
Handle open_for_query(const std::wstring& path) {
    return Handle(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
}

// Keeps "no disk in drive" boxes away while volumes and drives are asked.
class QuietErrors {
public:
    QuietErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &old_); }
    ~QuietErrors() { SetThreadErrorMode(old_, nullptr); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    DWORD old_ = 0;
};

struct DriverAnswer {
    std::uint64_t bytes = 0;
    bool removable = false;
    std::string product;
};

// The product text at `at` in the returned descriptor: up to its end, a
// zero byte or 30 characters, printable ASCII only.
std::string product_at(Bytes returned, std::size_t at) {
    std::string text;
    for (std::size_t i = at; i < returned.size() && text.size() < DRIVE_PRODUCT_CHARS && returned[i] != 0; ++i)
        text += (returned[i] >= 0x20 && returned[i] <= 0x7E) ? static_cast<char>(returned[i]) : '?';
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The partition information of the whole disk, then the storage device
// descriptor; both must answer.
std::optional<DriverAnswer> ask_driver(int n) {
    const Handle drive = open_for_query(widen(drive_path(n)));
    if (!drive.valid()) return std::nullopt;

    PARTITION_INFORMATION_EX partition{};
    static_assert(sizeof partition == PARTITION_INFO_BYTES);
    DWORD got = 0;
    if (!DeviceIoControl(drive.get(), IOCTL_DISK_GET_PARTITION_INFO_EX, nullptr, 0, &partition, sizeof partition, &got,
                         nullptr))
        return std::nullopt;

    STORAGE_PROPERTY_QUERY query{};
    static_assert(sizeof query == 12);
    query.PropertyId = StorageDeviceProperty;
    query.QueryType = PropertyStandardQuery;
    std::array<std::uint8_t, DEVICE_DESCRIPTOR_BYTES> descriptor{};
    got = 0;
    if (!DeviceIoControl(drive.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, descriptor.data(),
                         DEVICE_DESCRIPTOR_BYTES, &got, nullptr))
        return std::nullopt;

    const Bytes returned(descriptor.data(), std::min<std::size_t>(got, descriptor.size()));
    DriverAnswer answer;
    answer.bytes = static_cast<std::uint64_t>(partition.PartitionLength.QuadPart);
    constexpr std::size_t REMOVABLE_AT = offsetof(STORAGE_DEVICE_DESCRIPTOR, RemovableMedia);
    constexpr std::size_t PRODUCT_OFFSET_AT = offsetof(STORAGE_DEVICE_DESCRIPTOR, ProductIdOffset);
    if (returned.size() > REMOVABLE_AT) answer.removable = u8(returned, REMOVABLE_AT) != 0;
    if (returned.size() >= PRODUCT_OFFSET_AT + 4) {
        const std::uint32_t at = le32(returned, PRODUCT_OFFSET_AT);
        if (at != 0) answer.product = product_at(returned, at);
    }
    return answer;
}

// The disk numbers that the volume of drive letter `letter` lies on.
std::set<DWORD> disks_of_volume(wchar_t letter) {
    std::wstring path = L"\\\\.\\?:";
    path[4] = letter;
    const Handle volume = open_for_query(path);
    if (!volume.valid()) return {};
    constexpr std::size_t COUNT_AT = offsetof(VOLUME_DISK_EXTENTS, NumberOfDiskExtents);
    constexpr std::size_t EXTENTS_AT = offsetof(VOLUME_DISK_EXTENTS, Extents);
    constexpr std::size_t DISK_AT = offsetof(DISK_EXTENT, DiskNumber);
    DWORD room = FIRST_EXTENT_GUESS;
    std::vector<std::uint8_t> buffer;
    for (int attempt = 0; attempt < 2; ++attempt) {
        buffer.assign(EXTENTS_AT + room * sizeof(DISK_EXTENT), 0);
        DWORD got = 0;
        if (DeviceIoControl(volume.get(), IOCTL_VOLUME_GET_VOLUME_DISK_EXTENTS, nullptr, 0, buffer.data(),
                            static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            const Bytes returned(buffer.data(), std::min<std::size_t>(got, buffer.size()));
            if (returned.size() < EXTENTS_AT) return {};
            std::set<DWORD> disks;
            const std::uint32_t count = le32(returned, COUNT_AT);
            for (std::uint32_t k = 0; k < count; ++k) {
                const std::size_t at = EXTENTS_AT + k * sizeof(DISK_EXTENT) + DISK_AT;
                if (at + 4 > returned.size()) break;
                disks.insert(le32(returned, at));
            }
            return disks;
        }
        if (GetLastError() != ERROR_MORE_DATA || buffer.size() < EXTENTS_AT) return {};
        room = std::clamp<DWORD>(le32(buffer, COUNT_AT), room + 1, MAX_EXTENTS);
    }
    return {};
}

// The disks that hold the Windows folder.
std::set<DWORD> system_disks() {
    std::array<wchar_t, MAX_PATH + 1> folder{};
    const UINT length = GetWindowsDirectoryW(folder.data(), MAX_PATH);
    if (length < 2 || length > MAX_PATH || folder[1] != L':') return {};
    return disks_of_volume(folder[0]);
}

// The disks that hold any local drive letter's volume.
std::set<DWORD> mounted_disks() {
    std::set<DWORD> disks;
    const DWORD letters = GetLogicalDrives();
    for (int i = 0; i < 26; ++i) {
        if (!(letters & (1u << i))) continue;
        const wchar_t letter = static_cast<wchar_t>(L'A' + i);
        const wchar_t root[] = {letter, L':', L'\\', 0};
        const UINT type = GetDriveTypeW(root);
        if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE) continue;
        const std::set<DWORD> on = disks_of_volume(letter);
        disks.insert(on.begin(), on.end());
    }
    return disks;
}

class Win32DriveAccess final : public DriveAccess {
public:
    explicit Win32DriveAccess(DriveSizeEstimate estimate) : estimate_(std::move(estimate)) {}

    DriveInfo detect(int n) override {
        DriveInfo d;
        d.number = n;
        if (n < 0 || n >= DRIVE_COUNT) return d;
        d.path = drive_path(n);
        const QuietErrors quiet;
        if (const auto answer = ask_driver(n)) {
            d.sectors = answer->bytes / PHYSICAL_SECTOR;
            d.removable = answer->removable;
            d.product = answer->product;
        } else if (estimate_) {
            if (auto device = open_device(d.path, OpenMode::Read)) d.sectors = estimate_(**device);
        }
        const auto number = static_cast<DWORD>(n);
        d.system = system_disks().count(number) > 0;
        d.mounted = mounted_disks().count(number) > 0;
        return d;
    }

    Result<std::unique_ptr<BlockDevice>> open(int n, OpenMode mode) override {
        if (n < 0 || n >= DRIVE_COUNT)
            return platform_texts::file_open_failed("no drive " + std::to_string(n));
        return open_device(drive_path(n), mode);
    }

private:
    DriveSizeEstimate estimate_;
};

}  // namespace

std::unique_ptr<DriveAccess> system_drive_access(DriveSizeEstimate estimate) {
    return std::make_unique<Win32DriveAccess>(std::move(estimate));
}

}  // namespace retrodisk
