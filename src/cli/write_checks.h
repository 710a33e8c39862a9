// What every command that writes to a Device does first: refuse a drive
// that must not be written, and ask the windows' questions unless --yes.
#pragma once

#include <optional>
#include <string>

#include "cli/command.h"
#include "cli/device_argument.h"

namespace retrodisk::cli {

enum class Answer { Yes, No, Stopped };

// The window's OK/Cancel box with Cancel as the default: only "y" or "yes" goes on.
Answer ask(const CommandContext& ctx, const std::string& caption, const std::string& question);

// A drive that is not listed, holds the running system, or (without
// --force) a mounted volume: an error with `caption`, or nothing.
std::optional<Error> refuse_drive(const CommandContext& ctx, const DeviceArgument& device, const std::string& caption);

// For a drive without --yes, asks `question` under `caption` and prints
// why nothing was written when the answer is not yes. Returns the exit
// status to end with, or nothing to go on. Image files are not asked about.
std::optional<int> confirm_drive_write(const CommandContext& ctx, const DeviceArgument& device,
                                       const std::string& caption, const std::string& question);

}  // namespace retrodisk::cli
