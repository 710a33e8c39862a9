// What differs per system at the console: whether stderr is a terminal,
// Ctrl-C, and the program's arguments as UTF-8.
#pragma once

#include <string>
#include <vector>

namespace retrodisk::cli {

bool stderr_is_terminal();

// After this, the first Ctrl-C only raises the flag that
// interrupt_requested() reads (a long operation then stops at its next
// poll); a second one ends the program the usual way.
void install_interrupt_handler();
bool interrupt_requested();

// The arguments after the program name, in UTF-8.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace retrodisk::cli
