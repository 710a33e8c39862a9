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

}  // namespace retrodisk::cli_texts
