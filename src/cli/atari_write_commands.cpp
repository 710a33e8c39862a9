// retrodisk atari put, mkdir, seek, write-pt, restore-pt, image. None yet.
#include "cli/command_groups.h"

namespace retrodisk::cli {

std::span<const Command> atari_write_commands() { return {}; }

}  // namespace retrodisk::cli
