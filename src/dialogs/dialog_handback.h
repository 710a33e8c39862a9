// What a tool dialog hands back to the main window when it closes.
//
// The main window owns one, clears what it will read before a dialog opens
// and shows what the dialog left in it afterwards:
//   - a span of the Device ("Partitions:" of the GemDos browser, a Vardel
//     chosen in the Vardel browser): the start sector and sector count
//     fields take it, and the next "Read from sel'd" reads it;
//   - a geometry guessed by the Vardel browser (the guess itself is in the
//     DeviceState's heads and sectors per track): the CHS fields show it;
//   - a new Vardel layout written by "Perform Init": the content line is
//     read again.
// The command line has no window to hand anything back to.
#pragma once

#include <cstdint>
#include <type_traits>

namespace retrodisk {

struct DialogHandback {
    bool span_chosen = false;
    std::int64_t span_start = 0;
    std::uint64_t span_count = 0;
    bool geometry_guessed = false;
    bool vardel_written = false;

    void choose_span(std::uint64_t start, std::uint64_t count) {
        span_start = static_cast<std::int64_t>(start);
        span_count = count;
        span_chosen = true;
    }
};

// A span beyond 2^32 sectors is handed back whole (the 32-bit Windows build
// would wrap a narrower field).
static_assert(std::is_same_v<decltype(DialogHandback::span_start), std::int64_t>);
static_assert(std::is_same_v<decltype(DialogHandback::span_count), std::uint64_t>);

}  // namespace retrodisk
