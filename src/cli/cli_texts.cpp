#include "cli/cli_texts.h"

namespace retrodisk::cli_texts {

const char* const STOPPED_NOTHING_WRITTEN = "Stopped; nothing was written.";
const char* const CANCELLED_NOTHING_WRITTEN = "Cancelled; nothing was written.";

const char* const NAME_A_LISTED_DRIVE = " Name it as drive:N from 'retrodisk drives'.";

}  // namespace retrodisk::cli_texts
