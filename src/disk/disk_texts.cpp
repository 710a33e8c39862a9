#include "disk/disk_texts.h"

#include <utility>

namespace retrodisk::disk_texts {

const char* const CAPTION_ERROR = "Error";
const char* const CAPTION_ADMIN = "Admin ?";
const char* const CAPTION_QUESTION = "???";
const char* const CAPTION_WARNING = "Warning!";
const char* const CAPTION_WRITE_FILE = "Write to selected file!";

const char* const ACCESS_DENIED = "Access to drive denied";
const char* const SAVE_FILE_FAILED = "Save file failed.";
const char* const WRITE_TO_DRIVE_FAILED = "Write to drive failed.";
const char* const FILE_OPEN_ERROR = "File open error";
const char* const READ_FAILED = "Read failed.";
const char* const WRITE_FAILED = "Write failed.";
const char* const VERIFY_FAILED = "Verify failed.";

const char* const ARE_YOU_SURE = "Are you sure?";
const char* const PROBABLY_PC_DISK = "Probably PC disk!";

const char* const TARGET_IS_SOURCE = "The target is the selected image file itself. Choose another file.";

const char* content_kind_words(ContentKind kind) {
    switch (kind) {
        case CONTENT_DOS_MBR: return "DOS master boot record";
        case CONTENT_VARDEL: return "Vardel disk";
        case CONTENT_GEMDOS: return "Atari root sector";
        case CONTENT_FAT16: return "FAT16 boot sector";
        case CONTENT_UNKNOWN: break;
    }
    return "nothing recognised";
}

std::string write_to_drive_caption(const std::string& drive) { return "Write to drive " + drive; }

namespace {
Error make(const char* text, const char* caption, MessageIcon icon, std::string detail) {
    return Error{text, caption, icon, std::move(detail)};
}
}  // namespace

Error access_denied(std::string detail) { return make(ACCESS_DENIED, CAPTION_ADMIN, MessageIcon::Error, std::move(detail)); }
Error save_file_failed(std::string detail) {
    return make(SAVE_FILE_FAILED, CAPTION_ERROR, MessageIcon::Warning, std::move(detail));
}
Error write_to_drive_failed(std::string detail) {
    return make(WRITE_TO_DRIVE_FAILED, CAPTION_ERROR, MessageIcon::Warning, std::move(detail));
}
Error file_open_failed(std::string detail) {
    return make(FILE_OPEN_FAILED, CAPTION_ERROR, MessageIcon::Warning, std::move(detail));
}
Error file_open_error(std::string detail) {
    return make(FILE_OPEN_ERROR, CAPTION_QUESTION, MessageIcon::Error, std::move(detail));
}
Error read_failed(std::string detail) { return make(READ_FAILED, CAPTION_ERROR, MessageIcon::Error, std::move(detail)); }
Error write_failed_plain(std::string detail) {
    return make(WRITE_FAILED, CAPTION_ERROR, MessageIcon::Error, std::move(detail));
}
Error file_write_failed(std::string detail) {
    return make(WRITE_FAILED, CAPTION_ERROR, MessageIcon::Warning, std::move(detail));
}
Error verify_failed(std::string detail) { return make(VERIFY_FAILED, CAPTION_ERROR, MessageIcon::Error, std::move(detail)); }

}  // namespace retrodisk::disk_texts
