/*
 * Defines the texts declared in app/texts.h, and builds the lines and captions that carry a number
 * by appending std::to_string of it.
 */
#include "app/texts.h"

namespace retrodisk {

const char* const HOME_PAGE_ADDRESS = "https://retrodisk.org/";
const char* const HELP_PAGE_PATH = "help\\help.htm";
const char* const MAIN_WINDOW_CAPTION = "Drive imaging, file transfer V 1.36";

namespace texts {

const char* const PROGRESS_BAR_FAILED = "Progress Bar Failed.";

const char* const NOTHING_SELECTED = "No drive or image file selected.";
const char* const SYSTEM_DRIVE_MARK = ", system";
const char* const SOURCE_IS_DEVICE =
    "The file to write is the selected image file itself. Choose another file.";

const char* const FILE_SELECTED = "File selected";
const char* const EMPTY = " ";
const char* const VARDEL_INIT_DONE = "Vardel disk initialised.";


// Only the number is turned into decimal text here; the caption's wording comes from disk_texts.
std::string write_to_drive_caption(int drive) { return disk_texts::write_to_drive_caption(std::to_string(drive)); }
std::string drive_selected(int drive) { return "Drive " + std::to_string(drive) + " selected"; }
// For example, sector_count_line(2048) gives "Sector count: 2048".
std::string sector_count_line(std::uint64_t count) { return "Sector count: " + std::to_string(count); }
std::string sector_count_set_line(std::uint64_t count) { return "Sec. count set: " + std::to_string(count); }

}  // namespace texts
}  // namespace retrodisk
