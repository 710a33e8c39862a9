// A walk down a folder tree of a FAT volume: depth first, each folder's
// entries in listing order, a folder walked right after its own entry. A
// folder that lies on the path of the walk already (a directory loop) is
// not entered again, so a broken disk cannot make the walk endless.
#pragma once

#include <cstdint>
#include <vector>

#include "atari/directory.h"
#include "atari/fat_volume.h"
#include "core/result.h"

namespace retrodisk {

enum class WalkStep { Next, Enter, End };

// What the walk does at each entry and folder.
class FolderWalkVisitor {
public:
    virtual ~FolderWalkVisitor() = default;
    // An entry of a folder being walked: Enter walks the folder it names
    // before the next entry, End ends the whole walk.
    virtual WalkStep entry(const DirEntry& e) = 0;
    // The folder of `e` lies on the path of the walk already: it is not entered.
    virtual void loop(const DirEntry& /*e*/) {}
    // The folder of `e` could not be read: true passes it over, false ends the walk.
    virtual bool unreadable(const DirEntry& e, const Error& error) = 0;
    // The folder of `e` was read: true walks it, false passes it over.
    virtual bool entered(const DirEntry& /*e*/) { return true; }
    // The walk is through with the folder of `e`.
    virtual void left(const DirEntry& /*e*/) {}
};

// Walks the folder of entry `folder` and every folder below it. `on_path`:
// the first clusters of the folders above it, which are not entered again.
// False when the visitor ended the walk.
bool walk_folder(FatVolume& volume, const DirEntry& folder, std::vector<std::uint32_t> on_path,
                 FolderWalkVisitor& visitor);

}  // namespace retrodisk
