/*
 * Carries the browser's reading side over a GemdosSession. start_session lists partitions,
 * choose_partition opens a volume and its root directory, and open_folder, folder_up and walk_to
 * move the current directory. Each of these keeps name_stack at one name per folder level below
 * the root. A session without a volume answers false to open_folder and folder_up, so
 * choose_partition has to succeed first.
 */
#include "atari/gemdos_session.h"

#include <algorithm>

#include "atari/atari_texts.h"
#include "atari/short_names.h"
#include "disk/sector_access.h"

namespace retrodisk {

std::string folder_path_text(const std::vector<ShortName>& name_stack, CodePage page) {
    if (name_stack.empty()) return atari_texts::ROOT;
    std::string text = "/";
    for (const ShortName& level : name_stack) text += path_part(level, page) + "/";
    return text;
}

void start_session(GemdosSession& session, std::unique_ptr<BlockDevice> device) {
    session.device.reset();
    // The device is wrapped in the raw layout of the session's state. A null device leaves the
    // session empty after the resets below.
    if (device) session.device = std::make_unique<ComposedDevice>(std::move(device), raw_layout(session.state));
    session.sector0.fill(0);
    session.volume.reset();
    session.name_stack.clear();
    session.selected_partition = -1;
    session.partitions.clear();
    if (!session.device) return;
    Sector0 as_read{};
    // A failed read lists partitions from an all-zero sector instead of failing.
    if (!session.device->read_at(0, as_read)) as_read.fill(0);
    PartitionListing listing =
        list_partitions(*session.device, as_read, session.state.content_kind, session.state.gemdos_swapped);
    session.sector0 = listing.sector0;
    session.partitions = std::move(listing.rows);
}

Result<void> choose_partition(GemdosSession& session, int row) {
    // The volume and path are dropped before any check, so every failing return leaves no volume
    // open.
    session.volume.reset();
    session.name_stack.clear();
    if (row < 0 || static_cast<std::size_t>(row) >= session.partitions.size() || !session.device)
        return atari_texts::volume_read_failed("no such partition.");
    session.selected_partition = row;
    const ListedPartition& p = session.partitions[static_cast<std::size_t>(row)];
    auto volume = FatVolume::open(*session.device, p.part_start, p.part_size, session.state.gemdos_swapped,
                                  session.code_page());
    if (!volume) return volume.error();
    Directory root;
    if (auto read = root.load_root(**volume); !read) return read.error();
    (*volume)->count_free_space();
    session.volume = std::move(*volume);
    session.directory = std::move(root);
    return {};
}

Result<bool> open_folder(GemdosSession& session, std::size_t q) {
    // `q` is a byte position in the loaded directory: the entry's DIR_ENTRY bytes must lie inside
    // what is held.
    if (!session.volume || q + DIR_ENTRY > session.directory.held_bytes()) return false;
    const DirEntry e = session.directory.entry(q);
    if (!e.is_directory()) return false;
    Directory folder;
    if (auto loaded = folder.load_subdirectory(*session.volume, e.first_cluster); !loaded) return loaded.error();
    session.directory = std::move(folder);
    session.name_stack.push_back(e.name);
    return true;
}

Result<bool> folder_up(GemdosSession& session) {
    if (!session.volume || session.directory.is_root()) return false;
    const auto parent = session.directory.parent_cluster();
    Directory up;
    // A folder without ".." (or one whose ".." leads nowhere) goes back to
    // the root.
    if (!parent || *parent == 0 || session.name_stack.size() <= 1) {
        if (auto read = up.load_root(*session.volume); !read) return read.error();
        session.directory = std::move(up);
        session.name_stack.clear();
        return true;
    }
    if (auto loaded = up.load_subdirectory(*session.volume, *parent); !loaded) return loaded.error();
    session.directory = std::move(up);
    session.name_stack.pop_back();
    return true;
}

std::optional<std::size_t> find_entry(const Directory& directory, const std::string& name, CodePage page) {
    const std::string wanted = ascii_upper(name);
    for (std::size_t q : directory.listed_positions())
        if (ascii_upper(dotted_name(directory.entry(q).name, page)) == wanted) return q;
    return std::nullopt;
}

Result<std::optional<std::size_t>> walk_to(GemdosSession& session, const std::string& path) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    // "/AUTO/GAMES.OLD" splits into "AUTO" and "GAMES.OLD". Empty pieces such as those around "//"
    // or a leading "/" are dropped, so "" and "/" give no parts and no position.
    while (at <= path.size()) {
        const std::size_t slash = std::min(path.find('/', at), path.size());
        if (slash > at) parts.push_back(path.substr(at, slash - at));
        at = slash + 1;
    }
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        found = find_entry(session.directory, parts[i], session.code_page());
        if (!found) return atari_texts::no_such_entry(parts[i], path);
        // The last part is only looked up, not opened, so it may name a file. Folders opened for
        // earlier parts stay open when a later part fails.
        if (i + 1 == parts.size()) break;
        auto opened = open_folder(session, *found);
        if (!opened) return opened.error();
        if (!*opened) return atari_texts::not_a_folder(parts[i], path);
    }
    return found;
}

}  // namespace retrodisk
