#include "platform/folders.h"

#include <system_error>

#include "platform/file_names.h"
#include "platform/pc_paths.h"
#include "platform/platform_texts.h"

namespace retrodisk {

Result<void> make_folder(const std::filesystem::path& folder) {
    // A link in the way is not entered: what is written below it would land
    // wherever it points.
    if (pc_path_kind(utf8_of(folder)) == PcPathKind::Link)
        return platform_texts::folder_create_error("a link is there by that name; it is not entered");
    std::error_code error;
    std::filesystem::create_directory(folder, error);
    if (!error && pc_path_kind(utf8_of(folder)) == PcPathKind::Folder) return {};
    return platform_texts::folder_create_error(error ? error.message() : "not a folder");
}

}  // namespace retrodisk
