// The size of a disk estimated from its Atari root sector, for a drive
// whose system gives none (detection takes it as a DriveSizeEstimate).
#pragma once

#include <cstdint>

#include "disk/block_device.h"

namespace retrodisk {

// The last GEM/BGM partition by start (following XGM chains, then the
// further entries of a root sector with more than four partitions, at most
// 25 partitions), start + size in 512-byte sectors. 0 when none is found
// or sector 0 cannot be read.
std::uint32_t atari_chain_size(BlockDevice& device);

}  // namespace retrodisk
