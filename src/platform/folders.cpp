#include "platform/folders.h"

#include <system_error>

#include "platform/file_names.h"
#include "platform/pc_paths.h"

namespace retrodisk {

Result<void> make_folder(const std::filesystem::path& folder) {
    // A link in the way is not entered: what is written below it would land
    // wherever it points.
    if (pc_path_kind(utf8_of(folder)) == PcPathKind::Link)
        return Error{"Folder create error.", {}, MessageIcon::Error, "a link is there by that name; it is not entered"};
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (!error && pc_path_kind(utf8_of(folder)) == PcPathKind::Folder) return {};
    return Error{"Folder create error.", {}, MessageIcon::Error, error ? error.message() : "not a folder"};
}

}  // namespace retrodisk
