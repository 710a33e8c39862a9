/*
 * Packs seconds since 1970 into DOS date and time words, clamped to the range those words hold.
 */
#include "atari/pc_to_dos.h"

namespace retrodisk {

DosStamp dos_stamp_of_unix_seconds(std::int64_t seconds) {
    constexpr std::int64_t DOS_FIRST = 315532800;  // 1980-01-01 00:00:00
    if (seconds < DOS_FIRST) seconds = DOS_FIRST;
    // Clamped seconds are never negative, so days and rest need no sign fix. For example,
    // 315532800 gives days 3652 and rest 0, which turn below into 1980-01-01, a date word of 33.
    std::int64_t days = seconds / 86400;
    const std::int64_t rest = seconds % 86400;
    // Civil date from days since 1970-01-01 (proleptic Gregorian).
    days += 719468;
    // Each era is 146097 days, 400 Gregorian years; the counted years begin in March, which is why
    // January and February take the next year below.
    const std::int64_t era = days / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    DosStamp stamp;
    // Past 2107 the stamp is held at 2107-12-31 23:59:58, the last the fields can hold.
    if (year > 2107) {
        stamp.date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
        stamp.time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
        return stamp;
    }
    stamp.date = static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
    // Seconds are stored halved, so 59 becomes 29 and reads back as 58.
    stamp.time = static_cast<std::uint16_t>(((rest / 3600) << 11) | (((rest / 60) % 60) << 5) | ((rest % 60) / 2));
    return stamp;
}

}  // namespace retrodisk
