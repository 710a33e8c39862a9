// The Vardel geometry of the selected Device.
#pragma once

#include <cstdint>

#include "disk/device_state.h"

namespace retrodisk {

// Heads x sectors per track of the record, 0 for a negative field.
std::uint32_t sectors_per_cylinder(const DeviceState& state);

}  // namespace retrodisk
