/*
 * Each builder pairs its fixed text with a caption, an icon and the caller's detail. Open, read
 * and write failures are captioned "Error", the file time warning is captioned with the file's
 * name, and the folder error gets no caption.
 */
#include "platform/platform_texts.h"

namespace retrodisk::platform_texts {

Error file_open_failed(std::string detail) {
    return Error{FILE_OPEN_FAILED, "Error", MessageIcon::Error, std::move(detail)};
}

Error read_failed(std::string detail) { return Error{READ_FAILED, "Error", MessageIcon::Error, std::move(detail)}; }

Error write_failed(std::string detail) { return Error{WRITE_FAILED, "Error", MessageIcon::Error, std::move(detail)}; }

Error file_time_not_set(std::string file_name, std::string detail) {
    return Error{FILE_TIME_NOT_SET, std::move(file_name), MessageIcon::Warning, std::move(detail)};
}

Error folder_create_error(std::string detail) {
    return Error{FOLDER_CREATE_ERROR, {}, MessageIcon::Error, std::move(detail)};
}

}  // namespace retrodisk::platform_texts
