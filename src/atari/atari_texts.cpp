/*
 * Builds the status lines and Error values that the header declares. Each Error is given, in
 * order, its text, caption, icon and detail.
 */
#include "atari/atari_texts.h"

#include "disk/disk_texts.h"

namespace retrodisk::atari_texts {

std::string free_space_line(unsigned long long used_kb, unsigned long long free_kb) {
    return "Used: " + std::to_string(used_kb) + " KB  Free: " + std::to_string(free_kb) + " KB";
}

Error access_denied(const std::string& detail) {
    // The drive's detail stays as given, under the administrator caption.
    return Error{disk_texts::ACCESS_DENIED, disk_texts::CAPTION_ADMIN, MessageIcon::Warning, detail};
}

Error image_open_failed(const std::string& file_and_reason) {
    // No detail: the file and the system's reason together form the caption.
    return Error{disk_texts::FILE_OPEN_FAILED, file_and_reason, MessageIcon::Warning, {}};
}

Error file_open_error(const std::string& pc_name, const std::string& detail) {
    return Error{"File open error.", pc_name, MessageIcon::Error, detail};
}

Error folder_create_error(const std::string& pc_name, const std::string& detail) {
    return Error{platform_texts::FOLDER_CREATE_ERROR, pc_name, MessageIcon::Error, detail};
}

Error bad_boot_sector(const std::string& why) {
    // Every volume-level error is captioned "Partition", with the cause appended to the text.
    return Error{"Not a usable FAT16 volume: " + why, "Partition", MessageIcon::Warning, {}};
}

Error volume_read_failed(const std::string& what) {
    return Error{"Read error: " + what, "Partition", MessageIcon::Warning, {}};
}

Error volume_write_failed(const std::string& what) {
    return Error{"Write error: " + what, "Partition", MessageIcon::Warning, {}};
}

Error broken_chain(const std::string& pc_name) {
    return Error{"The file's cluster chain is broken.", pc_name, MessageIcon::Error, {}};
}

Error folder_inside_itself(const std::string& pc_name) {
    return Error{"The folder lies inside itself.", pc_name, MessageIcon::Error, {}};
}
Error no_such_entry(const std::string& name, const std::string& path) {
    return Error{"No such file or folder.", name, MessageIcon::Error, path};
}
// One shared text, so a message can be matched against it.
const char* const NOT_A_FOLDER = "Not a folder.";
Error not_a_folder(const std::string& name, const std::string& path) {
    return Error{NOT_A_FOLDER, name, MessageIcon::Error, path};
}

namespace {
// 1 gives "1 file"; 0 or 2 give "0 files" or "2 files".
std::string files_text(unsigned long n) { return std::to_string(n) + (n == 1 ? " file" : " files"); }
}  // namespace

std::string extracted_line(unsigned long files, unsigned long skipped, bool stopped) {
    // (3, 1, true) gives "Stopped: 3 files extracted, 1 skipped."; (1, 0, false) gives "1 file
    // extracted."
    std::string line = std::string(stopped ? "Stopped: " : "") + files_text(files) + " extracted";
    if (skipped > 0) line += ", " + std::to_string(skipped) + " skipped";
    return line + ".";
}

std::string stopped_adding_line(int added, int chosen) {
    // The plural follows `chosen` only: (12, 40) gives "Stopped: 12 of 40 files added.", and (1,
    // 1) gives "Stopped: 1 of 1 file added."
    return "Stopped: " + std::to_string(added) + " of " + files_text(static_cast<unsigned long>(chosen)) + " added.";
}

}  // namespace retrodisk::atari_texts
