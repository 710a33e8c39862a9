// The retrodisk console program.
#include <iostream>
#include <memory>

#include "atari/drive_size.h"
#include "cli/cli.h"
#include "cli/console.h"

int main(int argc, char** argv) {
    using namespace retrodisk;
    // program_arguments turns argv into the argument list that run_cli parses.
    const std::vector<std::string> args = cli::program_arguments(argc, argv);
    // atari_chain_size is handed to the system drive access.
    std::unique_ptr<DriveAccess> drives = system_drive_access(atari_chain_size);
    cli::install_interrupt_handler();
    // The environment bundles the drive access, standard input, whether stderr is a terminal, and
    // the interrupt check that long commands poll.
    cli::CliEnvironment env{*drives, std::cin, cli::stderr_is_terminal(), cli::interrupt_requested};
    const int status = cli::run_cli(args, std::cout, std::cerr, env);
    std::cout.flush();
    // If writing to stdout failed, a success becomes EXIT_FAILED because results were lost; any
    // other status is kept.
    if (!std::cout) return status == cli::EXIT_DONE ? cli::EXIT_FAILED : status;  // results were lost
    return status;
}
