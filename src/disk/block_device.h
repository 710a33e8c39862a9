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
#include <vector>

#include "core/bytes.h"
#include "core/result.h"

namespace retrodisk {

constexpr std::size_t PHYSICAL_SECTOR = 512;

class BlockDevice {
public:
    virtual ~BlockDevice() = default;
    virtual Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) = 0;
    virtual Result<std::size_t> write_at(std::uint64_t offset, Bytes from) = 0;
    // Length in bytes: a file's length, a drive's capacity.
    virtual Result<std::uint64_t> size() = 0;
    // Pushes written data to the medium.
    virtual Result<void> flush() { return {}; }
};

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

private:
    std::uint64_t size_;
};

}  // namespace retrodisk
