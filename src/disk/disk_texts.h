// The message texts of drive access and imaging, in one place: the windows
// and the command line show the same words, and each failure is built here
// with its caption and icon. `detail` carries what the system said.
#pragma once

#include <cstdint>
#include <string>

#include "core/result.h"
#include "disk/device_state.h"
#include "platform/platform_texts.h"

namespace retrodisk::disk_texts {

// Captions.
extern const char* const CAPTION_ERROR;     // "Error"
extern const char* const CAPTION_ADMIN;     // "Admin ?"
extern const char* const CAPTION_QUESTION;  // "???"
extern const char* const CAPTION_WARNING;   // "Warning!"
extern const char* const CAPTION_WRITE_FILE;  // "Write to selected file!"

// Texts.
extern const char* const ACCESS_DENIED;     // "Access to drive denied"
extern const char* const SAVE_FILE_FAILED;  // "Save file failed."
extern const char* const WRITE_TO_DRIVE_FAILED;  // "Write to drive failed."
using platform_texts::FILE_OPEN_FAILED;  // "File open failed."
extern const char* const FILE_OPEN_ERROR;   // "File open error"
using platform_texts::READ_FAILED;   // "Read failed."
using platform_texts::WRITE_FAILED;  // "Write failed."
extern const char* const VERIFY_FAILED;     // "Verify failed."
extern const char* const MAP_UNUSABLE;      // "Read map unusable."

// Status texts while the imaging operations run.
extern const char* const STATUS_READING;        // "Reading from drive... Right click to abort"
extern const char* const STATUS_WRITING_DRIVE;  // "Writing to drive... Right click to abort "
extern const char* const STATUS_WRITING_FILE;   // "Writing to file... Right click to abort "
extern const char* const STATUS_CREATING;       // "Creating image file..."
extern const char* const STATUS_SWAPPING;       // "Swapping L-H... Right click to abort"
extern const char* const STATUS_CONVERTING;     // "File conversion... Right click to abort"
extern const char* const STATUS_VERIFYING;      // "Verifying..."

// Questions before writing onto a Device.
extern const char* const ARE_YOU_SURE;      // "Are you sure?"
extern const char* const PROBABLY_PC_DISK;  // "Probably PC disk!"
// "Write to drive N" (N the digit, or the drive's name on the command line).
std::string write_to_drive_caption(const std::string& drive);

// What a disk holds, in words for people ("Atari root sector"); scripts
// get the enumeration's name from content_kind_name.
const char* content_kind_words(ContentKind kind);

// Refusals of our own.
// The write guard's: a drive that holds the running system, one detection
// no longer lists as selected, one with a mounted volume left alone.
extern const char* const SYSTEM_DRIVE_REFUSED;   // "This drive holds the running system; nothing is ever written to it."
extern const char* const UNLISTED_DRIVE_REFUSED;  // "This drive is not in the drive list, ..."
extern const char* const MOUNTED_DRIVE_REFUSED;  // "This drive holds a mounted volume; unmount it first, or add --force."
// The window's question before a drive with a mounted volume.
extern const char* const MOUNTED_DRIVE_QUESTION;  // "This drive holds a mounted volume. Write to it all the same?"
Error drive_refused(const char* text, std::string caption);  // error icon
extern const char* const TARGET_IS_SOURCE;  // the image Device written onto itself

// Failures as values.
Error access_denied(std::string detail);          // "Admin ?: Access to drive denied" (error icon)
Error save_file_failed(std::string detail);       // "Error: Save file failed." (warning icon)
Error write_to_drive_failed(std::string detail);  // "Error: Write to drive failed." (warning icon)
Error file_open_failed(std::string detail);       // "Error: File open failed." (warning icon)
Error file_open_error(std::string detail);        // "???: File open error" (error icon)
Error read_failed(std::string detail);            // "Error: Read failed." (error icon)
Error write_failed_plain(std::string detail);     // "Error: Write failed." (error icon)
Error file_write_failed(std::string detail);      // "Error: Write failed." (warning icon), a file target
Error verify_failed(std::string detail);          // "Error: Verify failed." (error icon)
Error map_unusable(std::string detail);           // "Error: Read map unusable." (error icon)

// Before a write: "Image too large for the device." with "the image holds
// N sectors (B bytes) from sector S, the device only M sectors (B bytes)".
extern const char* const IMAGE_TOO_LARGE;  // "Image too large for the device."
Error image_too_large(std::uint64_t image_sectors, std::uint64_t start_sector, std::uint64_t device_sectors);
// "The image covers N sectors (B bytes); the last K sectors (B bytes) of
// the device stay untouched." (the exact sizes, also when they are few).
std::string untouched_after_write(std::uint64_t image_sectors, std::uint64_t untouched_sectors);

// Compressed image files (.gz, .zst); `name` is the file's path.
// Opening one as the selected Device is refused with this text, the path
// as the detail.
extern const char* const COMPRESSED_IMAGE_NOT_OPENABLE;  // "This image file is compressed (.gz, .zst): decompress it first ..."
Error compressed_image_not_openable(const std::string& name);
// Details of the failures of a compressed stream.
std::string compressed_data_broken(const std::string& name, const std::string& what);
std::string compressed_data_truncated(const std::string& name);
std::string compressed_not_in_order(const std::string& name, std::uint64_t offset, std::uint64_t expected);
std::string compressed_one_way(const std::string& name);
std::string compressed_level_outside(const std::string& name, int level, int lowest, int highest);
std::string compressed_after_end(const std::string& name);
std::string compressed_codec_failed(const std::string& name, const std::string& what);
// The status while a compressed image is decoded to find its length.
extern const char* const STATUS_MEASURING;  // "Measuring the compressed image..."
std::string measuring_stopped(const std::string& name);

}  // namespace retrodisk::disk_texts
