// retrodisk atari ...: the GemDos browser's operations, in two tables:
// reading (atari_read_commands.cpp) and writing (atari_write_commands.cpp).
#include <vector>

#include "cli/command.h"
#include "cli/command_groups.h"

namespace retrodisk::cli {

std::span<const Command> atari_commands() {
    static const std::vector<Command> table = joined_commands({atari_read_commands(), atari_write_commands()});
    return table;
}

}  // namespace retrodisk::cli
