// What the atari commands share: DEVICE opened and recognised as the main
// window would have it before "File transfer", the browser's session
// started on it, and ROW[:PATH] arguments.
#pragma once

#include <optional>
#include <string>

#include "atari/gemdos_session.h"
#include "cli/command.h"
#include "cli/device_argument.h"
#include "disk/device_door.h"

namespace retrodisk::cli {

// Selects DEVICE (an image file, or a drive) through the door into
// `session.state`, opens it (for writing with `permit`, else for reading)
// and lists its partitions. Returns an exit status when it failed (the
// message written), else nothing. `swap_words`: the whole device is read
// with the two bytes of every word exchanged (SWAP L/H).
std::optional<int> open_gemdos(CommandContext& ctx, const std::string& argument, GemdosSession& session,
                               const WritePermit* permit = nullptr, bool swap_words = false);

// The error of a DEVICE that could not be selected, as the command line
// shows it: a drive's as access denied, an image file's as it came.
Error selection_refused(const DeviceArgument& device, const Error& error);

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
