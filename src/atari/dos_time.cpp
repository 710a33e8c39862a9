/*
 * Unpacks DOS date and time words into calendar values, turns a calendar value into Unix seconds,
 * and formats dates and times as text. The bit fields are taken with no range check, so a stored
 * month 0 or day 0 passes through to unix_seconds, which counts it on.
 */
#include "atari/dos_time.h"

#include <cstdio>

namespace retrodisk {

CivilTime civil_from_dos(std::uint16_t date, std::uint16_t time) {
    CivilTime t;
    t.year = 1980 + (date >> 9);
    t.month = (date >> 5) & 0x0F;
    t.day = date & 0x1F;
    t.hour = time >> 11;
    t.minute = (time >> 5) & 0x3F;
    // Seconds are stored halved in 5 bits, so only even seconds come back.
    t.second = (time & 0x1F) * 2;
    return t;
}

std::int64_t unix_seconds(const CivilTime& t) {
    // Days from the civil date (proleptic Gregorian), months and days out of
    // range counted on as they come (a month 0 is the December before).
    std::int64_t y = t.year;
    std::int64_t m = t.month;
    // Months are brought into 1..12 carrying whole years: month 0 gives December of year - 1,
    // month 14 February of year + 1.
    y += (m - 1 < 0 ? (m - 12) / 12 : (m - 1) / 12);
    m = ((m - 1) % 12 + 12) % 12 + 1;
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = (m + 9) % 12;
    const std::int64_t doy = (153 * mp + 2) / 5 + t.day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t days = era * 146097 + doe - 719468;
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

std::string date_text(const CivilTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    return text;
}

std::string time_text(const CivilTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

}  // namespace retrodisk
