// Compressed image files (.gz, .zst): a RAW, HDF or HDF 256 image whose
// bytes, header included, go through gzip or zstd on their way to or from
// the PC's disk.
//
// Both sides are BlockDevice adapters over the opened file, so the one copy
// loop moves the bytes; they stream with memory that does not grow with the
// image (see each codec's file for the figure).
//
// A compressing target takes its bytes in order from byte 0; a write
// anywhere else is refused. finish() ends the stream: without it the file
// is incomplete. A decompressing source reads forward from any point after
// the last one (the bytes between are decoded and dropped); a read before
// it decodes again from the start of the file. Its size (the uncompressed
// length) comes from the zstd frame headers when every frame carries one,
// else from a counting pass over the whole file (measure()).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/progress.h"
#include "core/sha256.h"
#include "disk/block_device.h"
#include "disk/imaging.h"

namespace retrodisk {

enum class Compression { None, Gzip, Zstd };

constexpr int GZIP_DEFAULT_LEVEL = 6;
constexpr int ZSTD_DEFAULT_LEVEL = 3;

// By the file name's ending: ".gz" or ".zst" in any case, else None.
Compression compression_of_name(std::string_view path);
// "gz", "zst", "none" (as --compress takes them).
std::optional<Compression> compression_named(std::string_view word);
// The levels a codec takes: gzip 1 to 9, zstd 1 to 19.
int lowest_level(Compression kind);
int highest_level(Compression kind);

class CompressingTarget : public BlockDevice {
public:
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override;
    bool takes_large_transfers() override { return true; }
    Placement placement() override { return {nullptr, 0, std::nullopt}; }
    // Ends the stream: its last bytes go to the file. Nothing can be
    // written after it.
    virtual Result<void> finish() = 0;
    // Hashes the compressed file as it is written; asked before the first
    // write (the hash costs as much as a third of the compression).
    virtual void hash_the_file() = 0;
    // The SHA-256 of the compressed file, after finish(), when asked for.
    virtual std::optional<Sha256Digest> file_sha256() const = 0;
};

class DecompressingSource : public BlockDevice {
public:
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override;
    bool takes_large_transfers() override { return true; }
    Placement placement() override { return {nullptr, 0, std::nullopt}; }
    // The uncompressed length, found with progress when it needs a pass
    // over the file (counted in compressed bytes). size() gives the same,
    // measuring without progress when it was not measured before.
    virtual Result<std::uint64_t> measure(Observer& observer) = 0;
    // Whether the length comes without decoding the file.
    virtual bool size_in_headers() = 0;
    // Hashes the compressed file's bytes as they are read, for
    // file_sha256(); asked before the first read.
    virtual void hash_the_file() = 0;
    // The SHA-256 of the compressed file: the bytes read so far from its
    // start, then the rest of the file. Without hash_the_file(), a pass of
    // its own over the whole file.
    virtual Result<Sha256Digest> file_sha256() = 0;
};

// `file` opened for writing (created empty); `name` is the file's path, for
// the errors. `expected_bytes`: the uncompressed length when known (a zstd
// frame then records it). Level: the codec's default when not given.
Result<std::unique_ptr<CompressingTarget>> compressing_target(std::unique_ptr<BlockDevice> file, std::string name,
                                                              Compression kind, std::optional<int> level,
                                                              std::optional<std::uint64_t> expected_bytes);
Result<std::unique_ptr<DecompressingSource>> decompressing_source(std::unique_ptr<BlockDevice> file,
                                                                  std::string name, Compression kind);

// The uncompressed length of the image a read of `request` from `source`
// makes: its header and the span the source holds.
std::optional<std::uint64_t> expected_image_bytes(BlockDevice& source, const ReadRequest& request);

// Ends a compressed target after an operation into it: a stream that does
// not end well makes the operation fail (the file is incomplete).
void finish_compressed(CompressingTarget& target, ImagingOutcome& out);

// The image files of both faces' imaging, compressed or not.
struct CompressionChoice {
    Compression kind = Compression::None;
    std::optional<int> level;
};

// What the name says, at the codec's default level.
inline CompressionChoice chosen_by_name(std::string_view path) { return {compression_of_name(path), std::nullopt}; }

// An image file opened for reading, decompressed when its name ends in .gz
// or .zst. The error is the opener's own.
struct ImageSource {
    std::unique_ptr<BlockDevice> device;
    DecompressingSource* compressed = nullptr;
};
Result<ImageSource> open_image_source(const std::string& path);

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

}  // namespace retrodisk
