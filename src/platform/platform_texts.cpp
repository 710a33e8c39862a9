#include "platform/platform_texts.h"

namespace retrodisk::platform_texts {

Error file_open_failed(std::string detail) {
    return Error{FILE_OPEN_FAILED, "Error", MessageIcon::Error, std::move(detail)};
}

}  // namespace retrodisk::platform_texts
