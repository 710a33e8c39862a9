// zstd images. Writing: one frame, compressed by libzstd's worker threads
// (one per core), with its checksum and, when the length is known before,
// the content size in the frame header. Memory: the library's jobs, a few
// windows of 2 MiB per worker at level 3, whatever the image's size.
// Reading: any number of frames one after another (zstd -T0, files put
// together with cat), skippable frames passed over; about the window of
// the frame (up to 128 MiB by the library's default limit) and 1 MiB of
// input.
#include <zstd.h>

#include <array>

#include "disk/compressed_stream.h"
#include "disk/disk_texts.h"

namespace retrodisk::compressed_stream {
namespace {

constexpr std::uint32_t ZSTD_FRAME_MAGIC = 0xFD2FB528u;
// Skippable frames: magic 0x184D2A50 to 0x184D2A5F, then a 32-bit length.
constexpr std::uint32_t SKIPPABLE_MAGIC = 0x184D2A50u;
constexpr std::uint32_t SKIPPABLE_MASK = 0xFFFFFFF0u;
// Frame header: the descriptor byte after the magic; its bit 2 says a
// 4-byte checksum ends the frame.
constexpr std::size_t FRAME_DESCRIPTOR = 4;
constexpr std::uint8_t CHECKSUM_FLAG = 0x04;
constexpr std::uint8_t SINGLE_SEGMENT_FLAG = 0x20;
constexpr std::size_t FRAME_HEADER_MOST = 18;
// Block header: 3 bytes little-endian, bit 0 last block, bits 1-2 type,
// bits 3-23 size; an RLE block (type 1) holds one byte whatever its size.
constexpr std::size_t BLOCK_HEADER = 3;
constexpr std::uint32_t BLOCK_RLE = 1, BLOCK_RESERVED = 3;
constexpr std::size_t CHECKSUM_BYTES = 4;
// A raw block of no bytes that ends a frame; a whole frame of no bytes
// (a single segment, its one-byte content size 0, no checksum).
constexpr std::array<std::uint8_t, 3> EMPTY_LAST_BLOCK = {0x01, 0x00, 0x00};
constexpr std::array<std::uint8_t, 9> EMPTY_FRAME = {0x28, 0xB5, 0x2F, 0xFD, 0x20, 0x00, 0x01, 0x00, 0x00};
// The compressed bytes go to the file in pieces of up to 1 MiB.
constexpr std::size_t OUTPUT_PIECE = 1u << 20;

std::string zstd_error(std::size_t code) { return ZSTD_getErrorName(code); }

// The frame header's length: magic and descriptor, the window byte unless
// the frame is a single segment, the dictionary id and the content size,
// whose widths the descriptor's bits 0-1 and 6-7 give.
std::size_t frame_header_bytes(std::uint8_t descriptor) {
    constexpr std::size_t dictionary_id[] = {0, 1, 2, 4};
    const bool single = (descriptor & SINGLE_SEGMENT_FLAG) != 0;
    const std::size_t content_size[] = {single ? 1u : 0u, 2, 4, 8};
    return FRAME_DESCRIPTOR + 1 + (single ? 0 : 1) + dictionary_id[descriptor & 3] + content_size[descriptor >> 6];
}

// The frame header's content size, `width` bytes from `at`: the 2-byte
// form holds the size less 256.
struct ContentSizeField {
    std::size_t at = 0;
    std::size_t width = 0;
};

ContentSizeField content_size_field(std::uint8_t descriptor) {
    const bool single = (descriptor & SINGLE_SEGMENT_FLAG) != 0;
    const std::size_t widths[] = {single ? 1u : 0u, 2, 4, 8};
    const std::size_t width = widths[descriptor >> 6];
    return {frame_header_bytes(descriptor) - width, width};
}

class ZstdTarget final : public StreamTarget {
public:
    ZstdTarget(std::unique_ptr<BlockDevice> file, std::string name, ZSTD_CCtx* ctx,
               std::optional<std::uint64_t> pledged)
        : StreamTarget(std::move(file), std::move(name)), ctx_(ctx), out_(OUTPUT_PIECE), pledged_(pledged) {}
    ~ZstdTarget() override { ZSTD_freeCCtx(ctx_); }
    ZstdTarget(const ZstdTarget&) = delete;
    ZstdTarget& operator=(const ZstdTarget&) = delete;

private:
    Result<void> run(Bytes data, ZSTD_EndDirective mode) {
        ZSTD_inBuffer in{data.data(), data.size(), 0};
        for (;;) {
            ZSTD_outBuffer out{out_.data(), out_.size(), 0};
            const std::size_t left = ZSTD_compressStream2(ctx_, &out, &in, mode);
            if (ZSTD_isError(left))
                return disk_texts::write_failed_plain(disk_texts::compressed_codec_failed(name(), zstd_error(left)));
            if (auto put = emit(Bytes(out_.data(), out.pos)); !put) return put;
            // Ending or flushing is done when nothing is left to put out.
            const bool done = mode == ZSTD_e_continue ? in.pos == in.size : left == 0;
            if (done) return {};
        }
    }
    Result<void> compress(Bytes data) override { return run(data, ZSTD_e_continue); }
    Result<void> end_stream() override {
        if (!pledged_ || taken() == *pledged_) return run({}, ZSTD_e_end);
        return end_short();
    }

    // A stream that ends short of the size its frame header announced (a
    // read stopped, or a source that ended early), which the library
    // refuses to end: its blocks are flushed, the frame is ended here with
    // an empty last block, and the header is corrected to the size the
    // frame holds and to no checksum (the library keeps it to itself).
    // zstd and our reader then take the file whole.
    Result<void> end_short() {
        if (auto flushed = run({}, ZSTD_e_flush); !flushed) return flushed;
        std::array<std::uint8_t, FRAME_HEADER_MOST> head{};
        auto got = written_bytes(0, head);
        if (!got) return got.error();
        if (*got == 0) return emit(EMPTY_FRAME);
        const ContentSizeField field = content_size_field(head[FRAME_DESCRIPTOR]);
        std::uint64_t value = taken();
        const bool fits = field.width == 8 || (field.width == 4 && value <= UINT32_MAX) ||
                          (field.width == 2 && value >= 256 && value - 256 <= UINT16_MAX) ||
                          (field.width == 1 && value <= UINT8_MAX);
        if (*got < field.at + field.width || field.width == 0 || !fits)
            return disk_texts::write_failed_plain(disk_texts::compressed_codec_failed(name(), "frame not ended"));
        if (auto last = emit(EMPTY_LAST_BLOCK); !last) return last;
        const std::uint8_t descriptor = head[FRAME_DESCRIPTOR] & static_cast<std::uint8_t>(~CHECKSUM_FLAG);
        if (auto put = rewrite(FRAME_DESCRIPTOR, Bytes(&descriptor, 1)); !put) return put;
        if (field.width == 2) value -= 256;
        std::array<std::uint8_t, 8> bytes{};
        for (std::size_t i = 0; i < field.width; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
        return rewrite(field.at, Bytes(bytes.data(), field.width));
    }

    ZSTD_CCtx* ctx_;
    std::vector<std::uint8_t> out_;
    std::optional<std::uint64_t> pledged_;  // the size the frame header announces
};

class ZstdSource final : public StreamSource {
public:
    ZstdSource(std::unique_ptr<BlockDevice> file, std::string name, ZSTD_DCtx* ctx)
        : StreamSource(std::move(file), std::move(name)), ctx_(ctx) {}
    ~ZstdSource() override { ZSTD_freeDCtx(ctx_); }
    ZstdSource(const ZstdSource&) = delete;
    ZstdSource& operator=(const ZstdSource&) = delete;

private:
    Result<std::size_t> decode(MutableBytes into) override {
        ZSTD_outBuffer out{into.data(), into.size(), 0};
        while (out.pos == 0) {
            auto input = pending_input();
            if (!input) return input.error();
            if (input->empty() && !frame_open_) {
                if (!any_frame_) return disk_texts::read_failed(disk_texts::compressed_data_truncated(name()));
                return std::size_t{0};
            }
            ZSTD_inBuffer in{input->data(), input->size(), 0};
            const std::size_t left = ZSTD_decompressStream(ctx_, &out, &in);
            consume(in.pos);
            if (ZSTD_isError(left))
                return disk_texts::read_failed(disk_texts::compressed_data_broken(name(), zstd_error(left)));
            any_frame_ = true;
            frame_open_ = left != 0;
            if (input->empty() && out.pos == 0 && frame_open_)
                return disk_texts::read_failed(disk_texts::compressed_data_truncated(name()));
        }
        return out.pos;
    }

    void restart_decoder() override {
        ZSTD_DCtx_reset(ctx_, ZSTD_reset_session_only);
        frame_open_ = any_frame_ = false;
    }

    // The frames' content sizes added up, walking from frame to frame over
    // the block headers; nothing when a frame lacks one or the walk does
    // not end where the file does (the decoding then tells what is wrong).
    std::optional<std::uint64_t> length_from_headers() override {
        const auto file_size = file().size();
        if (!file_size || *file_size == 0) return std::nullopt;
        std::uint64_t at = 0, total = 0;
        std::array<std::uint8_t, FRAME_HEADER_MOST> head{};
        while (at < *file_size) {
            auto got = file().read_at(at, head);
            if (!got || *got < 8) return std::nullopt;
            const Bytes first(head.data(), *got);
            const std::uint32_t magic = le32(first, 0);
            if ((magic & SKIPPABLE_MASK) == SKIPPABLE_MAGIC) {
                at += 8 + std::uint64_t{le32(first, 4)};
                continue;
            }
            if (magic != ZSTD_FRAME_MAGIC) return std::nullopt;
            const unsigned long long content = ZSTD_getFrameContentSize(head.data(), *got);
            if (content == ZSTD_CONTENTSIZE_UNKNOWN || content == ZSTD_CONTENTSIZE_ERROR) return std::nullopt;
            const std::size_t header = frame_header_bytes(first[FRAME_DESCRIPTOR]);
            const bool checksum = (first[FRAME_DESCRIPTOR] & CHECKSUM_FLAG) != 0;
            total += content;
            at += header;
            for (bool last = false; !last;) {
                std::array<std::uint8_t, BLOCK_HEADER + 1> block{};
                auto b = file().read_at(at, MutableBytes(block.data(), BLOCK_HEADER));
                if (!b || *b != BLOCK_HEADER) return std::nullopt;
                const std::uint32_t word = block[0] | (block[1] << 8) | (block[2] << 16);
                last = (word & 1) != 0;
                const std::uint32_t type = (word >> 1) & 3;
                if (type == BLOCK_RESERVED) return std::nullopt;
                at += BLOCK_HEADER + (type == BLOCK_RLE ? 1 : (word >> 3));
            }
            if (checksum) at += CHECKSUM_BYTES;
        }
        if (at != *file_size) return std::nullopt;
        return total;
    }

    ZSTD_DCtx* ctx_;
    bool frame_open_ = false;  // a frame began and has not ended
    bool any_frame_ = false;
};

}  // namespace

Result<std::unique_ptr<CompressingTarget>> zstd_target(std::unique_ptr<BlockDevice> file, std::string name, int level,
                                                       std::optional<std::uint64_t> expected_bytes) {
    ZSTD_CCtx* ctx = ZSTD_createCCtx();
    if (!ctx) return disk_texts::save_file_failed(disk_texts::compressed_codec_failed(name, "no memory"));
    std::size_t set = ZSTD_CCtx_setParameter(ctx, ZSTD_c_compressionLevel, level);
    if (!ZSTD_isError(set)) set = ZSTD_CCtx_setParameter(ctx, ZSTD_c_checksumFlag, 1);
    if (ZSTD_isError(set)) {
        ZSTD_freeCCtx(ctx);
        return disk_texts::save_file_failed(disk_texts::compressed_codec_failed(name, zstd_error(set)));
    }
    // A library built without threads refuses workers: it then compresses alone.
    (void)ZSTD_CCtx_setParameter(ctx, ZSTD_c_nbWorkers, static_cast<int>(compression_workers()));
    auto target = std::make_unique<ZstdTarget>(std::move(file), name, ctx, expected_bytes);
    if (expected_bytes) {
        set = ZSTD_CCtx_setPledgedSrcSize(ctx, *expected_bytes);
        if (ZSTD_isError(set))
            return disk_texts::save_file_failed(disk_texts::compressed_codec_failed(name, zstd_error(set)));
    }
    return std::unique_ptr<CompressingTarget>(std::move(target));
}

Result<std::unique_ptr<DecompressingSource>> zstd_source(std::unique_ptr<BlockDevice> file, std::string name) {
    ZSTD_DCtx* ctx = ZSTD_createDCtx();
    if (!ctx) return disk_texts::file_open_failed(disk_texts::compressed_codec_failed(name, "no memory"));
    return std::unique_ptr<DecompressingSource>(std::make_unique<ZstdSource>(std::move(file), std::move(name), ctx));
}

}  // namespace retrodisk::compressed_stream
