#include "disk/sector_access.h"

#include <string>

#include "disk/width_pins.h"

namespace retrodisk {

LogicalLayout logical_layout(bool is_drive, ImageFormat format, std::uint64_t file_data_offset) {
    LogicalLayout layout;
    layout.sector_size = format == HDF256 ? 256 : 512;
    layout.data_offset = (!is_drive && format != RAW) ? file_data_offset : 0;
    layout.halved = is_drive && format == HDF256;
    return layout;
}

Result<void> SectorView::check(std::uint32_t n, std::size_t bytes) const {
    if (static_cast<std::uint64_t>(n) * sector_size_ != bytes)
        return Error{"Read failed.", "Error", MessageIcon::Error,
                     "a buffer of " + std::to_string(bytes) + " bytes for " + std::to_string(n) + " sectors"};
    return {};
}

LogicalLayout logical_layout(const DeviceState& state) {
    return logical_layout(state.is_drive(), state.image_format, state.data_offset);
}

Result<void> SectorView::read(std::uint64_t s, std::uint32_t n, MutableBytes into) {
    if (auto ok = check(n, into.size()); !ok) return ok;
    return read_exact(device_, s * sector_size_, into);
}

Result<void> SectorView::write(std::uint64_t s, std::uint32_t n, Bytes from) {
    if (auto ok = check(n, from.size()); !ok) return ok;
    return write_all(device_, s * sector_size_, from);
}

Result<std::uint64_t> SectorView::count() {
    auto bytes = device_.size();
    if (!bytes) return bytes.error();
    return *bytes / sector_size_;
}

LogicalSectors::LogicalSectors(BlockDevice& device, const LogicalLayout& layout)
    : layout_(layout),
      offset_(layout.data_offset ? std::make_unique<OffsetDevice>(device, layout.data_offset) : nullptr),
      halved_(layout.halved ? std::make_unique<HalvedDevice>(offset_ ? *offset_ : device) : nullptr),
      view_(halved_ ? *halved_ : offset_ ? *offset_ : device, layout.sector_size) {}

RawSectors::RawSectors(BlockDevice& device, bool swapped)
    : swap_(swapped ? std::make_unique<WordSwapDevice>(device) : nullptr),
      view_(swap_ ? *swap_ : device, 512) {}

}  // namespace retrodisk
