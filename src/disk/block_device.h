// The one seam between formats and storage: a run of bytes addressed by
// 64-bit offsets. Image files, physical drives and memory implement it;
// wrappers (data offset, halving, word swap) stack on it.
//
// Every transfer reports how many bytes it moved. A short count without an
// error is the end of the data (a file read past its end); an error says
// what the system refused.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/bytes.h"
#include "core/result.h"

namespace retrodisk {

constexpr std::size_t PHYSICAL_SECTOR = 512;
// The page of the system's file cache: transfers that start and end on one
// cost it least.
constexpr std::uint64_t FILE_PAGE_BYTES = 4096;

class BlockDevice;

// Where a device's bytes lie unchanged: the device that holds them and the
// byte of it where this device's byte 0 is, up to `length` bytes when set.
struct Placement {
    BlockDevice* holder = nullptr;
    std::uint64_t start = 0;
    std::optional<std::uint64_t> length;
};

class BlockDevice {
public:
    virtual ~BlockDevice() = default;
    virtual Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) = 0;
    virtual Result<std::size_t> write_at(std::uint64_t offset, Bytes from) = 0;
    // Length in bytes: a file's length, a drive's capacity.
    virtual Result<std::uint64_t> size() = 0;
    // Pushes written data to the medium.
    virtual Result<void> flush() { return {}; }

    // Whether transfers much larger than a chunk cost this device less per
    // byte than the chunks one by one (image files and drives do; memory
    // does not care). Wrappers answer for what they stack on.
    virtual bool takes_large_transfers() { return false; }

    // A window over another device says where its bytes lie in that one;
    // everything else (a file, memory, a wrapper that changes bytes) holds
    // its own.
    virtual Placement placement() { return {this, 0, std::nullopt}; }
    // Copies `length` bytes of `source` (a holder: see placement()) at
    // `source_offset` to `offset` of this holder inside the system, without
    // passing them through the program. Nothing when this pair cannot copy
    // that way (other kinds of device, a system without such a copy): then
    // the caller reads and writes. Else the bytes copied, short only where
    // the source ends, or the system's error. A length of 0 asks only
    // whether the pair can.
    virtual std::optional<Result<std::size_t>> copy_in(BlockDevice& source, std::uint64_t source_offset,
                                                       std::uint64_t offset, std::size_t length) {
        (void)source, (void)source_offset, (void)offset, (void)length;
        return std::nullopt;
    }

    // Holes: runs of zeros that a file keeps without storing them.
    // Readies this device for them (a Windows file is marked sparse); false
    // for a device that keeps none (a drive, memory, a stream).
    virtual bool allow_holes() { return false; }
    // Makes `length` bytes at `offset` read as zeros, the device's length
    // kept, freeing the whole blocks of the file system among them. False
    // when the system cannot do that here (then the caller writes zeros);
    // an error is the system's refusal.
    virtual Result<bool> punch_hole(std::uint64_t offset, std::uint64_t length) {
        (void)offset, (void)length;
        return false;
    }
};

// Copies `length` bytes from `source` at `source_offset` to `target` at
// `offset` inside the system where both lie unchanged in holders that can
// (two image files on one system); nothing when they cannot. A length of 0
// asks only whether they can.
std::optional<Result<std::size_t>> copy_between(BlockDevice& source, std::uint64_t source_offset,
                                                BlockDevice& target, std::uint64_t offset, std::size_t length);

// Reads exactly `into.size()` bytes or fails: a short read is an error
// that names where the data ended.
Result<void> read_exact(BlockDevice& device, std::uint64_t offset, MutableBytes into);
// Writes all of `from` or fails.
Result<void> write_all(BlockDevice& device, std::uint64_t offset, Bytes from);

// A device in memory, for tests and for building images.
class MemoryDevice final : public BlockDevice {
public:
    explicit MemoryDevice(std::size_t size = 0) : data_(size) {}
    explicit MemoryDevice(std::vector<std::uint8_t> data) : data_(std::move(data)) {}

    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override;
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override;
    Result<std::uint64_t> size() override { return static_cast<std::uint64_t>(data_.size()); }

    // A fixed-size device refuses writes past its end, as a drive does.
    void set_fixed_size(bool fixed) { fixed_size_ = fixed; }
    // Reads touching [from, to) fail, as a drive with bad sectors does.
    void fail_reads_between(std::uint64_t from, std::uint64_t to) { bad_from_ = from, bad_to_ = to; }

    std::vector<std::uint8_t>& data() { return data_; }
    const std::vector<std::uint8_t>& data() const { return data_; }

private:
    std::vector<std::uint8_t> data_;
    bool fixed_size_ = false;
    std::uint64_t bad_from_ = 0, bad_to_ = 0;
};

// A read-only run of zero bytes of a given length: the source of a new,
// empty image.
class ZeroDevice final : public BlockDevice {
public:
    explicit ZeroDevice(std::uint64_t size) : size_(size) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override;
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override;
    Result<std::uint64_t> size() override { return size_; }
    bool takes_large_transfers() override { return true; }

private:
    std::uint64_t size_;
};

}  // namespace retrodisk
