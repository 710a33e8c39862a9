// retrodisk vardel get, put. None yet.
#include "cli/command_groups.h"

namespace retrodisk::cli {

std::span<const Command> vardel_transfer_commands() { return {}; }

}  // namespace retrodisk::cli
