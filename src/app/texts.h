// The main window's own texts: message box texts and captions, status
// lines and the fixed addresses. One place, so the window and its tests
// say the same words. The texts the window shares with the command line
// (the imaging failures and questions) come from disk/disk_texts.h.
#pragma once

#include <cstdint>
#include <string>

#include "disk/disk_texts.h"

namespace retrodisk {

// The home page that "Homesite" opens.
extern const char* const HOME_PAGE_ADDRESS;
// The help page, relative to the working folder.
extern const char* const HELP_PAGE_PATH;  // "help\\help.htm"
// The main window's caption.
extern const char* const MAIN_WINDOW_CAPTION;  // "Drive imaging, file transfer V 1.36"

}  // namespace retrodisk

namespace retrodisk::texts {

// Start-up.
extern const char* const PROGRESS_BAR_FAILED;  // "Progress Bar Failed."
using disk_texts::CAPTION_ERROR;               // "Error"

// Questions before a destructive action.
using disk_texts::ARE_YOU_SURE;        // "Are you sure?"
using disk_texts::CAPTION_WRITE_FILE;  // "Write to selected file!"
using disk_texts::PROBABLY_PC_DISK;    // "Probably PC disk!"
using disk_texts::CAPTION_WARNING;     // "Warning!"

// Failures of the imaging operations.
using disk_texts::ACCESS_DENIED;     // "Access to drive denied"
using disk_texts::CAPTION_ADMIN;     // "Admin ?"
using disk_texts::SAVE_FILE_FAILED;  // "Save file failed."
inline const char* const& WRITE_FAILED = disk_texts::WRITE_TO_DRIVE_FAILED;  // "Write to drive failed."
using disk_texts::FILE_OPEN_FAILED;  // "File open failed."
using disk_texts::FILE_OPEN_ERROR;   // "File open error"
using disk_texts::CAPTION_QUESTION;  // "???"

// Refusals of our own.
extern const char* const NOTHING_SELECTED;   // "No drive or image file selected."
// Appended to the list line of the drive that holds the running system.
extern const char* const SYSTEM_DRIVE_MARK;
using disk_texts::TARGET_IS_SOURCE;  // "The target is the selected image file itself. Choose another file."
// "Write to sel'd" with the selected image file as the source.
extern const char* const SOURCE_IS_DEVICE;

// Info box and count line.
extern const char* const FILE_SELECTED;      // "File selected"
extern const char* const EMPTY;              // " ": a text control that is to look empty
// Status line after "Perform Init" wrote its layout.
extern const char* const VARDEL_INIT_DONE;   // "Vardel disk initialised."

// "Write to drive N".
std::string write_to_drive_caption(int drive);
// "Drive N selected".
std::string drive_selected(int drive);
// "Sector count: N".
std::string sector_count_line(std::uint64_t count);
// "Sec. count set: N".
std::string sector_count_set_line(std::uint64_t count);

}  // namespace retrodisk::texts
