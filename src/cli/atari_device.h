// What the atari commands share: DEVICE opened and recognised as the main
// window would have it before "File transfer", the browser's session
// started on it, and ROW[:PATH] arguments.
#pragma once

#include <optional>
#include <string>

#include "atari/gemdos_session.h"
#include "cli/command.h"
#include "disk/recognition.h"
#include "platform/file_device.h"

namespace retrodisk::cli {

// Opens DEVICE (an image file, or a drive) in `mode`, recognises its sector
// 0 into `session.state` and lists its partitions. Returns an exit status
// when it failed (the message written), else nothing. `swap_words`: the
// whole device is read with the two bytes of every word exchanged (SWAP L/H).
std::optional<int> open_gemdos(CommandContext& ctx, const std::string& argument, OpenMode mode,
                               GemdosSession& session, bool swap_words = false);

// What "Open Image file" finds in an opened image file, with the format its
// first bytes suggest: the format, data offset and sector count go into
// `state` (which becomes an image file's), the recognition is returned.
Result<Recognition> recognise_image_file(BlockDevice& file, DeviceState& state);

struct RowPath {
    int row = 0;       // counted from 1, as `atari parts` prints them
    std::string path;  // "" or "/..." from the partition's root
};
// "2" or "2:/AUTO/GAMES.OLD"; nothing (and the usage error written) when
// the row is no number.
std::optional<RowPath> parse_row_path(const CommandContext& ctx, const std::string& text);

// Chooses row.row of the listing, failing with its message when there is no
// such row or its volume does not open.
std::optional<int> choose_row(CommandContext& ctx, GemdosSession& session, int row);

}  // namespace retrodisk::cli
