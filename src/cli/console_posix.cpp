#include <unistd.h>

#include <csignal>

#include "cli/console.h"

namespace retrodisk::cli {
namespace {

// Written by the signal handler only; a signal handler can reach nothing else.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void on_interrupt(int) { interrupted = 1; }

}  // namespace

bool stderr_is_terminal() { return ::isatty(STDERR_FILENO) == 1; }

void install_interrupt_handler() {
    struct sigaction action {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    // The handler stays: a second signal must not end the program in the
    // middle of a write either. A wait for an answer is cut short (a
    // question then counts as not answered).
    action.sa_flags = 0;
    for (int signal_number : {SIGINT, SIGTERM}) sigaction(signal_number, &action, nullptr);
}

bool interrupt_requested() { return interrupted != 0; }

std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

}  // namespace retrodisk::cli
