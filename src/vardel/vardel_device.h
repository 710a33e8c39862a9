// Opening the selected Device for the Vardel dialogs: a physical drive by
// its number, an image file by its path, for reading and writing. Nothing
// selected is refused like a Device that cannot be opened.
#pragma once

#include <memory>

#include "core/result.h"
#include "disk/device_state.h"
#include "platform/drives.h"

namespace retrodisk {

// "Access to drive denied" / "Admin ?" when it cannot be opened.
Result<std::unique_ptr<BlockDevice>> open_vardel_device(const DeviceState& state, DriveAccess& drives);

// Heads x sectors per track of the record, 0 for a negative field.
std::uint32_t sectors_per_cylinder(const DeviceState& state);

}  // namespace retrodisk
