/*
 * Reads and writes PDF date strings ("D:" followed by 14 digits) and renders dates in the user's
 * locale. ReadPdfDate finds the first such date in a text and splits its digits into fields;
 * PdfDateToTime makes a local time_t from them, and PdfDateToDisplayText a short date plus a time.
 * All locale work goes through one UserLocale made on first use. The short-date pattern is
 * translated once from the locale's POSIX D_FMT into M, d and y runs that FormatShortDate expands
 * with the locale's names, with a numeric form when translation fails.
 */
#include "util/PdfDates.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstdio>

#include "util/ModuleLocale.h"

namespace tessarin {
namespace {

// Filled straight from the digits without range checks; each caller applies its own rules.
struct PdfDateFields {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Offset of the "D:" that starts a PDF date, or npos.
std::size_t FindPdfDate(std::string_view text) {
  // pos + 16 <= size means the two prefix characters and all 14 digits can be read without passing
  // the end; a lowercase 'd' is accepted as well.
  for (std::size_t pos = 0; pos + 16 <= text.size(); ++pos) {
    if ((text[pos] != 'D' && text[pos] != 'd') || text[pos + 1] != ':') continue;
    std::size_t digits = 0;
    while (digits < 14 && IsDigit(text[pos + 2 + digits])) ++digits;
    // The first position with 14 digits wins; any zone text such as +01'00' after them is ignored.
    if (digits == 14) return pos;
  }
  return std::string_view::npos;
}

// Only given slices already checked as digits and at most four long, so the value stays below
// 10000.
int Number(std::string_view digits) {
  int value = 0;
  for (char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool ReadPdfDate(std::string_view text, PdfDateFields& fields) {
  const std::size_t start = FindPdfDate(text);
  if (start == std::string_view::npos) return false;
  // The digits follow "D:" as YYYYMMDDHHmmSS, split at offsets 0, 4, 6, 8, 10 and 12.
  const std::string_view digits = text.substr(start + 2, 14);
  fields = {Number(digits.substr(0, 4)), Number(digits.substr(4, 2)),  Number(digits.substr(6, 2)),
            Number(digits.substr(8, 2)), Number(digits.substr(10, 2)), Number(digits.substr(12, 2))};
  return true;
}

int InRangeOr(int value, int low, int high, int otherwise) { return value >= low && value <= high ? value : otherwise; }

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_year + 1900;
}

// Hour, minute and second need no lower bound, since digit slices are never negative.
bool FieldsInRange(const PdfDateFields& f) {
  return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= 31 && f.hour <= 23 && f.minute <= 59 && f.second <= 59;
}

// The user's environment locale for date texts; null when it cannot be made.
locale_t UserLocale() {
  // Tries the environment's locale (the "" name) for both character type and time; when that
  // fails, for time only. Made once and freed when the module unloads.
  static const ModuleLocale locale([] {
    if (locale_t made = newlocale(LC_CTYPE_MASK | LC_TIME_MASK, "", locale_t(0))) return made;
    return newlocale(LC_TIME_MASK, "", locale_t(0));
  }());
  return locale.get();
}

}  // namespace

std::string LocaleDateTime(std::time_t time) {
  std::tm local{};
  // localtime_r gives null when the time cannot be represented; the result is then empty.
  if (!localtime_r(&time, &local)) return {};
  char text[256];
  const locale_t locale = UserLocale();
  // %c is the locale's full date and time; without a user locale, std::strftime follows the
  // process locale.
  const std::size_t length =
      locale ? strftime_l(text, sizeof text, "%c", &local, locale) : std::strftime(text, sizeof text, "%c", &local);
  return std::string(text, length);
}

namespace {

// Index 0 is January and Sunday, matching ABMON_1 and ABDAY_1, so WeekdayOf's 1 to 7 fits NameOf's
// one-based index; without a locale every name stays empty.
DateNames UserDateNames() {
  DateNames names;
  locale_t locale = UserLocale();
  if (!locale) return names;
  for (int i = 0; i < 12; ++i) {
    names.shortMonths[i] = nl_langinfo_l(ABMON_1 + i, locale);
    names.months[i] = nl_langinfo_l(MON_1 + i, locale);
  }
  for (int i = 0; i < 7; ++i) {
    names.shortWeekdays[i] = nl_langinfo_l(ABDAY_1 + i, locale);
    names.weekdays[i] = nl_langinfo_l(DAY_1 + i, locale);
  }
  return names;
}

std::string LocaleTime(int hour, int minute, int second) {
  std::tm time{};
  time.tm_hour = hour;
  time.tm_min = minute;
  time.tm_sec = second;
  char buffer[128];
  locale_t locale = UserLocale();
  const std::size_t length = locale ? strftime_l(buffer, sizeof buffer, "%X", &time, locale)
                                    : std::strftime(buffer, sizeof buffer, "%H:%M:%S", &time);
  return std::string(buffer, length);
}

// Takes up to three ints; callers pass 0 for those the format does not use. A negative snprintf
// result gives empty text.
std::string Printf(const char* format, int a, int b, int c) {
  char buffer[64];
  const int length = std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return std::string(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// One-based; an index outside 1 to count, such as weekday 0 or month 13, gives empty text.
std::string NameOf(const std::string* names, int count, int oneBased) {
  return oneBased >= 1 && oneBased <= count ? names[oneBased - 1] : std::string();
}

// The run length picks the form: month 3 gives "3" for M, "03" for MM, the short name for MMM and
// the full name for four or more.
std::string MonthText(std::size_t run, int month, const DateNames& names) {
  if (run == 1) return std::to_string(month);
  if (run == 2) return Printf("%02d", month, 0, 0);
  return NameOf(run == 3 ? names.shortMonths.data() : names.months.data(), 12, month);
}

// Three or more d's name the weekday, not the day of the month: ddd is the short weekday name.
std::string DayText(std::size_t run, int day, int weekday, const DateNames& names) {
  if (run == 1) return std::to_string(day);
  if (run == 2) return Printf("%02d", day, 0, 0);
  return NameOf(run == 3 ? names.shortWeekdays.data() : names.weekdays.data(), 7, weekday);
}

// Year 1987 gives "7" for y, "87" for yy, nothing for yyy and "1987" for four or more.
std::string YearText(std::size_t run, int year) {
  if (run == 1) return std::to_string(year % 10);
  if (run == 2) return Printf("%02d", year % 100, 0, 0);
  if (run == 3) return {};
  return Printf("%04d", year, 0, 0);
}

// The pattern text for one POSIX conversion character; null when it has none.
const char* PatternForConversion(char conversion, bool unpadded) {
  // The '-' flag only affects d and m; %e, the space-padded day, maps to the unpadded d.
  switch (conversion) {
    case 'd':
      return unpadded ? "d" : "dd";
    case 'e':
      return "d";
    case 'm':
      return unpadded ? "M" : "MM";
    case 'y':
      return "yy";
    case 'Y':
      return "yyyy";
    case 'b':
    case 'h':
      return "MMM";
    case 'B':
      return "MMMM";
    case 'a':
      return "ddd";
    case 'A':
      return "dddd";
    case 'D':
      return "MM/dd/yy";
    case 'F':
      return "yyyy-MM-dd";
    // "%%" yields "%", which FormatShortDate later copies through as a literal.
    case '%':
      return "%";
    default:
      return nullptr;
  }
}

}  // namespace

// Counts days since 1970 as a days-from-civil calculation, then maps them so Sunday gives 1 and
// Saturday 7: day 0, a Thursday, gives (0 + 4) % 7 + 1 = 5.
int WeekdayOf(int year, int month, int day) {
  year -= month <= 2;
  const int era = (year >= 0 ? year : year - 399) / 400;
  const int yearOfEra = year - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  const long days = era * 146097L + dayOfEra - 719468;  // 0 = Thursday 1 January 1970
  // (days % 7 + 7) % 7 keeps the remainder non-negative for dates before 1970.
  return static_cast<int>(((days % 7 + 7) % 7 + 4) % 7) + 1;
}

bool IsPdfDate(std::string_view text) { return FindPdfDate(text) != std::string_view::npos; }

// fallback is used only when no PDF date is found; a found date with odd fields is repaired rather
// than rejected.
std::time_t PdfDateToTime(std::string_view text, std::time_t fallback) {
  PdfDateFields f;
  if (!ReadPdfDate(text, f)) return fallback;
  const int year = CurrentYear();
  std::tm local{};
  // A year before 1970 or after next year becomes the current year; a bad month becomes January, a
  // bad day the first, a bad time field 0.
  local.tm_year = InRangeOr(f.year, 1970, year + 1, year) - 1900;
  local.tm_mon = InRangeOr(f.month, 1, 12, 1) - 1;
  local.tm_mday = InRangeOr(f.day, 1, 31, 1);
  local.tm_hour = InRangeOr(f.hour, 0, 23, 0);
  local.tm_min = InRangeOr(f.minute, 0, 59, 0);
  local.tm_sec = InRangeOr(f.second, 0, 59, 0);
  // -1 lets mktime decide whether daylight saving applies.
  local.tm_isdst = -1;
  // mktime normalizes an overflowing day, so day 31 of a 30-day month becomes the first of the
  // next month.
  return std::mktime(&local);
}

bool PdfDateToDisplayText(std::string_view text, std::string& display, bool fourDigitYear) {
  PdfDateFields f;
  if (!ReadPdfDate(text, f)) return false;
  // Years before 1900 or out-of-range fields skip the locale and print raw unpadded numbers, month
  // first: month 13, day 5, year 2020, 8:0:0 gives "13/5/2020 8:0:0".
  if (f.year < 1900 || !FieldsInRange(f)) {
    display = Printf("%d/%d/%d", f.month, f.day, f.year) + ' ' + Printf("%d:%d:%d", f.hour, f.minute, f.second);
    return true;
  }
  display = LocaleShortDate(f.year, f.month, WeekdayOf(f.year, f.month, f.day), f.day, fourDigitYear) + ' ' +
            LocaleTime(f.hour, f.minute, f.second);
  return true;
}

std::string TimeToPdfDate(std::time_t time) {
  std::tm local{};
  // Written in local time, with no zone suffix.
  localtime_r(&time, &local);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return buffer;
}

std::string IsoDateTime(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  char buffer[64];
  // strftime returns 0 when the text does not fit; the result is then empty.
  return std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc) ? buffer : "";
}

std::string LocaleShortDate(int year, int month, int weekday, int day, bool fourDigitYear) {
  // Built once on the first call from the locale's D_FMT; later locale changes are not seen.
  static const std::string pattern = ShortDatePatternFromPosix(LocaleDateFormat());
  if (pattern.empty()) {
    // An empty pattern (no locale, or a format that could not be translated) gives zero-padded
    // month/day/year.
    return Printf(fourDigitYear ? "%02d/%02d/%04d" : "%02d/%02d/%02d", month, day, fourDigitYear ? year : year % 100);
  }
  static const DateNames names = UserDateNames();
  return FormatShortDate(pattern, year, month, weekday, day, names);
}

std::string FormatShortDate(std::string_view pattern, int year, int month, int weekday, int day,
                            const DateNames& names) {
  std::string out;
  // Each step consumes one run of equal characters: "dd.MM.yyyy" is read as dd, ., MM, ., yyyy.
  for (std::size_t pos = 0; pos < pattern.size();) {
    const char c = pattern[pos];
    std::size_t run = 1;
    while (pos + run < pattern.size() && pattern[pos + run] == c) ++run;
    if (c == 'M')
      out += MonthText(run, month, names);
    else if (c == 'd')
      out += DayText(run, day, weekday, names);
    else if (c == 'y')
      out += YearText(run, year);
    else
      out.append(run, c);
    pos += run;
  }
  return out;
}

std::string LocaleDateFormat() {
  locale_t locale = UserLocale();
  // D_FMT is the locale's POSIX date format, such as "%m/%d/%y" in the C locale.
  return locale ? nl_langinfo_l(D_FMT, locale) : std::string();
}

// Translates each conversion into pattern letters and copies other characters; a conversion
// without a piece, a trailing '%' or a literal M, d or y empties the whole result so the caller
// takes the numeric form. "%d.%m.%Y" gives "dd.MM.yyyy".
std::string ShortDatePatternFromPosix(std::string_view posixFormat) {
  std::string pattern;
  for (std::size_t pos = 0; pos < posixFormat.size(); ++pos) {
    const char c = posixFormat[pos];
    if (c != '%') {
      // The walker has no quoting: a literal pattern letter would be misread.
      if (c == 'M' || c == 'd' || c == 'y') return {};
      pattern += c;
      continue;
    }
    bool unpadded = false;
    // Skips the glibc '-' flag and the E and O modifiers before the conversion letter; only '-'
    // changes the output, so "%-d" gives "d".
    while (pos + 1 < posixFormat.size() &&
           std::string_view("-EO").find(posixFormat[pos + 1]) != std::string_view::npos) {
      unpadded = unpadded || posixFormat[pos + 1] == '-';
      ++pos;
    }
    // A '%' at the end, or one followed only by flags, has no conversion letter.
    if (++pos >= posixFormat.size()) return {};
    const char* piece = PatternForConversion(posixFormat[pos], unpadded);
    if (!piece) return {};
    pattern += piece;
  }
  return pattern;
}

}  // namespace tessarin
