// What a PC file becomes on a GemDos volume: the text of its short name,
// and DOS date and time from a PC time (UTC, no time-zone adjustment).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace retrodisk {

// The PC name (without its folder) mapped for a short name: every byte
// 0x41..0x7F gets bit 5 cleared (a-z become A-Z), a space becomes "_";
// then the base before the first dot not at position 0, cut to 8, and
// that dot with up to 3 characters after it; without such a dot the
// whole mapped name cut to 8. "MyGame.prog" gives "MYGAME.PRO", "read
// me.txt" gives "READ_ME.TXT". The 11 bytes are made from this text as
// every short name is.
std::string short_text_of_pc_name(std::string_view pc_name);

struct DosStamp {
    std::uint16_t time = 0;  // hour * 2048 + minute * 32 + second / 2
    std::uint16_t date = 0;  // (year - 1980) * 512 + month * 32 + day
};

// Seconds since 1970-01-01 00:00:00 UTC, taken as the DOS clock's own.
// Times before 1980 give 1980-01-01 00:00:00, after 2107 the last DOS day.
DosStamp dos_stamp_of_unix_seconds(std::int64_t seconds);

}  // namespace retrodisk
