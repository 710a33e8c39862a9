// Wrappers that stack on a BlockDevice, each doing one thing:
//   OffsetDevice    a window that starts at a byte offset (the HDF data
//                   offset, a partition) and optionally ends
//   HalvedDevice    256 useful bytes per 512-byte sector: logical byte o is
//                   physical byte 2o, the odd bytes carry no data
//   WordSwapDevice  bytes 2i and 2i+1 trade places on the way in and out
// A wrapper does not own what it wraps.
#pragma once

#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "disk/block_device.h"

namespace retrodisk {

// A working buffer kept from one transfer to the next: it grows to the
// largest piece asked for (what it held is then gone) and is not cleared.
// It starts on a page: the system copies into and out of its cache faster
// there.
class ScratchBuffer {
public:
    MutableBytes take(std::size_t n) {
        if (size_ < n) {
            bytes_.reset(new (PAGE) std::uint8_t[n]);
            size_ = n;
        }
        return MutableBytes(bytes_.get(), n);
    }

private:
    static constexpr std::align_val_t PAGE{FILE_PAGE_BYTES};
    struct Release {
        void operator()(std::uint8_t* p) const { ::operator delete[](p, PAGE); }
    };
    std::unique_ptr<std::uint8_t[], Release> bytes_;
    std::size_t size_ = 0;
};

class OffsetDevice final : public BlockDevice {
public:
    OffsetDevice(BlockDevice& inner, std::uint64_t offset, std::optional<std::uint64_t> length = std::nullopt)
        : inner_(inner), offset_(offset), length_(length) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override;
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override;
    Result<std::uint64_t> size() override;
    Result<void> flush() override { return inner_.flush(); }
    bool takes_large_transfers() override { return inner_.takes_large_transfers(); }
    Placement placement() override;

private:
    std::size_t clip(std::uint64_t offset, std::size_t want) const;
    BlockDevice& inner_;
    std::uint64_t offset_;
    std::optional<std::uint64_t> length_;
};

class HalvedDevice final : public BlockDevice {
public:
    explicit HalvedDevice(BlockDevice& inner) : inner_(inner) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override;
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override;
    Result<std::uint64_t> size() override;
    Result<void> flush() override { return inner_.flush(); }
    bool takes_large_transfers() override { return inner_.takes_large_transfers(); }

private:
    BlockDevice& inner_;
    ScratchBuffer wide_;
};

class WordSwapDevice final : public BlockDevice {
public:
    explicit WordSwapDevice(BlockDevice& inner) : inner_(inner) {}
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override;
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override;
    Result<std::uint64_t> size() override { return inner_.size(); }
    Result<void> flush() override { return inner_.flush(); }
    bool takes_large_transfers() override { return inner_.takes_large_transfers(); }

private:
    BlockDevice& inner_;
    ScratchBuffer piece_;
};

}  // namespace retrodisk
