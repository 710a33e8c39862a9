/*
 * Derives sectors per cylinder from the Device record: 0 when either field is zero or negative,
 * and UINT32_MAX on overflow.
 */
#include "vardel/vardel_device.h"

namespace retrodisk {

std::uint32_t sectors_per_cylinder(const DeviceState& state) {
    if (state.heads <= 0 || state.sectors_per_track <= 0) return 0;
    const std::uint64_t n = static_cast<std::uint64_t>(state.heads) * static_cast<std::uint64_t>(state.sectors_per_track);
    return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n);
}

}  // namespace retrodisk
