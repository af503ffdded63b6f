// PDF date strings ("D:YYYYMMDDHHmmSS...") and the user's short date form.
// Times are seconds since 1970 converted as local time (mktime/localtime_r,
// so TZ applies). Locale texts come from the user's environment locale
// (LC_TIME), read without changing the process locale.
#pragma once

#include <array>
#include <ctime>
#include <string>
#include <string_view>

namespace tessarin {

// True when the text holds "D:" (either case) followed by 14 digits.
bool IsPdfDate(std::string_view text);

// The date after the first "D:" that passes IsPdfDate; the zone part is
// ignored. Out-of-range fields are replaced: a year outside 1970 to next year
// by the current year, month and day by 1, hour, minute and second by 0.
// fallback when the text is no PDF date.
std::time_t PdfDateToTime(std::string_view text, std::time_t fallback);

// Display form: LocaleShortDate, a blank and the locale time ("%X"). A date
// before 1900 or with a field out of range shows its raw fields as
// "%d/%d/%d %d:%d:%d" (month, day, year, hour, minute, second). False (and
// display untouched) when the text is no PDF date.
bool PdfDateToDisplayText(std::string_view text, std::string& display, bool fourDigitYear = false);

// "D:%04d%02d%02d%02d%02d%02d" of the local time.
std::string TimeToPdfDate(std::time_t time);

// ISO 8601 in UTC: "%Y-%m-%dT%H:%M:%SZ".
std::string IsoDateTime(std::time_t time);

// The local time in the user's locale's date-and-time form ("%c"), without
// touching the process locale.
std::string LocaleDateTime(std::time_t time);

// Weekday 1 (Sunday) to 7. The user's short date pattern (ShortDatePattern)
// filled in by FormatShortDate; without one, "%02d/%02d/%02d" (month, day,
// two-digit year) or with fourDigitYear "%02d/%02d/%04d".
std::string LocaleShortDate(int year, int month, int weekday, int day, bool fourDigitYear = false);

struct DateNames {
  std::array<std::string, 12> shortMonths;
  std::array<std::string, 12> months;
  std::array<std::string, 7> shortWeekdays;  // Sunday first
  std::array<std::string, 7> weekdays;
};

// Walks an M/d/y pattern: M MM MMM MMMM = month as number, two digits,
// short and full name; d dd = day, ddd dddd = short and full weekday name;
// y = last digit, yy = two digits, yyyy = four digits, yyy = nothing; other
// characters are copied.
std::string FormatShortDate(std::string_view pattern, int year, int month, int weekday, int day,
                            const DateNames& names);

// 1 (Sunday) to 7 (Saturday) for a Gregorian date.
int WeekdayOf(int year, int month, int day);

// The user's locale date format (nl_langinfo D_FMT); empty without a locale.
std::string LocaleDateFormat();
// That format in the M/d/y pattern language; empty when it uses conversions
// the pattern language has no form for.
std::string ShortDatePatternFromPosix(std::string_view posixFormat);

}  // namespace tessarin
