// The main window's own texts: message box texts and captions, status
// lines and the fixed addresses. One place, so the window and its tests
// say the same words.
#pragma once

#include <cstdint>
#include <string>

namespace retrodisk::texts {

// Start-up.
extern const char* const PROGRESS_BAR_FAILED;  // "Progress Bar Failed."
extern const char* const CAPTION_ERROR;        // "Error"

// Questions before a destructive action.
extern const char* const ARE_YOU_SURE;          // "Are you sure?"
extern const char* const CAPTION_WRITE_FILE;    // "Write to selected file!"
extern const char* const PROBABLY_PC_DISK;      // "Probably PC disk!"
extern const char* const CAPTION_WARNING;       // "Warning!"

// Failures of the imaging operations.
extern const char* const ACCESS_DENIED;      // "Access to drive denied"
extern const char* const CAPTION_ADMIN;      // "Admin ?"
extern const char* const SAVE_FILE_FAILED;   // "Save file failed."
extern const char* const WRITE_FAILED;       // "Write to drive failed."
extern const char* const FILE_OPEN_FAILED;   // "File open failed."
extern const char* const FILE_OPEN_ERROR;    // "File open error"
extern const char* const CAPTION_QUESTION;   // "???"

// Refusals of our own.
extern const char* const NOTHING_SELECTED;   // "No drive or image file selected."
extern const char* const SYSTEM_DRIVE;       // "This drive holds the running system. Writing to it is refused."
// Appended to the list line of the drive that holds the running system.
extern const char* const SYSTEM_DRIVE_MARK;
extern const char* const TARGET_IS_SOURCE;   // "The target is the selected image file itself. Choose another file."

// Info box and count line.
extern const char* const FILE_SELECTED;      // "File selected"
extern const char* const EMPTY;              // " ": a text control that is to look empty

// What a placeholder tool dialog shows in its static text 100.
extern const char* const LATER_VERSION;

// "Write to drive N".
std::string write_to_drive_caption(int drive);
// "Drive N selected".
std::string drive_selected(int drive);
// "Sector count: N".
std::string sector_count_line(std::uint32_t count);
// "Sec. count set: N".
std::string sector_count_set_line(std::uint32_t count);

}  // namespace retrodisk::texts
