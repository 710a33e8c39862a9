/*
 * Looks at names with lstat, which reports a link itself, and removes them with unlink, which
 * removes a link itself and fails on a folder.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pc_paths.h"

#include "platform/platform_texts.h"

namespace retrodisk {

PcPathKind pc_path_kind(const std::string& path) {
    struct stat st{};
    // ENOTDIR (a part of the path is no folder) also counts as Missing. Any other failure, such as
    // no permission, is Other, so callers treat the name as in the way.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? PcPathKind::Missing : PcPathKind::Other;
    if (S_ISLNK(st.st_mode)) return PcPathKind::Link;
    if (S_ISDIR(st.st_mode)) return PcPathKind::Folder;
    if (S_ISREG(st.st_mode)) return PcPathKind::File;
    return PcPathKind::Other;
}

Result<void> remove_pc_name(const std::string& path) {
    if (::unlink(path.c_str()) != 0)
        return platform_texts::file_open_failed(path + ": " + std::strerror(errno));
    return {};
}

}  // namespace retrodisk
