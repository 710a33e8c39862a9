// retrodisk atari parts, ls, get. None yet.
#include "cli/command_groups.h"

namespace retrodisk::cli {

std::span<const Command> atari_read_commands() { return {}; }

}  // namespace retrodisk::cli
