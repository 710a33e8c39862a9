// The SHA-256 of an imaging command: told on stderr, and kept beside the
// image as NAME.sha256 in the form `sha256sum -c` reads.
#pragma once

#include <string>

#include "cli/command.h"
#include "disk/imaging.h"

namespace retrodisk::cli {

// Tells the hash of the data the operation moved, when it has one.
void tell_data_hash(const CommandContext& ctx, const ImagingOutcome& outcome);

// Writes "HASH  NAME\n" into `image_path`.sha256, NAME the image's own file
// name (so `sha256sum -c` checks it from the image's folder). False, after
// saying why, when the hash file could not be written.
bool keep_hash_file(const CommandContext& ctx, const std::string& image_path, const Sha256Digest& digest);

}  // namespace retrodisk::cli
