// Compressed image files: naming, the adapters' shared part, and the
// helpers the operations use around them.
#include "disk/compressed_image.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "disk/compressed_stream.h"
#include "disk/disk_texts.h"
#include "disk/hdf.h"
#include "disk/imaging_steps.h"
#include "platform/file_device.h"

namespace retrodisk {
namespace {

// Only `text` is lowercased, so `end` must already be lowercase, as every caller here passes it.
// "IMG.GZ" matches ".gz".
bool ends_with_nocase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

// Input is read from the file in pieces of this size.
constexpr std::size_t INPUT_PIECE = 1u << 20;
// Bytes skipped over and counted are decoded into pieces of this size.
constexpr std::size_t SKIP_PIECE = 1u << 20;
// How far a read decodes past its end.
constexpr std::size_t AHEAD_PIECE = 64u << 10;

}  // namespace

// The choice rests on the suffix alone, with no look at the content. "disk.hdf.gz" is Gzip;
// "disk.gz.hdf" is None.
Compression compression_of_name(std::string_view path) {
    if (ends_with_nocase(path, ".gz")) return Compression::Gzip;
    if (ends_with_nocase(path, ".zst")) return Compression::Zstd;
    return Compression::None;
}

// The words must match exactly and in lowercase, so "GZ" gives nothing.
std::optional<Compression> compression_named(std::string_view word) {
    if (word == "gz") return Compression::Gzip;
    if (word == "zst") return Compression::Zstd;
    if (word == "none") return Compression::None;
    return std::nullopt;
}

int lowest_level(Compression kind) { return kind == Compression::None ? 0 : 1; }

int highest_level(Compression kind) {
    if (kind == Compression::Gzip) return 9;
    if (kind == Compression::Zstd) return 19;
    return 0;
}

Result<std::size_t> CompressingTarget::read_at(std::uint64_t, MutableBytes) {
    return disk_texts::read_failed("a compressed image being written is not read back");
}

Result<std::size_t> DecompressingSource::write_at(std::uint64_t, Bytes) {
    return disk_texts::write_failed_plain("a compressed image is read here, not written");
}

Result<std::unique_ptr<CompressingTarget>> compressing_target(std::unique_ptr<BlockDevice> file, std::string name,
                                                              Compression kind, std::optional<int> level,
                                                              std::optional<std::uint64_t> expected_bytes) {
    // Without a level, Gzip takes its default, and any other kind takes the Zstd default.
    const int chosen = level.value_or(kind == Compression::Gzip ? GZIP_DEFAULT_LEVEL : ZSTD_DEFAULT_LEVEL);
    // None is refused here whatever the level, with the range 0..0 in the error. Example: Gzip at
    // level 12 is refused as outside 1..9.
    if (kind == Compression::None || chosen < lowest_level(kind) || chosen > highest_level(kind))
        return disk_texts::save_file_failed(
            disk_texts::compressed_level_outside(name, chosen, lowest_level(kind), highest_level(kind)));
    if (kind == Compression::Gzip) return compressed_stream::gzip_target(std::move(file), std::move(name), chosen);
    // Only the Zstd target is given the expected length.
    return compressed_stream::zstd_target(std::move(file), std::move(name), chosen, expected_bytes);
}

Result<std::unique_ptr<DecompressingSource>> decompressing_source(std::unique_ptr<BlockDevice> file,
                                                                  std::string name, Compression kind) {
    if (kind == Compression::Gzip) return compressed_stream::gzip_source(std::move(file), std::move(name));
    if (kind == Compression::Zstd) return compressed_stream::zstd_source(std::move(file), std::move(name));
    return disk_texts::file_open_failed(name + ": not a compressed image");
}

std::optional<std::uint64_t> expected_image_bytes(BlockDevice& source, const ReadRequest& request) {
    const auto size = source.size();
    const auto origin = imaging_steps::start_offset(request.start_sector);
    if (!size || !origin) return std::nullopt;
    // HDF256 keeps half of each physical sector.
    const bool half = request.format == HDF256;
    // Only whole physical sectors from the start offset to the end are counted, capped at the
    // requested count. Example: a 1,048,576-byte source at origin 0 holds 2048 sectors; a request
    // for 1000 gives 1000, plus the header unless the format is RAW.
    const std::uint64_t held = *size > *origin ? (*size - *origin) / PHYSICAL_SECTOR : 0;
    const std::uint64_t sectors = std::min(held, request.sector_count);
    const std::uint64_t header = request.format == RAW ? 0 : HDF_HEADER_SIZE;
    return header + sectors * (half ? imaging_steps::HALF_SECTOR : PHYSICAL_SECTOR);
}

void finish_compressed(CompressingTarget& target, ImagingOutcome& out) {
    auto ended = target.finish();
    // An earlier failure is kept as it is. A finishing error is recorded, and the target marked as
    // refusing, only when nothing failed before.
    if (ended || out.failure) return;
    out.target_refused = true;
    out.failure = imaging_steps::save_failed(ended.error().detail.empty() ? ended.error().text : ended.error().detail);
}

Result<ImageSource> open_image_source(const std::string& path) {
    auto opened = open_device(path, OpenMode::Read);
    if (!opened) return opened.error();
    ImageSource source;
    source.device = std::move(*opened);
    const Compression kind = compression_of_name(path);
    if (kind == Compression::None) return source;
    auto unpacked = decompressing_source(std::move(source.device), path, kind);
    if (!unpacked) return unpacked.error();
    // The raw pointer is taken before the move, and it stays valid because moving a unique_ptr
    // leaves the object where it is. `device` owns the stream, and the stream owns the file.
    source.compressed = unpacked->get();
    source.device = std::move(*unpacked);
    return source;
}

Result<ImageTarget> create_image_target(const std::string& path, const CompressionChoice& choice,
                                        std::optional<std::uint64_t> expected_bytes) {
    auto created = open_device(path, OpenMode::Create);
    if (!created) return created.error();
    ImageTarget target;
    target.device = std::move(*created);
    if (choice.kind == Compression::None) return target;
    auto packed = compressing_target(std::move(target.device), path, choice.kind, choice.level, expected_bytes);
    if (!packed) return packed.error();
    target.compressed = packed->get();
    target.device = std::move(*packed);
    return target;
}

std::optional<Sha256Digest> end_image_target(ImageTarget& target, ImagingOutcome& outcome) {
    // An uncompressed target's digest is whatever the outcome already holds. A compressed one is
    // finished first, and its digest is taken from the stream.
    if (!target.compressed) return outcome.file_sha256;
    finish_compressed(*target.compressed, outcome);
    return target.compressed->file_sha256();
}

namespace compressed_stream {

// hardware_concurrency may report 0, so at least one worker is returned.
unsigned compression_workers() { return std::max(1u, std::thread::hardware_concurrency()); }

Result<void> StreamTarget::fail(Error e) {
    // The stored error makes every later write or finish return it again.
    failed_ = e;
    return e;
}

Result<std::size_t> StreamTarget::write_at(std::uint64_t offset, Bytes from) {
    if (failed_) return *failed_;
    if (ended_) return disk_texts::write_failed_plain(disk_texts::compressed_after_end(name_));
    // Writes must come in order: each offset must equal the bytes taken so far. After 4096 bytes,
    // a write at 0 or at 8192 is refused.
    if (offset != taken_) return disk_texts::write_failed_plain(disk_texts::compressed_not_in_order(name_, offset, taken_));
    if (auto done = compress(from); !done) return fail(done.error()).error();
    taken_ += from.size();
    return from.size();
}

Result<void> StreamTarget::emit(Bytes compressed) {
    if (compressed.empty()) return {};
    // Compressed output is appended at written_, and when hashing is on, it is hashed in the same
    // order as it reaches the file.
    if (auto put = write_all(*file_, written_, compressed); !put) return fail(put.error());
    written_ += compressed.size();
    if (hashing_) hash_.update(compressed);
    return {};
}

Result<void> StreamTarget::rewrite(std::uint64_t at, Bytes bytes) {
    // Overwrites bytes already emitted without moving written_. rewritten_ tells finish that the
    // running hash no longer matches the file.
    if (auto put = write_all(*file_, at, bytes); !put) return fail(put.error());
    rewritten_ = true;
    return {};
}

Result<void> StreamTarget::finish() {
    if (failed_) return *failed_;
    // A second finish does nothing and succeeds; a failed one returns its stored error.
    if (ended_) return {};
    // ended_ is set before the stream is ended, so a failed end is not attempted again; failed_
    // answers from then on.
    ended_ = true;
    if (auto end = end_stream(); !end) return fail(end.error());
    if (hashing_ && rewritten_) {
        // Read back whole: what was hashed on the way is no longer the file.
        hash_ = Sha256();
        std::vector<std::uint8_t> piece(INPUT_PIECE);
        for (std::uint64_t at = 0; at < written_;) {
            auto got = file_->read_at(at, piece);
            if (!got) return fail(got.error());
            // A zero-byte read before written_ means the file is shorter than what was written,
            // which is reported as truncated.
            if (*got == 0) return fail(disk_texts::read_failed(disk_texts::compressed_data_truncated(name_)));
            hash_.update(Bytes(piece.data(), *got));
            at += *got;
        }
    }
    if (hashing_) digest_ = hash_.finish();
    return {};
}

Result<Bytes> StreamSource::pending_input() {
    // Unused input in the buffer is returned first. A new piece is read only once the buffer is
    // used up, and an empty span means the file has ended.
    if (in_used_ < in_have_) return Bytes(in_.data() + in_used_, in_have_ - in_used_);
    if (in_.empty()) in_.resize(INPUT_PIECE);
    auto got = file_->read_at(file_pos_, in_);
    if (!got) return disk_texts::read_failed(name_ + ": " + (got.error().detail.empty() ? got.error().text
                                                                                        : got.error().detail));
    in_have_ = *got;
    in_used_ = 0;
    file_pos_ += *got;
    // Input is hashed as it is read, so hash_ always covers the file's bytes up to file_pos_.
    if (hashing_) hash_.update(Bytes(in_.data(), in_have_));
    return Bytes(in_.data(), in_have_);
}

Result<void> StreamSource::restart() {
    restart_decoder();
    in_have_ = in_used_ = 0;
    file_pos_ = 0;
    pos_ = 0;
    ahead_from_ = ahead_to_ = 0;
    // The input is read again from byte 0, so the hash starts over with it.
    hash_ = Sha256();
    needs_restart_ = false;
    return {};
}

// A decode whose failure stays: a broken stream is not read past.
Result<std::size_t> StreamSource::decoded(MutableBytes out) {
    auto n = decode(out);
    if (!n) failed_ = n.error();
    return n;
}

Result<std::size_t> StreamSource::next(MutableBytes out) {
    // Bytes decoded ahead are served before the decoder is asked for more.
    if (ahead_from_ == ahead_to_) return decoded(out);
    const std::size_t n = std::min(out.size(), ahead_to_ - ahead_from_);
    std::copy_n(ahead_.begin() + static_cast<std::ptrdiff_t>(ahead_from_), n, out.begin());
    ahead_from_ += n;
    return n;
}

Result<std::size_t> StreamSource::read_at(std::uint64_t offset, MutableBytes into) {
    if (failed_) return *failed_;
    // Going backwards, or after a stopped measure, decoding starts again from the start of the
    // file. A backward read costs a decode of everything before its offset.
    if (offset < pos_ || needs_restart_) {
        if (auto again = restart(); !again) return again.error();
    }
    if (scratch_.empty()) scratch_.resize(SKIP_PIECE);
    // The gap up to `offset` is decoded into scratch_ and thrown away. Example: 512 bytes read at
    // 0, then a read at 4096, skips 3584 bytes.
    while (pos_ < offset) {
        const auto step = static_cast<std::size_t>(std::min<std::uint64_t>(offset - pos_, scratch_.size()));
        auto n = next(MutableBytes(scratch_.data(), step));
        if (!n) return n.error();
        // An offset past the end of the data reads 0 bytes.
        if (*n == 0) return std::size_t{0};
        pos_ += *n;
    }
    std::size_t got = 0;
    while (got < into.size()) {
        auto n = next(into.subspan(got));
        if (!n) return n.error();
        if (*n == 0) break;
        got += *n;
    }
    pos_ += got;
    // Read-ahead is decoded only after a full read, when none is buffered. pos_ does not count
    // these bytes until they are served.
    if (got == into.size() && ahead_from_ == ahead_to_) {
        if (ahead_.empty()) ahead_.resize(AHEAD_PIECE);
        auto n = decoded(ahead_);
        if (!n) return n.error();
        ahead_from_ = 0;
        ahead_to_ = *n;
    }
    return got;
}

bool StreamSource::size_in_headers() {
    // The answer is cached in length_in_headers_, so the headers are asked only once.
    if (!length_in_headers_) {
        if (auto told = length_from_headers()) length_ = *told;
        length_in_headers_ = length_.has_value();
    }
    return *length_in_headers_;
}

// When the headers give no length, the whole stream is decoded from the start and its bytes are
// counted. Progress is measured by the input read against the file's size.
Result<std::uint64_t> StreamSource::measure(Observer& observer) {
    if (length_ || size_in_headers()) return *length_;
    if (failed_) return *failed_;
    const auto file_size = file_->size();
    if (!file_size) return file_size.error();
    if (auto again = restart(); !again) return again.error();
    if (scratch_.empty()) scratch_.resize(SKIP_PIECE);
    observer.started(disk_texts::STATUS_MEASURING);
    ProgressMarks marks(observer, *file_size);
    for (;;) {
        if (observer.stop_requested()) {
            // pos_ is left partway through the stream, so the next read starts over.
            needs_restart_ = true;
            return disk_texts::read_failed(disk_texts::measuring_stopped(name_));
        }
        auto n = decoded(scratch_);
        if (!n) return n.error();
        if (*n == 0) break;
        pos_ += *n;
        marks.after_step(file_pos_, pos_);
    }
    // Once cached, the length answers every later measure without decoding.
    length_ = pos_;
    return *length_;
}

Result<Sha256Digest> StreamSource::file_sha256() {
    if (failed_) return *failed_;
    // The rest of the file after what the decoding has read, or all of it.
    Sha256 spent = hashing_ ? hash_ : Sha256();
    std::uint64_t at = hashing_ ? file_pos_ : 0;
    std::vector<std::uint8_t> piece(INPUT_PIECE);
    for (;;) {
        auto got = file_->read_at(at, piece);
        if (!got) return disk_texts::read_failed(name_ + ": " + got.error().detail);
        if (*got == 0) break;
        spent.update(Bytes(piece.data(), *got));
        at += *got;
    }
    return spent.finish();
}

}  // namespace compressed_stream
}  // namespace retrodisk
