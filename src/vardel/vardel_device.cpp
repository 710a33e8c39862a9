#include "vardel/vardel_device.h"

#include "platform/file_device.h"
#include "vardel/vardel_texts.h"

namespace retrodisk {

Result<std::unique_ptr<BlockDevice>> open_vardel_device(const DeviceState& state, DriveAccess& drives) {
    if (state.is_none()) return vardel_texts::access_denied("no drive or image file selected");
    auto opened = state.is_drive() ? drives.open(state.device_number, OpenMode::ReadWrite)
                                   : open_device(state.device_path, OpenMode::ReadWrite);
    if (!opened) return vardel_texts::access_denied(opened.error().detail);
    return std::move(*opened);
}

std::uint32_t sectors_per_cylinder(const DeviceState& state) {
    if (state.heads <= 0 || state.sectors_per_track <= 0) return 0;
    const std::uint64_t n = static_cast<std::uint64_t>(state.heads) * static_cast<std::uint64_t>(state.sectors_per_track);
    return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n);
}

}  // namespace retrodisk
