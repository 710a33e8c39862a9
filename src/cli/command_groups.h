// The parts of the command groups, one table per file of commands.
#pragma once

#include <initializer_list>
#include <span>
#include <vector>

#include "cli/command.h"

namespace retrodisk::cli {

// vardel: list, cat, erase, guess, span, init
std::span<const Command> vardel_volume_commands();
// vardel: get, put
std::span<const Command> vardel_transfer_commands();
// atari: parts, ls, get
std::span<const Command> atari_read_commands();
// atari: put, mkdir, seek, write-pt, restore-pt, image
std::span<const Command> atari_write_commands();

inline std::vector<Command> joined_commands(std::initializer_list<std::span<const Command>> parts) {
    std::vector<Command> all;
    for (auto part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

}  // namespace retrodisk::cli
