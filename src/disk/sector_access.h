// Sector access over a Device.
//
// Logical sectors are what the Vardel formats count in: 512 bytes, or 256
// with HDF 256. On an image file they start at the data offset (the HDF
// header); on a drive with HDF 256 they are halved (the even bytes of the
// physical sector with the same number). Raw sectors are 512 bytes from
// byte 0 of the Device, word-swapped when the disk stores swapped words;
// the Atari/DOS formats use them.
//
//   drive,  RAW/HDF     sector s at s*512
//   drive,  HDF 256     sector s = even bytes of physical sector s (at s*512)
//   file,   RAW         sector s at s*512
//   file,   HDF         sector s at data_offset + s*512
//   file,   HDF 256     sector s at data_offset + s*256 (packed)
//
// Every operation reaches sectors through one composed device built here:
// the window from the data offset (a header, a span's first byte), then
// the word swap, then the halving. Each layer is left out when its setting
// is off; none drops another.
#pragma once

#include <memory>

#include "disk/block_device.h"
#include "disk/device_state.h"
#include "disk/device_wrappers.h"

namespace retrodisk {

struct LogicalLayout {
    std::uint32_t sector_size = 512;
    std::uint64_t data_offset = 0;  // where sector 0 starts on the Device
    bool halved = false;            // 256 useful bytes per 512-byte sector
    bool swapped = false;           // bytes 2i and 2i+1 trade places
};

// The layout fixed when a tool opens the Device: sector size by format; the
// data offset only for image files not opened as RAW; halving only on drives
// with HDF 256. `file_data_offset` is where the image's data starts (128 for
// files this program writes).
LogicalLayout logical_layout(bool is_drive, ImageFormat format, std::uint64_t file_data_offset);
// The same for the selected Device.
LogicalLayout logical_layout(const DeviceState& state);
// The raw 512-byte sectors of the selected Device as the Atari and DOS
// formats read them: an image file's from its data offset (an HDF header
// is no part of the disk), a drive's from byte 0.
LogicalLayout raw_layout(const DeviceState& state);

// The composed device of a layout over `device`: offset, swap and halving
// stacked in that order, each only when the layout asks for it. It owns its
// layers, not `device`.
class ComposedDevice final : public BlockDevice {
public:
    ComposedDevice(BlockDevice& device, const LogicalLayout& layout);
    // The same over a device it owns from now on.
    ComposedDevice(std::unique_ptr<BlockDevice> device, const LogicalLayout& layout);
    Result<std::size_t> read_at(std::uint64_t offset, MutableBytes into) override { return top_->read_at(offset, into); }
    Result<std::size_t> write_at(std::uint64_t offset, Bytes from) override { return top_->write_at(offset, from); }
    Result<std::uint64_t> size() override { return top_->size(); }
    Result<void> flush() override { return top_->flush(); }
    Placement placement() override { return top_->placement(); }
    bool takes_large_transfers() override { return top_->takes_large_transfers(); }

private:
    std::unique_ptr<BlockDevice> owned_, offset_, swap_, halved_;
    BlockDevice* top_;
};

// Whole sectors of a fixed size over a BlockDevice.
class SectorView {
public:
    SectorView(BlockDevice& device, std::uint32_t sector_size) : device_(device), sector_size_(sector_size) {}
    std::uint32_t sector_size() const { return sector_size_; }
    // Reads n sectors from s into `into` (n * sector_size bytes); a short read fails.
    Result<void> read(std::uint64_t s, std::uint64_t n, MutableBytes into);
    Result<void> write(std::uint64_t s, std::uint64_t n, Bytes from);
    // Reads up to n sectors from s into `into` (n * sector_size bytes): how
    // many whole sectors arrived before the device's data ended (a short
    // read); a device error fails.
    Result<std::uint64_t> read_up_to(std::uint64_t s, std::uint64_t n, MutableBytes into);
    // Whole sectors the device holds, in 64 bits.
    Result<std::uint64_t> count();
    BlockDevice& device() { return device_; }

private:
    Result<void> check(std::uint64_t n, std::size_t bytes) const;
    BlockDevice& device_;
    std::uint32_t sector_size_;
};

// The logical sectors of a Device: the composed device and the view on top.
class LogicalSectors {
public:
    LogicalSectors(BlockDevice& device, const LogicalLayout& layout);
    // The entry point for the selected Device: its layout from `state`.
    LogicalSectors(BlockDevice& device, const DeviceState& state) : LogicalSectors(device, logical_layout(state)) {}
    LogicalSectors(const LogicalSectors&) = delete;
    LogicalSectors& operator=(const LogicalSectors&) = delete;
    SectorView& sectors() { return view_; }
    BlockDevice& device() { return composed_; }
    const LogicalLayout& layout() const { return layout_; }

private:
    LogicalLayout layout_;
    ComposedDevice composed_;
    SectorView view_;
};

// The raw 512-byte sectors of a Device from byte 0, word-swapped when asked.
class RawSectors {
public:
    RawSectors(BlockDevice& device, bool swapped);
    RawSectors(const RawSectors&) = delete;
    RawSectors& operator=(const RawSectors&) = delete;
    SectorView& sectors() { return view_; }

private:
    ComposedDevice composed_;
    SectorView view_;
};

}  // namespace retrodisk
