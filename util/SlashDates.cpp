/*
 * Finds the first "n/n/n h:m:s" with a cached regular expression and assigns the three numbers to
 * month, day and year by a DateOrder. Each field is clamped and the result converted through
 * mktime as local time. ReformatSlashDate prints that time again with localtime_r and strftime.
 * The locale's order comes once from LocaleDateFormat, by where the day, month and year
 * conversions first appear.
 */
#include "util/SlashDates.h"

#include <time.h>

#include <array>
#include <iterator>
#include <utility>

#include "util/CRegularExpression.h"
#include "util/PdfDates.h"

namespace tessarin {
namespace {

// Positions of month, day and year among the three numbers of the text.
struct Layout {
  int month;
  int day;
  int year;
};

// Used for the YearMonthDay order and also as the fallback when the month slot holds a number
// above 31.
constexpr Layout kYearMonthDay{1, 2, 0};

Layout LayoutOf(DateOrder order) {
  switch (order) {
    case DateOrder::DayMonthYear:
      return {1, 0, 2};
    case DateOrder::YearMonthDay:
      return kYearMonthDay;
    default:
      return {0, 1, 2};
  }
}

struct DateTimeParts {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

const CRegularExpression& SlashDatePattern() {
  static const CRegularExpression pattern = [] {
    CRegularExpression made;
    // The six groups are the three date numbers, then hour, minute and second; any run of
    // whitespace may separate date and time.
    made.Compile("(\\d{1,4})/(\\d{1,4})/(\\d{1,4})\\s+(\\d{1,2}):(\\d{1,2}):(\\d{1,2})", true);
    return made;
  }();
  return pattern;
}

int ToNumber(const std::string& digits) { return digits.empty() ? 0 : std::stoi(digits); }

int InRangeOr(int value, int low, int high, int otherwise) { return value >= low && value <= high ? value : otherwise; }

// The date numbers by the locale order, corrected when the month cannot be one.
void ReadDate(const std::array<int, 3>& numbers, DateOrder order, DateTimeParts& parts) {
  Layout layout = LayoutOf(order);
  // With MonthDayYear, "25/12/2023" has 25 in the month slot, so month and day swap: month 12, day
  // 25.
  if (numbers[layout.month] >= 13 && numbers[layout.month] <= 31) std::swap(layout.month, layout.day);
  // This is checked after the swap. "2023/12/25" read as MonthDayYear has 2023 in the month slot,
  // so the layout becomes year, month, day, giving month 12, day 25, year 2023.
  if (numbers[layout.month] > 31) layout = kYearMonthDay;
  parts.month = numbers[layout.month];
  parts.day = numbers[layout.day];
  parts.year = numbers[layout.year];
  // Years pivot at 50: 49 becomes 2049, 50 becomes 1950, and three- or four-digit years stay as
  // read.
  if (parts.year < 50)
    parts.year += 2000;
  else if (parts.year < 100)
    parts.year += 1900;
}

bool ParseSlashDate(std::string_view text, DateOrder order, DateTimeParts& parts) {
  const std::vector<std::string> groups = SlashDatePattern().Groups(text);
  if (groups.size() < 3) return false;
  ReadDate({ToNumber(groups[0]), ToNumber(groups[1]), ToNumber(groups[2])}, order, parts);
  auto timePart = [&](std::size_t i) { return i < groups.size() ? ToNumber(groups[i]) : 0; };
  parts.hour = timePart(3);
  parts.minute = timePart(4);
  parts.second = timePart(5);
  return true;
}

std::time_t ToLocalTime(const DateTimeParts& parts) {
  std::tm local{};
  // Fields are replaced, not rejected: year 1969 becomes 2010 and month 13 becomes January. Day 31
  // passes for every month and mktime normalises it, so 2/31 lands in early March.
  local.tm_year = InRangeOr(parts.year, 1970, 3000, 2010) - 1900;
  local.tm_mon = InRangeOr(parts.month, 1, 12, 1) - 1;
  local.tm_mday = InRangeOr(parts.day, 1, 31, 1);
  local.tm_hour = InRangeOr(parts.hour, 0, 23, 0);
  local.tm_min = InRangeOr(parts.minute, 0, 59, 0);
  local.tm_sec = InRangeOr(parts.second, 0, 59, 0);
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Offset of the first conversion whose letter is among conversions (flags
// and E/O modifiers skipped), or npos.
std::size_t FirstConversion(std::string_view format, std::string_view conversions) {
  for (std::size_t pos = 0; pos + 1 < format.size(); ++pos) {
    if (format[pos] != '%') continue;
    std::size_t next = pos + 1;
    while (next < format.size() && std::string_view("-_0^#EO").find(format[next]) != std::string_view::npos) ++next;
    if (next < format.size() && conversions.find(format[next]) != std::string_view::npos) return pos;
    // Jumping to the letter means "%%" is consumed whole, so its second '%' never starts a
    // conversion.
    pos = next;
  }
  return std::string_view::npos;
}

}  // namespace

bool DateOrderFromPosix(std::string_view posixFormat, DateOrder& order) {
  constexpr auto npos = std::string_view::npos;
  if (FirstConversion(posixFormat, "D") != npos) {
    order = DateOrder::MonthDayYear;
    return true;
  }
  if (FirstConversion(posixFormat, "F") != npos) {
    order = DateOrder::YearMonthDay;
    return true;
  }
  // Only each field's first conversion counts: "%d.%m.%Y" gives day 0, month 3 and year 6, hence
  // DayMonthYear.
  const std::size_t day = FirstConversion(posixFormat, "de");
  const std::size_t month = FirstConversion(posixFormat, "mbBh");
  const std::size_t year = FirstConversion(posixFormat, "yY");
  if (day == npos || month == npos || year == npos) return false;
  if (month < day && day < year)
    order = DateOrder::MonthDayYear;
  else if (day < month && month < year)
    order = DateOrder::DayMonthYear;
  else if (year < month && month < day)
    order = DateOrder::YearMonthDay;
  else
    return false;
  return true;
}

DateOrder LocaleDateOrder() {
  static const DateOrder order = [] {
    DateOrder read = DateOrder::MonthDayYear;
    return DateOrderFromPosix(LocaleDateFormat(), read) ? read : DateOrder::MonthDayYear;
  }();
  return order;
}

bool SlashDateToTime(std::string_view text, std::time_t& time, DateOrder order) {
  DateTimeParts parts;
  if (!ParseSlashDate(text, order, parts)) return false;
  time = ToLocalTime(parts);
  return true;
}

bool SlashDateToTime(std::string_view text, std::time_t& time) {
  return SlashDateToTime(text, time, LocaleDateOrder());
}

bool ReformatSlashDate(std::string_view text, int formatCode, std::string& out, DateOrder order) {
  // out is set to the text first, so every false return leaves it equal to the input.
  out.assign(text);
  constexpr int kCodes = static_cast<int>(std::size(kSlashDateFormats));
  if (formatCode < 1 || formatCode > kCodes) return false;
  std::time_t time = 0;
  if (!SlashDateToTime(text, time, order)) return false;
  std::tm local{};
  localtime_r(&time, &local);
  char buffer[64];
  const std::size_t length = std::strftime(buffer, sizeof buffer, kSlashDateFormats[formatCode - 1], &local);
  // strftime returns 0 when the result does not fit in 64 bytes or is empty; both count as
  // failure.
  if (length == 0) return false;
  out.assign(buffer, length);
  return true;
}

bool ReformatSlashDate(std::string_view text, int formatCode, std::string& out) {
  return ReformatSlashDate(text, formatCode, out, LocaleDateOrder());
}

}  // namespace tessarin
