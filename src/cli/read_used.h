// read --used: how far what the source holds reaches (found by the
// engine's reader of its format), and the line that says so.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "cli/device_argument.h"

namespace retrodisk::cli {

struct UsedSpan {
    // The source's sector after the last thing it holds; none: read it all.
    std::optional<std::uint64_t> end;
    std::string line;  // what was found and what is skipped, or why everything is read
};

// `device`: the source opened from byte 0, of `sectors` sectors. A drive
// comes selected in `state` with its `recognition`; an image file is
// opened anew as its header says (its data offset applied).
UsedSpan used_span(const DeviceArgument& source, DriveAccess& drives, DeviceState state,
                   const Recognition& recognition, BlockDevice& device, std::uint64_t sectors);

}  // namespace retrodisk::cli
