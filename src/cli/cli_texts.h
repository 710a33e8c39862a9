// The command line's own messages, in one place. Texts that the windows
// show too live in the engine's texts files and are used from there.
#pragma once

namespace retrodisk::cli_texts {

// After a question before writing was not answered yes.
extern const char* const STOPPED_NOTHING_WRITTEN;    // "Stopped; nothing was written."
extern const char* const CANCELLED_NOTHING_WRITTEN;  // "Cancelled; nothing was written."

// Added to the write guard's refusal of a drive detection does not list.
extern const char* const NAME_A_LISTED_DRIVE;  // " Name it as drive:N from 'retrodisk drives'."

// mount
extern const char* const MOUNT_CAPTION;            // "Mount"
extern const char* const MOUNT_NOT_AVAILABLE;      // "Mounting is not available on this system yet."
extern const char* const MOUNT_NOTHING_TO_SHOW;    // "No volume of this disk could be opened."
// The hash of the sectors an imaging command moved: "SHA-256 of the data: "
// and 64 hex digits, on stderr.
extern const char* const SHA256_OF_DATA;  // "SHA-256 of the data: "
// What --sha256 keeps beside the image: "SHA-256 kept in " and the name.
extern const char* const SHA256_KEPT_IN;  // "SHA-256 kept in "
// The hash file could not be written: "Could not keep the SHA-256 in ".
extern const char* const SHA256_NOT_KEPT;  // "Could not keep the SHA-256 in "

}  // namespace retrodisk::cli_texts
