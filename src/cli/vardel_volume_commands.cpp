// retrodisk vardel list, cat, erase, guess, span, init. None yet.
#include "cli/command_groups.h"

namespace retrodisk::cli {

std::span<const Command> vardel_volume_commands() { return {}; }

}  // namespace retrodisk::cli
