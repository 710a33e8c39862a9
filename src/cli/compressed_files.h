// Image files of the imaging commands that may be compressed (.gz, .zst):
// the choice from the name and --compress/--level, and the opening of
// sources and targets through the engine's adapters.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/command.h"
#include "disk/compressed_image.h"

namespace retrodisk::cli {

struct CompressionChoice {
    Compression kind = Compression::None;
    std::optional<int> level;
};

// What the target's name says, overridden by --compress gz|zst|none and
// --level N; false after the usage error.
bool compression_option(const CommandContext& ctx, const std::string& target_path, CompressionChoice& into);

// An image file opened for reading, decompressed when its name ends in .gz
// or .zst.
struct ImageSource {
    std::unique_ptr<BlockDevice> device;
    DecompressingSource* compressed = nullptr;
};
Result<ImageSource> open_image_source(const std::string& path);

// Finds a compressed source's length before anything is written, with
// the progress bar when that takes a pass over the file. Nothing when it is
// known; else the exit status after saying why.
std::optional<int> measure_source(const CommandContext& ctx, ImageSource& source);

// A new image file, compressed as chosen. `expected_bytes`: its
// uncompressed length when known before.
struct ImageTarget {
    std::unique_ptr<BlockDevice> device;
    CompressingTarget* compressed = nullptr;
};
Result<ImageTarget> create_image_target(const std::string& path, const CompressionChoice& choice,
                                        std::optional<std::uint64_t> expected_bytes);

// After the operation: ends a compressed target (a failure to end it fails
// the operation), and gives the hash of the file as written (the compressed
// file's own for a compressed target: what sha256sum -c checks).
std::optional<Sha256Digest> end_image_target(ImageTarget& target, ImagingOutcome& outcome);

}  // namespace retrodisk::cli
