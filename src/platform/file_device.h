// Image files and physical drives as BlockDevices.
//
// The same class serves both: a drive is a file the system opens by its
// device path, whose size comes from the disk driver. On Windows, drive
// transfers are whole sectors in sector-aligned buffers (a request that is
// not is read-modify-written through one); on POSIX, block devices take
// any request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "disk/block_device.h"

namespace retrodisk {

// An existing image file opened to write (Write, ReadWrite) is a Device
// and keeps its length, as a drive does: a write past its end is refused.
enum class OpenMode {
    Read,       // existing, read only, others may read
    Write,      // existing, write only, others may read and write
    ReadWrite,  // existing, read and write, others may read and write
    Create,     // new or emptied, read and write
    Resume,     // new or as it is (not emptied), read and write, grows: a read taken up again
    CreateNew,  // new only, read and write: a name that is there (a link too) fails, no link is followed
};

// Opens `path` as a BlockDevice. A folder, a pipe or a socket is refused
// (the open never waits for a partner). Failure carries the system's reason
// in Error::detail; callers put their own text and caption on it.
Result<std::unique_ptr<BlockDevice>> open_device(const std::string& path, OpenMode mode);

// Creates a new PC file at a UTF-8 path for writing, as
// open_device(path, OpenMode::CreateNew) does. The extractions take one so
// that tests can hand in a folder that fills up; left empty, they use
// open_device. The rule around it is create_pc_file (pc_file_creator.h).
using PcFileCreator = std::function<Result<std::unique_ptr<BlockDevice>>(const std::string& utf8_path)>;

// A PC file opened for reading, with what one look at it told: its size and
// its last-write time in seconds since 1970 (UTC), when the system gave one.
struct OpenedPcFile {
    std::unique_ptr<BlockDevice> device;
    std::uint64_t size = 0;
    std::optional<std::int64_t> modified;
};
// Anything but a regular file is refused (a folder, a pipe, a socket, a
// device), before a byte is read and without waiting; failure carries the
// reason in Error::detail.
Result<OpenedPcFile> open_pc_file(const std::string& utf8_path);

// The refusal of a write of `size` bytes at `offset` into an image file of
// `length` bytes opened as a Device, which keeps its length.
Error past_the_end(const std::string& path, std::uint64_t offset, std::size_t size, std::uint64_t length);

// Writes `bytes` into a new file beside `path` (its name with ".new"
// added), pushes it to the disk and renames it over `path`: `path` holds
// the old bytes or the new ones, never a part of them.
Result<void> replace_file(const std::string& path, Bytes bytes);
// Renames `from` over `to`, which may be there already.
Result<void> rename_over(const std::string& from, const std::string& to);

// True for the system's names of physical drives: "\\.\PhysicalDriveN",
// "/dev/...", as opposed to image files.
bool is_drive_path(const std::string& path);

}  // namespace retrodisk
