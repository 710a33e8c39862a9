// The handlers of the top-level commands, and what the imaging commands
// share: the system's message texts and the way an operation's outcome
// becomes output and an exit status.
#pragma once

#include "cli/command.h"
#include "cli/progress_bar.h"
#include "disk/imaging.h"

namespace retrodisk::cli {

int drives_command(CommandContext& ctx);
int info_command(CommandContext& ctx);
int read_command(CommandContext& ctx);
int write_command(CommandContext& ctx);
int create_command(CommandContext& ctx);
int convert_command(CommandContext& ctx);
int swap_command(CommandContext& ctx);
int mount_command(CommandContext& ctx);
int verify_command(CommandContext& ctx);

// The messages the windows show, as Errors with the OS's reason as detail.
Error access_denied(const std::string& reason);      // "Admin ?: Access to drive denied"
Error save_file_failed(const std::string& reason);   // "Error: Save file failed."
Error write_failed(const std::string& reason);       // "Error: Write to drive failed."
Error file_open_failed(const std::string& reason);   // "Error: File open failed."
Error file_open_error(const std::string& reason);    // "???: File open error"

// The Observer of one operation, drawing on ctx.err when asked to.
ProgressBar make_progress(const CommandContext& ctx);

// Prints the result line to out, the failure, unreadable sectors or stop to
// err, and gives the exit status: 1 for a failure, 130 for a stop, else 0.
int finish_operation(const CommandContext& ctx, ProgressBar& progress, const ImagingOutcome& outcome,
                     const std::string& result_line);

// The first `count` bytes of a device (fewer when it is shorter; zeros
// after), and whether the read worked.
Result<std::vector<std::uint8_t>> first_bytes(BlockDevice& device, std::size_t count);

}  // namespace retrodisk::cli

namespace retrodisk::cli {

// An HDF header keeps 16 bits of cylinders and a byte each of heads and
// sectors per track: a --chs that does not fit is a usage error, rather
// than a header that silently says something else.
bool header_geometry_fits(const CommandContext& ctx, const Geometry& geometry);

}  // namespace retrodisk::cli
