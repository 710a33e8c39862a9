// retrodisk atari ...: the GemDos browser's operations. None yet.
#include "cli/command.h"

namespace retrodisk::cli {

std::span<const Command> atari_commands() { return {}; }

}  // namespace retrodisk::cli
