#include "cli/cli_texts.h"

namespace retrodisk::cli_texts {

const char* const STOPPED_NOTHING_WRITTEN = "Stopped; nothing was written.";
const char* const CANCELLED_NOTHING_WRITTEN = "Cancelled; nothing was written.";
const char* const MOUNT_CAPTION = "Mount";
const char* const MOUNT_NOT_AVAILABLE = "Mounting is not available on this system yet.";
const char* const MOUNT_NOTHING_TO_SHOW = "No volume of this disk could be opened.";

const char* const NAME_A_LISTED_DRIVE = " Name it as drive:N from 'retrodisk drives'.";

const char* const SHA256_OF_DATA = "SHA-256 of the data: ";
const char* const SHA256_KEPT_IN = "SHA-256 kept in ";
const char* const SHA256_NOT_KEPT = "Could not keep the SHA-256 in ";

}  // namespace retrodisk::cli_texts
