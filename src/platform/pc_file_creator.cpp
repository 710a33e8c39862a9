/*
 * Creates the PC files that extraction and export write, after pc_path_kind says what the name
 * already holds. A missing name is created at once, and a folder or anything else that is no file
 * fails. A file or a link is put to the caller's question; on yes, remove_pc_name deletes the name
 * first, so that the exclusive create can succeed.
 */
#include "platform/pc_file_creator.h"

#include "platform/pc_paths.h"
#include "platform/platform_texts.h"

namespace retrodisk {
namespace {

Error in_the_way(const std::string& path, const char* what) {
    return platform_texts::file_open_failed(path + ": " + what);
}

}  // namespace

Result<NewPcFile> create_pc_file(const PcFileCreator& creator, const ReplaceQuestion& replace,
                                 const std::string& utf8_path) {
    NewPcFile made;
    switch (pc_path_kind(utf8_path)) {
    case PcPathKind::Missing: break;
    case PcPathKind::Folder: return in_the_way(utf8_path, "a folder of that name is there");
    case PcPathKind::Other: return in_the_way(utf8_path, "something that is no file is there by that name");
    case PcPathKind::File:
    case PcPathKind::Link:
        // An empty question counts as no: the name stays, and NewPcFile comes back with no device.
        if (!replace || !replace(utf8_path)) {
            made.skipped_because = PC_FILE_EXISTS;
            return made;
        }
        if (auto removed = remove_pc_name(utf8_path); !removed) return removed.error();
        break;
    }
    auto device = creator ? creator(utf8_path) : open_device(utf8_path, OpenMode::CreateNew);
    if (!device) return device.error();
    made.device = std::move(*device);
    return made;
}

}  // namespace retrodisk
