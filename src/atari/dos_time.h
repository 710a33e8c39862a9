// DOS dates and times, as directory entries hold them, and the calendar
// values they stand for. No time zone is applied either way: a DOS stamp is
// taken as UTC.
//   time: hour * 2048 + minute * 32 + second / 2
//   date: (year - 1980) * 512 + month * 32 + day
#pragma once

#include <cstdint>
#include <string>

namespace retrodisk {

struct CivilTime {
    int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

CivilTime civil_from_dos(std::uint16_t date, std::uint16_t time);
// Seconds since 1970-01-01 00:00:00 UTC of a calendar value.
std::int64_t unix_seconds(const CivilTime& t);
// "YYYY-MM-DD" and "HH:MM:SS".
std::string date_text(const CivilTime& t);
std::string time_text(const CivilTime& t);

}  // namespace retrodisk
