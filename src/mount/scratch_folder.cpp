/*
 * Makes a uniquely named folder under the system's temp folder with mkdtemp, leaving the path
 * empty on any failure, and removes it with everything inside on destruction.
 */
#include "mount/scratch_folder.h"

#include <cstdlib>
#include <string>

namespace retrodisk::mount {

ScratchFolder::ScratchFolder() {
    std::error_code error;
    const auto temp = std::filesystem::temp_directory_path(error);
    if (error) return;
    std::string pattern = (temp / "retrodisk-mount-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace retrodisk::mount
