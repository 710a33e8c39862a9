// The Vardel volumes' own words: message texts, captions and status
// lines, in one place so the browser, the initialisation dialog and the
// command line say the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/result.h"

namespace retrodisk::vardel_texts {

// Opening the Device.
extern const char* const ACCESS_DENIED;       // "Access to drive denied"
extern const char* const CAPTION_ADMIN;       // "Admin ?"

// Refusals of the format's rules.
extern const char* const NO_PLACE_IN_VARDEL;  // "No place in vardel!"
extern const char* const NO_PLACE_IN_CAT;     // "No place in CAT!"
extern const char* const CAPTION_SAVE_ERROR;  // "Save error"
extern const char* const NAME_EXISTS;         // "Name already exists!" (caption: the name)
extern const char* const NOT_LAST_FILE;       // "Not last file!" (caption: the name)
extern const char* const FILE_TOO_LONG;       // more units than a CAT entry can count
// A CAT header that does not carry its Vardel's letter and first cylinder:
// the geometry places the Vardels wrongly, so nothing is written. `hint`
// tells the face's way to the right geometry.
Error cat_misplaced(char letter, std::string_view hint);
extern const char* const GUESS_GEO_HINT;      // the browser's hint: "Guess geo."
extern const char* const CAT_NOT_HERE;        // the browser's status line for such a CAT
// A line for a listing whose CAT headers do not match (count of Vardels).
std::string misplaced_cats(unsigned count);
// Sector 0 holds no Vardel table (no A, B, C in the first three entries).
Error no_vardel_table(std::string_view device, std::string_view holds);

// The browser's status line.
extern const char* const NOT_GUESSED;         // "Not guessed."
std::string files_erased(unsigned count);     // "N files erased."
std::string guessed(std::uint32_t n);         // "N is Sec/tr*Heads "
// "UFinfo" once a guess has left no Vardel chosen.
extern const char* const NO_VARDEL_CHOSEN;    // "No Vardel chosen."

// Disk initialisation.
extern const char* const ARE_YOU_SURE;        // "Are you sure?"
extern const char* const CAPTION_DATA_LOSS;   // "DATA LOSS DANGER!"
extern const char* const PROBABLY_PC_DISK;    // "Probably PC disk!"
extern const char* const CAPTION_WARNING;     // "Warning!"
extern const char* const INIT_DONE;           // the status of a finished init (command line, dialog 201)
extern const char* const CAPTION_INIT_REFUSED;
extern const char* const VARDELS_PAST_END;    // the layout does not fit the disk
extern const char* const CYLINDER_TOO_HIGH;   // a first cylinder beyond 65535
extern const char* const CAT_LARGER_THAN_VARDEL;
extern const char* const NO_GEOMETRY;         // heads or sectors per track 0

// Device transfers.
extern const char* const READ_FAILED;         // "Read from drive failed."
extern const char* const WRITE_FAILED;        // "Write to drive failed."
extern const char* const CAPTION_ERROR;       // "Error"

Error access_denied(std::string detail = {});
Error save_error(const char* text);
// "Name already exists!" / "Not last file!" with the 15-character name as caption.
Error named(const char* text, std::string_view name);
// A failed Device transfer, keeping what the system said.
Error read_failed(const Error& cause);
Error write_failed(const Error& cause);
Error init_refused(const char* text, std::string detail = {});

}  // namespace retrodisk::vardel_texts
