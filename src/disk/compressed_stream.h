// What the gzip and zstd adapters share: the order of the bytes, the file
// under them, the hash of the compressed file and the sticky failure. Each
// codec only compresses or decodes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk/compressed_image.h"

namespace retrodisk::compressed_stream {

class StreamTarget : public CompressingTarget {
public:
    StreamTarget(std::unique_ptr<BlockDevice> file, std::string name) : file_(std::move(file)), name_(std::move(name)) {}
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) final;
    Result<std::uint64_t> size() final { return taken_; }
    Result<void> finish() final;
    void hash_the_file() final { hashing_ = true; }
    std::optional<Sha256Digest> file_sha256() const final { return digest_; }

protected:
    // Takes the next bytes of the stream.
    virtual Result<void> compress(Bytes data) = 0;
    // Puts out everything still held and the stream's end. As with a plain
    // image, the file is not forced to the disk (no flush).
    virtual Result<void> end_stream() = 0;
    // Writes compressed bytes to the file, after those before.
    Result<void> emit(Bytes compressed);
    // Puts `bytes` over some of those already written (a header corrected
    // once the stream has ended); the file's hash is then taken again.
    Result<void> rewrite(std::uint64_t at, Bytes bytes);
    // Reads back bytes already written.
    Result<std::size_t> written_bytes(std::uint64_t at, MutableBytes into) { return file_->read_at(at, into); }
    std::uint64_t taken() const { return taken_; }
    const std::string& name() const { return name_; }

private:
    Result<void> fail(Error e);

    std::unique_ptr<BlockDevice> file_;
    std::string name_;
    std::uint64_t taken_ = 0;    // uncompressed bytes taken
    std::uint64_t written_ = 0;  // compressed bytes in the file
    bool hashing_ = false;
    bool rewritten_ = false;  // the hash no longer follows the file
    Sha256 hash_;
    std::optional<Sha256Digest> digest_;
    std::optional<Error> failed_;
    bool ended_ = false;
};

class StreamSource : public DecompressingSource {
public:
    StreamSource(std::unique_ptr<BlockDevice> file, std::string name) : file_(std::move(file)), name_(std::move(name)) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) final;
    Result<std::uint64_t> size() final { return measure(quiet_observer()); }
    Result<std::uint64_t> measure(Observer& observer) final;
    bool size_in_headers() final;
    void hash_the_file() final { hashing_ = true; }
    Result<Sha256Digest> file_sha256() final;

protected:
    // Up to out.size() bytes of the stream, at least one; 0 only at its
    // clean end.
    virtual Result<std::size_t> decode(MutableBytes out) = 0;
    // Forgets the stream: the next decode starts at the file's byte 0.
    virtual void restart_decoder() = 0;
    // The uncompressed length as the file's headers tell it, when they do.
    virtual std::optional<std::uint64_t> length_from_headers() { return std::nullopt; }

    // The input not yet decoded, refilled from the file when it is all
    // used; empty at the file's end.
    Result<Bytes> pending_input();
    void consume(std::size_t n) { in_used_ += n; }
    BlockDevice& file() { return *file_; }
    const std::string& name() const { return name_; }

private:
    Result<void> restart();
    Result<std::size_t> decoded(MutableBytes out);
    // The next bytes: those decoded ahead first.
    Result<std::size_t> next(MutableBytes out);

    std::unique_ptr<BlockDevice> file_;
    std::string name_;
    std::vector<std::uint8_t> in_;
    std::size_t in_have_ = 0, in_used_ = 0;
    std::uint64_t file_pos_ = 0;  // compressed bytes read from the file
    std::uint64_t pos_ = 0;       // uncompressed bytes handed out or skipped
    // Bytes decoded ahead of pos_: a read that fills its buffer decodes a
    // little further, so that a stream that ends broken (a checksum that
    // does not match, a cut file) fails the read of its last bytes.
    std::vector<std::uint8_t> ahead_;
    std::size_t ahead_from_ = 0, ahead_to_ = 0;
    bool needs_restart_ = false;
    bool hashing_ = false;
    Sha256 hash_;
    std::optional<std::uint64_t> length_;
    std::optional<bool> length_in_headers_;
    std::optional<Error> failed_;
    std::vector<std::uint8_t> scratch_;
};

// The codecs.
Result<std::unique_ptr<CompressingTarget>> gzip_target(std::unique_ptr<BlockDevice> file, std::string name, int level);
Result<std::unique_ptr<DecompressingSource>> gzip_source(std::unique_ptr<BlockDevice> file, std::string name);
Result<std::unique_ptr<CompressingTarget>> zstd_target(std::unique_ptr<BlockDevice> file, std::string name, int level,
                                                       std::optional<std::uint64_t> expected_bytes);
Result<std::unique_ptr<DecompressingSource>> zstd_source(std::unique_ptr<BlockDevice> file, std::string name);

// Worker threads for compression: the processor's cores.
unsigned compression_workers();

}  // namespace retrodisk::compressed_stream
