// Imaging between a Device and an image file, and the image-file
// utilities: create, convert RAW <-> HDF, swap bytes.
//
// The engine moves the bytes and counts; the window and the command line
// ask the questions, open the files and show the result lines built here.
// Each operation announces itself with Observer::started and its status
// text. Transfers go in chunks of 256 sectors (128 KiB); the poll
// (Observer::stop_requested) comes before the 5th, 9th, 13th ... chunk,
// never for the single sectors at the end of a span.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/progress.h"
#include "core/sha256.h"
#include "disk/block_device.h"
#include "disk/device_state.h"
#include "disk/disk_texts.h"
#include "disk/recognition.h"

namespace retrodisk {

constexpr std::uint32_t CHUNK_SECTORS = 256;
constexpr std::size_t CHUNK_BYTES = CHUNK_SECTORS * PHYSICAL_SECTOR;
// From this byte count on, result lines give MBytes instead of bytes.
constexpr std::uint64_t BYTE_COUNT_LIMIT = 4294967286ull;

// What one imaging operation did.
struct ImagingOutcome {
    std::uint64_t done = 0;          // sectors (or blocks) done
    std::uint64_t bytes = 0;         // data bytes written to the target
    std::uint64_t header_bytes = 0;  // HDF header written before them
    std::uint64_t unreadable = 0;    // sectors the source failed to deliver, written as zeros
    bool stopped = false;            // the poll asked to stop
    std::optional<Error> failure;    // a write the target refused, or a read that failed for good
    bool target_refused = false;     // the target took less than it was given
    bool source_failed = false;      // the source file failed to deliver (write, convert, swap)
    std::int64_t refused_sector = -1;  // write: the first device sector the device did not take
    std::uint64_t padded_bytes = 0;    // convert: zeros that filled out the source's last, partial block
    // Read and write: the SHA-256 of the sectors as they passed (the
    // Device's bytes of the span, word-swapped with swap_bytes_on_copy, the even bytes
    // only with HDF 256): the hash of a RAW image, or of an HDF image's
    // data after its header. Of what was copied when the copy ended early.
    std::optional<Sha256Digest> data_sha256;
    // Read with hash_file: the SHA-256 of the whole target file, its HDF
    // header included (the data's own hash for RAW).
    std::optional<Sha256Digest> file_sha256;
};

// Sees the copied bytes in order, once each, as the target takes them (a
// hash computed on the way, with no second pass over the data).
class DataTap {
public:
    virtual ~DataTap() = default;
    virtual void passed(Bytes data) = 0;
};

// A run of sectors of a span: the first counted from the span's start.
struct SectorRange {
    std::uint64_t first = 0;
    std::uint64_t count = 0;
    bool operator==(const SectorRange&) const = default;
};

// Told where a read's sectors went, as they go (sectors counted from the
// span's start): into the target as read, or as zeros after their retries
// failed. Sectors never told of were not written.
class ReadLog {
public:
    virtual ~ReadLog() = default;
    virtual void copied(std::uint64_t first, std::uint64_t count) = 0;
    virtual void zero_filled(std::uint64_t sector) = 0;
};

struct ReadRequest {
    ImageFormat format = RAW;   // of the target file
    bool swap_bytes_on_copy = false;  // each word's two bytes swapped; no effect with HDF256
    std::int64_t start_sector = 0;
    std::uint64_t sector_count = 0;
    Geometry geometry;          // for the HDF header
    bool hash_file = false;     // also the hash of the whole file (file_sha256)
    // Whole blocks of zeros become holes of the target file, where its
    // file system keeps them (see disk/sparse_target.h).
    bool sparse = true;
    // Only these runs of the span, in order and inside it (empty: all of
    // it); the sectors between keep what the target holds.
    std::vector<SectorRange> only = {};
    ReadLog* log = nullptr;
};

// "Read from sel'd": sectors of `source` (512-byte raw sectors from byte 0)
// into a new `target` file: header for HDF/HDF256, then the span, the even
// bytes only for HDF256, word-swapped with swap_bytes_on_copy. A chunk that
// fails is read again sector by sector; sectors that still fail become zeros and are
// counted. The end of the source (a short read at its size) ends the read,
// counting what was copied. A target write that fails ends the operation
// with `failure`.
ImagingOutcome read_to_image(BlockDevice& source, BlockDevice& target, const ReadRequest& request, Observer& observer);

// The hashes of a finished image file read back in one pass: of the
// `data_bytes` after its `header_bytes` (data_sha256) and, with
// `hash_file`, of the whole file (file_sha256). For a read taken up again,
// whose own copy saw only a part of the data.
Result<void> hash_image_file(BlockDevice& file, std::uint64_t header_bytes, std::uint64_t data_bytes, bool hash_file,
                             ImagingOutcome& out);

struct WriteRequest {
    ImageFormat format = RAW;   // of the source file
    bool swap_bytes_on_copy = false;
    std::int64_t start_sector = 0;
    std::uint64_t sector_count = 0;  // at most this many sectors
    bool to_drive = true;            // picks the status text: drive or image Device
    // Onto an image file (never a drive): whole blocks of zeros become
    // holes of the file, the old bytes there punched out.
    bool sparse = true;
};

// "Write to sel'd": the source file's sectors (after its HDF header; HDF256
// sectors spread to the even bytes) onto `device` as raw 512-byte sectors
// from start_sector. Stops at the end of the source, at sector_count, at a
// poll, or at the first write the device refuses (then `failure` and
// `refused_sector`). The device is flushed at the end.
ImagingOutcome write_from_image(BlockDevice& source, BlockDevice& device, const WriteRequest& request,
                                Observer& observer);

// How an image fits the Device before a write starts: the Device sectors
// its data covers from start_sector (capped at the request's count) and the
// sectors the Device holds.
struct WriteFit {
    std::uint64_t image_sectors = 0;
    std::uint64_t start_sector = 0;
    std::uint64_t device_sectors = 0;
    bool too_large() const { return start_sector > device_sectors || image_sectors > device_sectors - start_sector; }
    // The Device's sectors after the written span.
    std::uint64_t untouched() const { return too_large() ? 0 : device_sectors - start_sector - image_sectors; }
};
Result<WriteFit> measure_write(BlockDevice& source, const WriteRequest& request, std::uint64_t device_sectors);
// The refusal of an image too large for the Device, with both sizes in
// sectors and bytes; nothing is written then.
Error image_too_large(const WriteFit& fit);
// For an image smaller than the Device: how much of it stays untouched.
std::string untouched_line(const WriteFit& fit);

// Reads the written span back and compares it with the source; the error
// names the first sector that differs.
// `device_bytes`, when given, is shown the Device's sectors as they are read
// back (their hash, with no second pass).
Result<void> verify_written(BlockDevice& source, BlockDevice& device, const WriteRequest& request,
                            std::uint64_t sectors_written, Observer& observer, DataTap* device_bytes = nullptr);
// The sectors of `source` a write of `request` would put onto a Device.
Result<std::uint64_t> image_sectors(BlockDevice& source, const WriteRequest& request);

// "Create img.": header for HDF/HDF256, then sectors_per_track x heads x
// cylinders zero sectors (256 bytes each for HDF256). Not stoppable.
ImagingOutcome create_image(BlockDevice& target, ImageFormat format, const Geometry& geometry, Observer& observer);

// RAW -> HDF (header with flags 0 and `geometry`, the source from byte 0) or
// HDF/HDF256 -> RAW (the source from its data offset), in 512-byte blocks,
// sector_count blocks at most, stopping at the end of the source. A source
// that ends inside a block gives that block filled out with zeros
// (`padded_bytes`), so that no byte of it is left out. With `sparse`,
// whole blocks of zeros become holes of the new file.
ImagingOutcome convert_image(BlockDevice& source, BlockDevice& target, ImageFormat source_format,
                             std::uint64_t source_data_offset, const Geometry& geometry, std::uint64_t sector_count,
                             Observer& observer, bool sparse = true);

// "Swap L-H": 512-byte blocks from start_sector x 512 of the source, each
// with its words byte-swapped, at most sector_count, stopping at the end.
ImagingOutcome swap_image(BlockDevice& source, BlockDevice& target, std::int64_t start_sector,
                          std::uint64_t sector_count, Observer& observer);

// Status texts while the operations run (disk_texts.h).
using disk_texts::STATUS_READING;
using disk_texts::STATUS_WRITING_DRIVE;
using disk_texts::STATUS_WRITING_FILE;
using disk_texts::STATUS_CREATING;
using disk_texts::STATUS_SWAPPING;
using disk_texts::STATUS_CONVERTING;
using disk_texts::STATUS_VERIFYING;

// Result lines.
std::string read_result_line(const ImagingOutcome& o);
std::string write_result_line(const ImagingOutcome& o, bool to_drive);
std::string create_result_line(const ImagingOutcome& o);
std::string convert_result_line(const ImagingOutcome& o);
std::string swap_result_line(const ImagingOutcome& o);

// What "Open Image file" finds in a file opened with a chosen format.
struct ImageProbe {
    std::uint32_t data_offset = 0;  // 0 for RAW, else the HDF data offset
    Geometry geometry;
    std::uint64_t sector_count = 0;
    Recognition recognition;
};

// Reads the first bytes of `file` (640, more for a foreign HDF header) and
// its length, and applies the RAW or HDF geometry rule and the image
// recognition.
Result<ImageProbe> probe_image(BlockDevice& file, ImageFormat chosen);

// The last 25 characters of a path (all of it when shorter).
std::string path_tail(const std::string& path);

}  // namespace retrodisk
