/*
 * Looks at names through their attributes, where a reparse point reports its own attributes, so
 * any link or junction shows as Link whatever it points to. Names are removed as they are: a
 * folder link through the folder call, anything else through the file call.
 */
#include <windows.h>

#include "platform/pc_paths.h"
#include "platform/platform_texts.h"
#include "platform/text_win32.h"

namespace retrodisk {

PcPathKind pc_path_kind(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD code = GetLastError();
        // Only the two "not found" codes mean Missing; any other failure is Other, which callers
        // treat as something in the way.
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? PcPathKind::Missing : PcPathKind::Other;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return PcPathKind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return PcPathKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return PcPathKind::Other;
    return PcPathKind::File;
}

Result<void> remove_pc_name(const std::string& path) {
    const std::wstring wide = widen(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    // A link to a folder is removed as a folder is; what it points to stays.
    const bool folder_link = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                             (attributes & FILE_ATTRIBUTE_DIRECTORY);
    // DeleteFileW does not remove a folder, so a folder link needs RemoveDirectoryW. When the
    // attributes cannot be read, DeleteFileW is tried and its failure reported.
    if (!(folder_link ? RemoveDirectoryW(wide.c_str()) : DeleteFileW(wide.c_str())))
        return platform_texts::file_open_failed(path + ": " + win32_error_text(GetLastError()));
    return {};
}

}  // namespace retrodisk
