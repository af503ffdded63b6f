// Slash dates with a time ("12/25/2023 10:00:00") as found in portfolio
// metadata, read into local time and re-printed in fixed formats.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace tessarin {

enum class DateOrder {
  MonthDayYear = 0,
  DayMonthYear = 1,
  YearMonthDay = 2,
};

// The order of the user's locale date format, read once per process;
// MonthDayYear when the format does not tell.
DateOrder LocaleDateOrder();
// The order of a POSIX date format ("%d.%m.%Y" gives DayMonthYear); false
// when it is none of the three.
bool DateOrderFromPosix(std::string_view posixFormat, DateOrder& order);

// Reads the first "n/n/n h:m:s" in the text (1-4 digit numbers, 1-2 digit
// time parts; the time is required). The numbers are taken in the given order;
// a month of 13 to 31 makes day and month swap places, a month above 31 makes
// the date year/month/day. Years below 50 are 20xx, below 100 19xx. Out-of-
// range parts are replaced: month and day by 1, a year outside 1970-3000 by
// 2010, hour (0-23), minute and second by 0. False when there is no such date.
bool SlashDateToTime(std::string_view text, std::time_t& time, DateOrder order);
bool SlashDateToTime(std::string_view text, std::time_t& time);

// Re-prints the slash date with format code 1 to 11 (see kSlashDateFormats).
// False with out = text for any other code, for text without a slash date,
// or when the result would be empty.
bool ReformatSlashDate(std::string_view text, int formatCode, std::string& out, DateOrder order);
bool ReformatSlashDate(std::string_view text, int formatCode, std::string& out);

// strftime formats of codes 1 to 11, index = code - 1.
inline constexpr const char* kSlashDateFormats[] = {
    "%Y%m%d %H%M%S",     "%Y%m%d",   "%m-%d-%Y",          "%m-%d-%Y %H:%M:%S", "%d-%m-%Y",
    "%d-%m-%Y %H:%M:%S", "%Y-%m-%d", "%Y-%m-%d %H:%M:%S", "%Y-%d-%m",          "%Y-%d-%m %H:%M:%S",
    "%Y%m%d %H%M",
};

}  // namespace tessarin
