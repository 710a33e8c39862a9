// The one door to a Device, for both faces.
//
// Selecting: a drive (by the entry detection listed for it, or by a path
// detection does not number) or an image file puts into the DeviceState
// what the operations need: number and path, size, geometry, data offset,
// and what sector 0 holds.
//
// Opening: the selected Device for reading, or, after the write guard, for
// writing. The guard refuses a drive that holds the running system and a
// drive that detection no longer lists as it was selected, and asks before
// a drive that holds a mounted volume (the window asks the user, the
// command line answers from --force). Image files pass it unasked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/result.h"
#include "disk/device_state.h"
#include "disk/drive_list.h"
#include "disk/recognition.h"
#include "disk/sector_access.h"
#include "platform/drives.h"

namespace retrodisk {

// What selecting a drive found. Sector 0 recognises as zeros (nothing)
// when the drive does not open or the read fails; the failure is kept.
struct DriveSelection {
    Recognition recognition;
    std::optional<Error> open_failure;
    std::optional<Error> read_failure;
};

// Selects `drive` as detection listed it: its number, path and size (the
// device's own when detection gives none), the default geometry or the one
// its sector 0 names, the start at 0, what it holds. The image format stays
// the caller's choice (the recognition's select_format suggests one).
DriveSelection select_drive(DeviceState& state, DriveAccess& drives, const DriveInfo& drive);

// The same for a drive detection does not number, reached by `path`;
// `holding_drive` is the listed drive it is a part of, if any.
DriveSelection select_unlisted_drive(DeviceState& state, const std::string& path, std::optional<int> holding_drive);

// Opens the image file at `path` in `format`: its data offset, geometry,
// sector count and what it holds go into `state`, which becomes an image
// file's. The recognition is returned; a file that does not open or read
// changes nothing and fails with "File open failed.". A compressed image
// (.gz, .zst, by its name) is refused: it must be decompressed first.
Result<Recognition> select_image_file(DeviceState& state, const std::string& path, ImageFormat format);

// The format "auto" picks for the image file at `path` (its first bytes).
Result<ImageFormat> guessed_image_format(const std::string& path);

// Opens the selected Device for reading: a listed drive by its number,
// anything else by its path. The error is the opener's own.
Result<std::unique_ptr<BlockDevice>> open_for_reading(const DeviceState& state, DriveAccess& drives);

// Opens the selected Device for reading and writing, for a browser whose
// writing actions each pass the guard before they write. With
// `fall_back_to_reading`, a Device that may only be read opens for reading.
Result<std::unique_ptr<BlockDevice>> open_for_browsing(const DeviceState& state, DriveAccess& drives,
                                                       bool fall_back_to_reading);

// The caption a write to the selected Device is asked and refused under:
// "Write to drive 1", the path of an unlisted drive, "Write to selected file!".
std::string write_caption(const DeviceState& state);

// The guard's question, answered by the face.
class WriteQuestions {
public:
    virtual ~WriteQuestions() = default;
    // The drive holds a mounted volume: true to write to it all the same.
    virtual bool write_to_mounted_drive(const std::string& caption) = 0;
};

// Why a write does not go ahead. `declined`: the question was answered no,
// which a window shows no message for.
struct WriteRefusal {
    Error error;
    bool declined = false;
};

// Leave to write to the selected Device: only the guard hands one out.
class WritePermit {
private:
    WritePermit() = default;
    friend std::variant<WritePermit, WriteRefusal> pass_write_guard(const DeviceState&, DriveAccess&,
                                                                            const std::string&, WriteQuestions&);
};

// The one write guard. `caption` heads its refusal and its question ("Write
// to drive 1", "Add files"). Image files pass; nothing selected passes to
// the opener, which refuses it.
std::variant<WritePermit, WriteRefusal> pass_write_guard(const DeviceState& state, DriveAccess& drives,
                                                         const std::string& caption, WriteQuestions& questions);

// Opens the selected Device for writing in `mode` (Write or ReadWrite).
Result<std::unique_ptr<BlockDevice>> open_for_writing(const DeviceState& state, DriveAccess& drives,
                                                      const WritePermit& permit, OpenMode mode = OpenMode::ReadWrite);

// The logical sectors of the selected Device over an opened handle, which
// the result owns: the data offset, word swap and halving of its layout.
std::unique_ptr<ComposedDevice> composed_device(const DeviceState& state, std::unique_ptr<BlockDevice> device);

}  // namespace retrodisk
