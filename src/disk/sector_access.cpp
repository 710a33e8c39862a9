/*
 * Turns a Device and its settings into sector access. A layout comes from whether the Device is a
 * drive, its format and its data offset. ComposedDevice stacks the offset, swap and halving
 * wrappers that the layout turns on. SectorView maps sector numbers to byte offsets on the top of
 * that stack, after checking that the buffer holds exactly n sectors. LogicalSectors and
 * RawSectors each pair one composed device with one view.
 */
#include "disk/sector_access.h"

#include <cstdint>
#include <string>

#include "disk/disk_texts.h"
#include "disk/width_pins.h"

namespace retrodisk {

LogicalLayout logical_layout(bool is_drive, ImageFormat format, std::uint64_t file_data_offset) {
    LogicalLayout layout;
    // For example, an HDF file with data at 128 gives 512-byte sectors from byte 128, unhalved; a
    // drive with HDF 256 gives 256-byte sectors from byte 0, halved.
    layout.sector_size = format == HDF256 ? 256 : 512;
    layout.data_offset = (!is_drive && format != RAW) ? file_data_offset : 0;
    layout.halved = is_drive && format == HDF256;
    return layout;
}

// Each layer wraps the current top, so with all three on, a read goes halving, then swap, then
// offset, then `device`.
ComposedDevice::ComposedDevice(BlockDevice& device, const LogicalLayout& layout) : top_(&device) {
    if (layout.data_offset != 0) {
        offset_ = std::make_unique<OffsetDevice>(*top_, layout.data_offset);
        top_ = offset_.get();
    }
    if (layout.swapped) {
        swap_ = std::make_unique<WordSwapDevice>(*top_);
        top_ = swap_.get();
    }
    if (layout.halved) {
        halved_ = std::make_unique<HalvedDevice>(*top_);
        top_ = halved_.get();
    }
}

// Members are destroyed in reverse order of declaration, so owned_, declared first, outlives the
// layers built over it.
ComposedDevice::ComposedDevice(std::unique_ptr<BlockDevice> device, const LogicalLayout& layout)
    : ComposedDevice(*device, layout) {
    owned_ = std::move(device);
}

Result<void> SectorView::check(std::uint64_t n, std::size_t bytes) const {
    // Compared by division: n * sector_size could overflow for a huge n.
    if (bytes % sector_size_ != 0 || bytes / sector_size_ != n)
        return disk_texts::read_failed("a buffer of " + std::to_string(bytes) + " bytes for " + std::to_string(n) +
                                       " sectors");
    return {};
}

LogicalLayout logical_layout(const DeviceState& state) {
    return logical_layout(state.is_drive(), state.image_format, state.data_offset);
}

LogicalLayout raw_layout(const DeviceState& state) {
    LogicalLayout layout;
    // Keeps only the data offset: 512-byte sectors, no swap, no halving.
    layout.data_offset = logical_layout(state).data_offset;
    return layout;
}

Result<void> SectorView::read(std::uint64_t s, std::uint64_t n, MutableBytes into) {
    if (auto ok = check(n, into.size()); !ok) return ok;
    // Refuses any s whose byte offset would wrap 64 bits, e.g. s above UINT64_MAX / 512 for
    // 512-byte sectors.
    if (s > UINT64_MAX / sector_size_) return disk_texts::read_failed("sector " + std::to_string(s) + " lies beyond any device");
    return read_exact(device_, s * sector_size_, into);
}

Result<std::uint64_t> SectorView::read_up_to(std::uint64_t s, std::uint64_t n, MutableBytes into) {
    if (auto ok = check(n, into.size()); !ok) return ok.error();
    if (s > UINT64_MAX / sector_size_) return disk_texts::read_failed("sector " + std::to_string(s) + " lies beyond any device");
    auto got = device_.read_at(s * sector_size_, into);
    if (!got) return got.error();
    // A trailing partial sector is dropped: 700 bytes of 512-byte sectors count as 1.
    return std::uint64_t{*got / sector_size_};
}

Result<void> SectorView::write(std::uint64_t s, std::uint64_t n, Bytes from) {
    if (auto ok = check(n, from.size()); !ok) return ok;
    if (s > UINT64_MAX / sector_size_) return disk_texts::write_failed_plain("sector " + std::to_string(s) + " lies beyond any device");
    return write_all(device_, s * sector_size_, from);
}

Result<std::uint64_t> SectorView::count() {
    auto bytes = device_.size();
    if (!bytes) return bytes.error();
    return *bytes / sector_size_;
}

// view_ is built over composed_, which is declared before it and so already exists.
LogicalSectors::LogicalSectors(BlockDevice& device, const LogicalLayout& layout)
    : layout_(layout), composed_(device, layout), view_(composed_, layout.sector_size) {}

namespace {
LogicalLayout swapped_layout(bool swapped) {
    LogicalLayout layout;
    layout.swapped = swapped;
    return layout;
}
}  // namespace

RawSectors::RawSectors(BlockDevice& device, bool swapped)
    : composed_(device, swapped_layout(swapped)), view_(composed_, PHYSICAL_SECTOR) {}

}  // namespace retrodisk
