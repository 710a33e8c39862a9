// DOS date and time from a PC time (UTC, no time-zone adjustment). The
// short name of a PC file is made in short_names.h.
#pragma once

#include <cstdint>

namespace retrodisk {

struct DosStamp {
    std::uint16_t time = 0;  // hour * 2048 + minute * 32 + second / 2
    std::uint16_t date = 0;  // (year - 1980) * 512 + month * 32 + day
};

// Seconds since 1970-01-01 00:00:00 UTC, taken as the DOS clock's own.
// Times before 1980 give 1980-01-01 00:00:00, after 2107 the last DOS day.
DosStamp dos_stamp_of_unix_seconds(std::int64_t seconds);

}  // namespace retrodisk
