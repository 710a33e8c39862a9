#include <windows.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "cli/console.h"
#include "platform/text_win32.h"

namespace retrodisk::cli {
namespace {

// Written by the console's control handler thread only.
volatile LONG interrupts = 0;

BOOL WINAPI on_control(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // Each one asks the operation to stop; none ends the program in the
        // middle of a write.
        InterlockedIncrement(&interrupts);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The system ends the process when this handler returns: it waits
        // here while the operation stops at its next poll and the program
        // leaves (its exit ends this thread too), up to the system's limit.
        InterlockedIncrement(&interrupts);
        Sleep(INFINITE);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

void install_interrupt_handler() { SetConsoleCtrlHandler(on_control, TRUE); }

bool interrupt_requested() { return InterlockedCompareExchange(&interrupts, 0, 0) != 0; }

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) args.push_back(narrow(wide[i]));
    LocalFree(wide);
    return args;
}

}  // namespace retrodisk::cli
