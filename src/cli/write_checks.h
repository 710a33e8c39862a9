// What every command that writes to a Device does first: refuse a drive
// that must not be written, and ask the windows' questions unless --yes.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "cli/command.h"
#include "cli/device_argument.h"
#include "disk/device_door.h"

namespace retrodisk::cli {

enum class Answer { Yes, No, Stopped };

// The window's OK/Cancel box with Cancel as the default: only "y" or "yes" goes on.
Answer ask(const CommandContext& ctx, const std::string& caption, const std::string& question);

// The door's write guard for DEVICE under `caption`, --force answering its
// question about a mounted volume: the permit, or the refusal (a drive that
// is not listed, holds the running system, or a mounted volume).
std::variant<WritePermit, Error> guard_write(const CommandContext& ctx, const DeviceArgument& device,
                                             const std::string& caption);

// The guard, then for a drive without --yes `question` under `caption`,
// printing why nothing was written when the answer is not yes. Returns the
// permit to go on, or the exit status to end with. Image files are not asked about.
std::variant<WritePermit, int> confirm_drive_write(const CommandContext& ctx, const DeviceArgument& device,
                                                   const std::string& caption, const std::string& question);

}  // namespace retrodisk::cli
