// retrodisk vardel ...: the Vardel browser's operations. None yet.
#include "cli/command.h"

namespace retrodisk::cli {

std::span<const Command> vardel_commands() { return {}; }

}  // namespace retrodisk::cli
