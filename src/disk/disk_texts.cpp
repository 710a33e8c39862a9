/*
 * Defines the texts declared in disk_texts.h and the functions that build Error values or detail
 * strings from them. Each failure function pairs a fixed text with a caption and an icon through
 * make, and the caller's detail is moved in unchanged. The image-size and compressed-image
 * functions compose their details from numbers and the file's path, with sectors_and_bytes shaping
 * every sector count. READ_FAILED, WRITE_FAILED and FILE_OPEN_FAILED come from platform_texts and
 * are not defined here.
 */
#include "disk/disk_texts.h"

#include <utility>

namespace retrodisk::disk_texts {

const char* const CAPTION_ERROR = "Error";
const char* const CAPTION_ADMIN = "Admin ?";
const char* const CAPTION_QUESTION = "???";
const char* const CAPTION_WARNING = "Warning!";
const char* const CAPTION_WRITE_FILE = "Write to selected file!";

const char* const ACCESS_DENIED = "Access to drive denied";
const char* const SAVE_FILE_FAILED = "Save file failed.";
const char* const WRITE_TO_DRIVE_FAILED = "Write to drive failed.";
const char* const FILE_OPEN_ERROR = "File open error";
const char* const VERIFY_FAILED = "Verify failed.";
const char* const MAP_UNUSABLE = "Read map unusable.";

const char* const STATUS_READING = "Reading from drive... Right click to abort";
// Unlike STATUS_READING, this text and the next one end in a space.
const char* const STATUS_WRITING_DRIVE = "Writing to drive... Right click to abort ";
const char* const STATUS_WRITING_FILE = "Writing to file... Right click to abort ";
const char* const STATUS_CREATING = "Creating image file...";
const char* const STATUS_SWAPPING = "Swapping L-H... Right click to abort";
const char* const STATUS_CONVERTING = "File conversion... Right click to abort";
const char* const STATUS_VERIFYING = "Verifying...";

const char* const ARE_YOU_SURE = "Are you sure?";
const char* const PROBABLY_PC_DISK = "Probably PC disk!";

const char* const TARGET_IS_SOURCE = "The target is the selected image file itself. Choose another file.";

const char* const SYSTEM_DRIVE_REFUSED = "This drive holds the running system; nothing is ever written to it.";
const char* const UNLISTED_DRIVE_REFUSED =
    "This drive is not in the drive list, so what it holds cannot be checked; nothing is written to it.";
const char* const MOUNTED_DRIVE_REFUSED = "This drive holds a mounted volume; unmount it first, or add --force.";
const char* const MOUNTED_DRIVE_QUESTION = "This drive holds a mounted volume. Write to it all the same?";

// The caller picks the caption, and the detail is left empty.
Error drive_refused(const char* text, std::string caption) { return Error{text, std::move(caption), MessageIcon::Error, ""}; }

// CONTENT_UNKNOWN breaks out of the switch, as would any value not listed, so both end on "nothing
// recognised".
const char* content_kind_words(ContentKind kind) {
    switch (kind) {
        case CONTENT_DOS_MBR: return "DOS master boot record";
        case CONTENT_VARDEL: return "Vardel disk";
        case CONTENT_GEMDOS: return "Atari root sector";
        case CONTENT_FAT16: return "FAT16 boot sector";
        case CONTENT_UNKNOWN: break;
    }
    return "nothing recognised";
}

// For example, drive "3" gives "Write to drive 3".
std::string write_to_drive_caption(const std::string& drive) { return "Write to drive " + drive; }

namespace {
// Every named failure below passes through here with its fixed text, caption and icon.
Error make(const char* text, const char* caption, MessageIcon icon, std::string detail) {
    return Error{text, caption, icon, std::move(detail)};
}
}  // namespace

Error access_denied(std::string detail) { return make(ACCESS_DENIED, CAPTION_ADMIN, MessageIcon::Error, std::move(detail)); }
// The save, drive-write, file-write and file_open_failed errors take the warning icon. The others
// in this group take the error icon.
Error save_file_failed(std::string detail) {
    return make(SAVE_FILE_FAILED, CAPTION_ERROR, MessageIcon::Warning, std::move(detail));
}
Error write_to_drive_failed(std::string detail) {
    return make(WRITE_TO_DRIVE_FAILED, CAPTION_ERROR, MessageIcon::Warning, std::move(detail));
}
Error file_open_failed(std::string detail) {
    return make(FILE_OPEN_FAILED, CAPTION_ERROR, MessageIcon::Warning, std::move(detail));
}
Error file_open_error(std::string detail) {
    return make(FILE_OPEN_ERROR, CAPTION_QUESTION, MessageIcon::Error, std::move(detail));
}
Error read_failed(std::string detail) { return make(READ_FAILED, CAPTION_ERROR, MessageIcon::Error, std::move(detail)); }
Error write_failed_plain(std::string detail) {
    return make(WRITE_FAILED, CAPTION_ERROR, MessageIcon::Error, std::move(detail));
}
// Same text as write_failed_plain, told apart only by the warning icon.
Error file_write_failed(std::string detail) {
    return make(WRITE_FAILED, CAPTION_ERROR, MessageIcon::Warning, std::move(detail));
}
Error verify_failed(std::string detail) { return make(VERIFY_FAILED, CAPTION_ERROR, MessageIcon::Error, std::move(detail)); }
Error map_unusable(std::string detail) { return make(MAP_UNUSABLE, CAPTION_ERROR, MessageIcon::Error, std::move(detail)); }

const char* const IMAGE_TOO_LARGE = "Image too large for the device.";

namespace {

// Uses the singular for exactly one: 1 gives "1 sector (512 bytes)", and 3 gives "3 sectors (1536
// bytes)".
std::string sectors_and_bytes(std::uint64_t sectors) {
    return std::to_string(sectors) + (sectors == 1 ? " sector (" : " sectors (") + std::to_string(sectors * 512) +
           " bytes)";
}

}  // namespace

// Example: image 100, start 50 and device 120 give "the image holds 100 sectors (51200 bytes) from
// sector 50, the device only 120 sectors (61440 bytes), 70 of them from sector 50; 30 sectors
// (15360 bytes) too many".
Error image_too_large(std::uint64_t image_sectors, std::uint64_t start_sector, std::uint64_t device_sectors) {
    std::string detail = "the image holds " + sectors_and_bytes(image_sectors);
    if (start_sector != 0) detail += " from sector " + std::to_string(start_sector);
    detail += ", the device only " + sectors_and_bytes(device_sectors);
    // The room left from the start is named only when the start lies inside the device and is not
    // 0.
    if (start_sector < device_sectors && start_sector != 0)
        detail += ", " + std::to_string(device_sectors - start_sector) + " of them from sector " +
                  std::to_string(start_sector);
    // The surplus clause appears only when image and start together pass the device's end.
    if (image_sectors + start_sector > device_sectors)
        detail += "; " + sectors_and_bytes(image_sectors + start_sector - device_sectors) + " too many";
    return make(IMAGE_TOO_LARGE, CAPTION_ERROR, MessageIcon::Error, std::move(detail));
}

// Example: 100 and 20 give "The image covers 100 sectors (51200 bytes); the last 20 sectors (10240
// bytes) of the device stay untouched."
std::string untouched_after_write(std::uint64_t image_sectors, std::uint64_t untouched_sectors) {
    return "The image covers " + sectors_and_bytes(image_sectors) + "; the last " +
           sectors_and_bytes(untouched_sectors) + " of the device stay untouched.";
}

const char* const COMPRESSED_IMAGE_NOT_OPENABLE =
    "This image file is compressed (.gz, .zst): decompress it first (gzip -dk, zstd -d) to open it.";

Error compressed_image_not_openable(const std::string& name) {
    // Pairs the warning icon with the error caption and puts the path in the detail.
    return Error{COMPRESSED_IMAGE_NOT_OPENABLE, CAPTION_ERROR, MessageIcon::Warning, name};
}

// These detail builders all start with the path and a colon, and the caller wraps each one in the
// failure it needs.
std::string compressed_data_broken(const std::string& name, const std::string& what) {
    return name + ": the compressed data is broken (" + what + ")";
}

std::string compressed_data_truncated(const std::string& name) {
    return name + ": the compressed data ends before its end mark (the file is cut short)";
}

// For example, offset 8192 with expected 4096 gives "byte 8192 offered where byte 4096 comes
// next".
std::string compressed_not_in_order(const std::string& name, std::uint64_t offset, std::uint64_t expected) {
    return name + ": a compressed image is written in order only (byte " + std::to_string(offset) +
           " offered where byte " + std::to_string(expected) + " comes next)";
}

std::string compressed_one_way(const std::string& name) {
    return name + ": a compressed image is only written here, or only read";
}

// For example, level 30 with bounds 1 and 22 gives "compression level 30 is outside 1 to 22".
std::string compressed_level_outside(const std::string& name, int level, int lowest, int highest) {
    return name + ": compression level " + std::to_string(level) + " is outside " + std::to_string(lowest) +
           " to " + std::to_string(highest);
}

std::string compressed_after_end(const std::string& name) {
    return name + ": the compressed stream was already ended";
}

std::string compressed_codec_failed(const std::string& name, const std::string& what) {
    return name + ": compression failed (" + what + ")";
}

// Shown while the length is measured, and measuring_stopped gives the detail when that is cut off.
const char* const STATUS_MEASURING = "Measuring the compressed image...";

std::string measuring_stopped(const std::string& name) {
    return name + ": stopped while its length was measured; nothing was written";
}

}  // namespace retrodisk::disk_texts
