#include "app/texts.h"

#include "app/main_window.h"

namespace retrodisk {

const char* const HOME_PAGE_ADDRESS = "https://retrodisk.org/";
const char* const HELP_PAGE_PATH = "help\\help.htm";
const char* const MAIN_WINDOW_CAPTION = "Drive imaging, file transfer V 1.36";

namespace texts {

const char* const PROGRESS_BAR_FAILED = "Progress Bar Failed.";
const char* const CAPTION_ERROR = "Error";

const char* const ARE_YOU_SURE = "Are you sure?";
const char* const CAPTION_WRITE_FILE = "Write to selected file!";
const char* const PROBABLY_PC_DISK = "Probably PC disk!";
const char* const CAPTION_WARNING = "Warning!";

const char* const ACCESS_DENIED = "Access to drive denied";
const char* const CAPTION_ADMIN = "Admin ?";
const char* const SAVE_FILE_FAILED = "Save file failed.";
const char* const WRITE_FAILED = "Write to drive failed.";
const char* const FILE_OPEN_FAILED = "File open failed.";
const char* const FILE_OPEN_ERROR = "File open error";
const char* const CAPTION_QUESTION = "???";

const char* const NOTHING_SELECTED = "No drive or image file selected.";
const char* const SYSTEM_DRIVE = "This drive holds the running system. Writing to it is refused.";
const char* const SYSTEM_DRIVE_MARK = ", system";
const char* const TARGET_IS_SOURCE = "The target is the selected image file itself. Choose another file.";

const char* const FILE_SELECTED = "File selected";
const char* const EMPTY = " ";

const char* const LATER_VERSION = "This dialog comes in a later version.";

std::string write_to_drive_caption(int drive) { return "Write to drive " + std::to_string(drive); }
std::string drive_selected(int drive) { return "Drive " + std::to_string(drive) + " selected"; }
std::string sector_count_line(std::uint32_t count) { return "Sector count: " + std::to_string(count); }
std::string sector_count_set_line(std::uint32_t count) { return "Sec. count set: " + std::to_string(count); }

}  // namespace texts
}  // namespace retrodisk
