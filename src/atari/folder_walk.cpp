#include "atari/folder_walk.h"

#include <algorithm>
#include <memory>

namespace retrodisk {
namespace {

// A folder being walked: its entry, its listing as loaded, and how far the
// walk is in it.
struct Level {
    DirEntry entry;
    Directory directory;
    std::vector<std::size_t> positions;
    std::size_t next = 0;
};

}  // namespace

bool walk_folder(FatVolume& volume, const DirEntry& folder, std::vector<std::uint32_t> on_path,
                 FolderWalkVisitor& visitor) {
    std::vector<std::unique_ptr<Level>> levels;
    // Enters the folder of `e` unless it loops, cannot be read or the
    // visitor passes it over; false ends the walk.
    auto enter = [&](const DirEntry& e) -> bool {
        if (std::find(on_path.begin(), on_path.end(), e.first_cluster) != on_path.end()) {
            visitor.loop(e);
            return true;
        }
        auto level = std::make_unique<Level>();
        level->entry = e;
        if (auto loaded = level->directory.load_subdirectory(volume, e.first_cluster); !loaded)
            return visitor.unreadable(e, loaded.error());
        if (!visitor.entered(e)) return true;
        level->positions = level->directory.listed_positions();
        on_path.push_back(e.first_cluster);
        levels.push_back(std::move(level));
        return true;
    };

    if (!enter(folder)) return false;
    while (!levels.empty()) {
        Level& level = *levels.back();
        if (level.next == level.positions.size()) {
            const DirEntry done = level.entry;
            levels.pop_back();
            on_path.pop_back();
            visitor.left(done);
            continue;
        }
        const DirEntry e = level.directory.entry(level.positions[level.next++]);
        switch (visitor.entry(e)) {
            case WalkStep::Next: break;
            case WalkStep::End: return false;
            case WalkStep::Enter:
                if (!enter(e)) return false;
                break;
        }
    }
    return true;
}

}  // namespace retrodisk
