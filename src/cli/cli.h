// The retrodisk command line: the engine's second face.
//
// run_cli takes the arguments after the program name and writes results to
// `out`, progress, questions and errors to `err`. Everything it needs from
// the outside world comes through CliEnvironment, so tests run it
// in-process with memory drives, scripted answers and a chosen stop.
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "platform/drives.h"

namespace retrodisk::cli {

constexpr int EXIT_DONE = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_STOPPED = 130;

struct CliEnvironment {
    DriveAccess& drives;
    // Where the answers to "Are you sure?" and "Probably PC disk!" come from.
    std::istream& answers;
    // Draw a progress bar on `err` (stderr is a terminal).
    bool progress_bar = false;
    // Asked at the poll points of long operations: Ctrl-C, or a test's step.
    std::function<bool()> stop_requested;
};

int run_cli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, CliEnvironment& env);

}  // namespace retrodisk::cli
