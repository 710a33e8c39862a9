// DOS stamps from PC times.
#include "atari/pc_to_dos.h"

#include <gtest/gtest.h>

namespace retrodisk {
namespace {

// The expected hour is the UTC one, 9, with no local offset applied.
TEST(DosStampOfUnixSeconds, NoTimeZoneAndTheDosRange) {
    // 2024-02-20 09:06:28 UTC
    DosStamp s = dos_stamp_of_unix_seconds(1708419988);
    // Seconds are stored halved in the low five bits, so 28 seconds gives 14.
    EXPECT_EQ(s.time, (9 << 11) | (6 << 5) | 14);
    // The year counts from 1980, so 2024 gives 44.
    EXPECT_EQ(s.date, (44 << 9) | (2 << 5) | 20);
    // 2000-02-29 23:59:59, a leap day.
    s = dos_stamp_of_unix_seconds(951868799);
    EXPECT_EQ(s.date, (20 << 9) | (2 << 5) | 29);
    // 59 halves to 29, and the odd second is dropped.
    EXPECT_EQ(s.time, (23 << 11) | (59 << 5) | 29);
    // 1970 lies before the DOS range, which starts in 1980, so the stamp is expected at 1980-01-01
    // 00:00:00.
    s = dos_stamp_of_unix_seconds(0);
    EXPECT_EQ(s.date, (0 << 9) | (1 << 5) | 1);
    EXPECT_EQ(s.time, 0);
}

}  // namespace
}  // namespace retrodisk
