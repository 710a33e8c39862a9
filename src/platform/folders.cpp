#include "platform/folders.h"

#include <system_error>

namespace retrodisk {

Result<void> make_folder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (!error && std::filesystem::is_directory(folder, error)) return {};
    return Error{"Folder create error.", {}, MessageIcon::Error, error ? error.message() : "not a folder"};
}

}  // namespace retrodisk
