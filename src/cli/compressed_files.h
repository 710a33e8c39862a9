// Image files of the imaging commands that may be compressed (.gz, .zst):
// the choice from the name and --compress/--level, and the measuring of a
// compressed source with the progress bar.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/command.h"
#include "disk/compressed_image.h"

namespace retrodisk::cli {

// What the target's name says, overridden by --compress gz|zst|none and
// --level N; false after the usage error.
bool compression_option(const CommandContext& ctx, const std::string& target_path, CompressionChoice& into);

// Finds a compressed source's length before anything is written, with
// the progress bar when that takes a pass over the file. Nothing when it is
// known; else the exit status after saying why.
std::optional<int> measure_source(const CommandContext& ctx, ImageSource& source);

}  // namespace retrodisk::cli
