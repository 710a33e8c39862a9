// retrodisk vardel ...: the Vardel browser's operations, in two tables: the
// volumes themselves (vardel_volume_commands.cpp) and the ZX Spectrum file
// transfer (vardel_transfer_commands.cpp).
#include <vector>

#include "cli/command.h"
#include "cli/command_groups.h"

namespace retrodisk::cli {

std::span<const Command> vardel_commands() {
    static const std::vector<Command> table = joined_commands({vardel_volume_commands(), vardel_transfer_commands()});
    return table;
}

}  // namespace retrodisk::cli
