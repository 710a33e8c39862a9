// What differs per system at the console: whether stderr is a terminal,
// Ctrl-C, and the program's arguments as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace retrodisk::cli {

bool stderr_is_terminal();

// After this, Ctrl-C and a request to end (SIGTERM; on Windows Ctrl-Break
// and the console's close) only raise the flag that interrupt_requested()
// reads: a long operation stops cleanly at its next poll, never in the
// middle of a write. Another Ctrl-C while it stops changes nothing.
void install_interrupt_handler();
bool interrupt_requested();

// The arguments after the program name, in UTF-8.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace retrodisk::cli
