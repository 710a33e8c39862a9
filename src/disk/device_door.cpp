/*
 * Fills a DeviceState from a listed drive, a drive path that detection does not number, or an
 * image file, and then opens the selected Device for reading, browsing or writing. Selecting a
 * drive opens it once to read its size and sector 0. It then takes the geometry sector 0 names, or
 * a default one for the size. Selecting an image file probes the file in the given format instead.
 * Writing must pass pass_write_guard first: only the guard can make the WritePermit that
 * open_for_writing takes.
 */
#include "disk/device_door.h"

#include <vector>

#include "disk/compressed_image.h"
#include "disk/disk_texts.h"
#include "disk/geometry.h"
#include "disk/hdf.h"
#include "disk/imaging.h"

namespace retrodisk {
namespace {

// Sector 0 of an opened drive into `selection`; zeros when it cannot be read.
std::vector<std::uint8_t> read_sector0(BlockDevice& drive, DriveSelection& selection) {
    std::vector<std::uint8_t> sector0(PHYSICAL_SECTOR, 0);
    if (auto read = drive.read_at(0, sector0); !read) {
        selection.read_failure = read.error();
        // Cleared again, so nothing the failed read left in the buffer is recognised.
        std::fill(sector0.begin(), sector0.end(), 0);
    }
    return sector0;
}

// What selecting any drive sets once its size and sector 0 are known.
void take_drive(DeviceState& state, std::uint64_t sectors, DriveSelection& selection, Bytes sector0) {
    state.sector_count = sectors;
    // Every drive selection starts at sector 0, whatever an earlier selection used.
    state.start_sector = 0;
    selection.recognition = recognise_drive(sector0);
    // The geometry sector 0 names wins; without one, default_geometry derives one from the sector
    // count.
    const Geometry g = selection.recognition.geometry.value_or(default_geometry(sectors));
    state.sectors_per_track = g.sectors_per_track;
    state.heads = g.heads;
    state.cylinders = g.cylinders;
    state.content_kind = selection.recognition.content_kind;
    state.gemdos_swapped = selection.recognition.gemdos_swapped;
}

std::uint64_t device_sectors(BlockDevice& device) {
    auto size = device.size();
    // A size that cannot be read counts as 0 sectors. The division drops a partial last sector: a
    // size of two and a half sectors gives 2.
    return size ? *size / PHYSICAL_SECTOR : 0;
}

// The drive whose detection entry decides what a write to the selected
// drive may do: the drive itself, or the listed drive an unlisted part
// belongs to. Nothing when there is none to check.
std::optional<DriveInfo> entry_to_check(const DeviceState& state, DriveAccess& drives) {
    // Detection runs again here. If the number now lists a path other than the one selected,
    // nothing is returned and the guard refuses the write.
    if (state.is_listed_drive()) {
        DriveInfo now = drives.detect(state.device_number);
        if (now.path != state.device_path) return std::nullopt;
        return now;
    }
    // An unlisted drive is checked through the listed drive that holds it. DEVICE_NONE (111) lies
    // outside 0 to DRIVE_COUNT-1, so a drive without a holder gets no entry.
    if (state.holding_drive >= 0 && state.holding_drive < DRIVE_COUNT) return drives.detect(state.holding_drive);
    return std::nullopt;
}

}  // namespace

// Detection's sector count is used when it is nonzero; only a 0 makes the opened device report its
// own size. A drive that does not open is still selected, with zeros for sector 0 and the failure
// kept in the selection.
DriveSelection select_drive(DeviceState& state, DriveAccess& drives, const DriveInfo& drive) {
    state.device_number = drive.number;
    state.device_path = drive.path;
    // Clears what an earlier unlisted drive or image file selection left; image_format stays as it
    // was.
    state.holding_drive = DEVICE_NONE;
    state.data_offset = 0;
    DriveSelection selection;
    std::vector<std::uint8_t> sector0(PHYSICAL_SECTOR, 0);
    std::uint64_t sectors = drive.sectors;
    if (auto opened = drives.open(drive.number, OpenMode::Read); opened) {
        sector0 = read_sector0(**opened, selection);
        if (sectors == 0) sectors = device_sectors(**opened);
    } else {
        selection.open_failure = opened.error();
    }
    state.listed_sectors = sectors;
    take_drive(state, sectors, selection, sector0);
    return selection;
}

// Opened by path, so the size always comes from the device itself. Without a holding drive, the
// guard later finds no entry and refuses writes.
DriveSelection select_unlisted_drive(DeviceState& state, const std::string& path, std::optional<int> holding_drive) {
    state.device_number = DEVICE_UNLISTED_DRIVE;
    state.device_path = path;
    state.holding_drive = holding_drive.value_or(DEVICE_NONE);
    state.data_offset = 0;
    DriveSelection selection;
    std::vector<std::uint8_t> sector0(PHYSICAL_SECTOR, 0);
    std::uint64_t sectors = 0;
    if (auto opened = open_device(path, OpenMode::Read); opened) {
        sector0 = read_sector0(**opened, selection);
        sectors = device_sectors(**opened);
    } else {
        selection.open_failure = opened.error();
    }
    // 0 marks this selection as having no listed size, unlike select_drive.
    state.listed_sectors = 0;
    take_drive(state, sectors, selection, sector0);
    return selection;
}

// Every check comes before the state is touched. A compressed name, a failed open or a failed
// probe returns early and leaves the earlier selection whole.
Result<Recognition> select_image_file(DeviceState& state, const std::string& path, ImageFormat format) {
    if (compression_of_name(path) != Compression::None) return disk_texts::compressed_image_not_openable(path);
    auto file = open_device(path, OpenMode::Read);
    // The error's detail is shown when it has one, else its text.
    if (!file) return disk_texts::file_open_failed(file.error().detail.empty() ? file.error().text : file.error().detail);
    auto probe = probe_image(**file, format);
    if (!probe) return probe.error();
    state.device_number = DEVICE_IMAGE_FILE;
    state.device_path = path;
    state.holding_drive = DEVICE_NONE;
    state.image_format = format;
    // The sectors begin at the probe's data offset in the file.
    state.data_offset = probe->data_offset;
    state.cylinders = probe->geometry.cylinders;
    state.heads = probe->geometry.heads;
    state.sectors_per_track = probe->geometry.sectors_per_track;
    state.sector_count = probe->sector_count;
    state.listed_sectors = 0;
    state.start_sector = 0;
    state.gemdos_swapped = probe->recognition.gemdos_swapped;
    state.content_kind = probe->recognition.content_kind;
    return probe->recognition;
}

Result<ImageFormat> guessed_image_format(const std::string& path) {
    if (compression_of_name(path) != Compression::None) return disk_texts::compressed_image_not_openable(path);
    auto file = open_device(path, OpenMode::Read);
    if (!file) return disk_texts::file_open_failed(file.error().detail.empty() ? file.error().text : file.error().detail);
    // Only the first IMAGE_PROBE_BYTES bytes are read.
    std::vector<std::uint8_t> first(IMAGE_PROBE_BYTES);
    auto got = (*file)->read_at(0, first);
    if (!got) return disk_texts::file_open_failed(got.error().detail.empty() ? got.error().text : got.error().detail);
    // Cut to the count read, so a shorter file is guessed from what it holds.
    first.resize(*got);
    return guess_image_format(first);
}

Result<std::unique_ptr<BlockDevice>> open_for_reading(const DeviceState& state, DriveAccess& drives) {
    if (state.is_listed_drive()) return drives.open(state.device_number, OpenMode::Read);
    // A listed drive needs no path; any other selection with an empty path is refused here before
    // open_device sees it.
    if (state.is_none() || state.device_path.empty()) return disk_texts::access_denied("no drive or image file selected");
    return open_device(state.device_path, OpenMode::Read);
}

Result<std::unique_ptr<BlockDevice>> open_for_browsing(const DeviceState& state, DriveAccess& drives,
                                                       bool fall_back_to_reading) {
    if (state.is_none() || (!state.is_listed_drive() && state.device_path.empty()))
        return disk_texts::access_denied("no drive or image file selected");
    auto opened = state.is_listed_drive() ? drives.open(state.device_number, OpenMode::ReadWrite)
                                          : open_device(state.device_path, OpenMode::ReadWrite);
    // A read-write open that succeeds is returned. A failure is returned as it is, unless falling
    // back is asked for; the Device is then opened again for reading through open_for_reading.
    if (opened || !fall_back_to_reading) return opened;
    return open_for_reading(state, drives);
}

// A listed drive is named by its number and an unlisted drive by its path; an image file or no
// selection gets the fixed file caption.
std::string write_caption(const DeviceState& state) {
    if (state.is_listed_drive()) return disk_texts::write_to_drive_caption(std::to_string(state.device_number));
    if (state.is_drive()) return disk_texts::write_to_drive_caption(state.device_path);
    return disk_texts::CAPTION_WRITE_FILE;
}

std::variant<WritePermit, WriteRefusal> pass_write_guard(const DeviceState& state, DriveAccess& drives,
                                                         const std::string& caption, WriteQuestions& questions) {
    // An image file is not asked about; nothing selected is the opener's to refuse.
    if (!state.is_drive()) return WritePermit{};
    const std::optional<DriveInfo> entry = entry_to_check(state, drives);
    // No entry: an unlisted drive without a holder, or a listed drive that detection now gives
    // another path.
    if (!entry) return WriteRefusal{disk_texts::drive_refused(disk_texts::UNLISTED_DRIVE_REFUSED, caption)};
    if (entry->system) return WriteRefusal{disk_texts::drive_refused(disk_texts::SYSTEM_DRIVE_REFUSED, caption)};
    // Only a mounted drive reaches the question. A no answer is the only refusal marked declined;
    // the two refusals above it are never asked.
    if (entry->mounted && !questions.write_to_mounted_drive(caption))
        return WriteRefusal{disk_texts::drive_refused(disk_texts::MOUNTED_DRIVE_REFUSED, caption), true};
    return WritePermit{};
}

Result<std::unique_ptr<BlockDevice>> open_for_writing(const DeviceState& state, DriveAccess& drives,
                                                      const WritePermit& /*permit*/, OpenMode mode) {
    // The permit is never read; taking it only makes the caller pass the guard first. A listed
    // drive opens by number, everything else by path.
    if (state.is_listed_drive()) return drives.open(state.device_number, mode);
    return open_device(state.device_path, mode);
}

// The layout is taken from the state as it is at this call.
std::unique_ptr<ComposedDevice> composed_device(const DeviceState& state, std::unique_ptr<BlockDevice> device) {
    return std::make_unique<ComposedDevice>(std::move(device), logical_layout(state));
}

}  // namespace retrodisk
