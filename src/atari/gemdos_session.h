// What the GemDos browser holds while it is open, shared by its reading
// side (partition list, folders, extraction) and its writing side (adding
// files and folders, the partition operations):
//   the open Device, its sector 0 as the working copy, the listed
//   partitions and the chosen one, the open volume, the current directory
//   and the path of folders down to it, and the destination folder on the PC.
// The engine parts only; the dialog's lines and statics are the controller's.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "atari/directory.h"
#include "atari/fat_volume.h"
#include "atari/partition_table.h"
#include "disk/block_device.h"
#include "disk/device_state.h"

namespace retrodisk {

struct GemdosSession {
    explicit GemdosSession(DeviceState& device_state) : state(device_state) {}

    // The selected Device's record: gemdos_swapped, content_kind,
    // swap_bytes_on_copy, sector_count.
    DeviceState& state;
    // Opened read and write when the browser starts, closed when it ends:
    // the raw sectors of the disk, from an image file's data offset.
    std::unique_ptr<BlockDevice> device;
    // The working copy of sector 0 (working_sector0: swapped back on a
    // "GemDos SW" disk), changed by the partition-table operations.
    Sector0 sector0{};
    std::vector<ListedPartition> partitions;
    int selected_partition = -1;
    // The volume of the chosen partition, or none.
    std::unique_ptr<FatVolume> volume;
    // The directory the file list shows.
    Directory directory;
    // The folders from the root down to the current directory, one per level.
    std::vector<ShortName> name_stack;
    // The destination folder of extractions (UTF-8); empty: the current folder.
    std::string dest_path;

    std::size_t depth() const { return name_stack.size(); }
    // The character set of names on this disk: the open volume's, else the
    // one of the disk's kind.
    CodePage code_page() const { return volume ? volume->code_page() : code_page_of(state.content_kind); }
    bool has_volume() const { return volume != nullptr; }
};

// "ROOT" at depth 0; else "/", each level's path part and "/".
std::string folder_path_text(const std::vector<ShortName>& name_stack, CodePage page);

// The browser's start on an opened Device (the file or drive itself; the
// session reads it through the raw layout of `session.state`): sector 0 read (a sector that
// cannot be read lists nothing), the partitions listed, none chosen.
void start_session(GemdosSession& session, std::unique_ptr<BlockDevice> device);
// Chooses row `row` of the partition list: opens its volume and reads its
// root directory. On failure no volume is open.
Result<void> choose_partition(GemdosSession& session, int row);
// Walks into the folder at position q of the current directory (nothing
// happens for an entry that is no folder: false). A folder that cannot be
// loaded leaves everything as it was.
Result<bool> open_folder(GemdosSession& session, std::size_t q);
// Goes up one folder; false in the root.
Result<bool> folder_up(GemdosSession& session);

// A path as the command line writes it: "/"-separated dotted names from the
// root ("/AUTO/GAMES.OLD"), in UTF-8, case of a-z ignored. Walks the session into the folder
// that holds the last part; gives that part's position, or none for the
// root itself ("" or "/"). An unknown part fails.
Result<std::optional<std::size_t>> walk_to(GemdosSession& session, const std::string& path);
// The position of the entry of the current directory whose dotted name
// (UTF-8 through `page`) is `name`, case of a-z ignored, or none.
std::optional<std::size_t> find_entry(const Directory& directory, const std::string& name, CodePage page);

}  // namespace retrodisk
