/*
 * Builds the text pieces of a message header block: the separator line, RFC 822 and ISO 8601
 * dates, and numbered attachment lines. Both date forms first add the offset to the instant and
 * then split the sum with CivilOf, so the fields shown are the wall clock at that offset.
 */
#include "email/MessageHeaderText.h"

#include <cstdio>
#include <cstdlib>

namespace tessarin {
namespace {

struct Civil {
  int year, month, day, hour, minute, second, weekday;
};

// Proleptic Gregorian calendar without the C library's time zone state, so
// that an offset from the message never depends on TZ.
Civil CivilOf(std::int64_t seconds) {
  // C++ division truncates toward zero, so a negative remainder is moved up into range and one day
  // taken off; -1 second gives day -1 at 23:59:59.
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  Civil civil{};
  civil.hour = static_cast<int>(rest / 3600);
  civil.minute = static_cast<int>(rest / 60 % 60);
  civil.second = static_cast<int>(rest % 60);
  // Adding 11 keeps the sum positive for remainders down to -6: day 0 gives 4 (Thursday) and day
  // -1 gives 3.
  civil.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // The shifted count starts each year on March 1, so the leap day falls last; an era is 400 years
  // of 146097 days. For 0 seconds the steps give era 4, dayOfEra 135080, yearOfEra 369, dayOfYear
  // 306 and monthIndex 10, which is 1970-01-01.
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  civil.day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  civil.month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  civil.year = static_cast<int>(yearOfEra + era * 400 + (civil.month <= 2 ? 1 : 0));
  return civil;
}

}  // namespace

const std::string& MessageSeparator() {
  // Built once, on the first call; 87 characters.
  static const std::string separator = std::string(83, '_') + "\r\n\r\n";
  return separator;
}

std::string Rfc822Date(std::int64_t secondsSinceEpoch, int offsetSeconds) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const Civil c = CivilOf(secondsSinceEpoch + offsetSeconds);
  char zone[8] = "GMT";
  if (offsetSeconds != 0) {
    const int minutes = std::abs(offsetSeconds) / 60;
    // minutes / 60 % 100 keeps the hours to two digits so the zone fits the eight-byte buffer;
    // 3600 gives +0100 and -19800 gives -0530.
    std::snprintf(zone, sizeof zone, "%c%02d%02d", offsetSeconds < 0 ? '-' : '+', minutes / 60 % 100, minutes % 60);
  }
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %s", kDays[c.weekday], c.day, kMonths[c.month - 1],
                c.year, c.hour, c.minute, c.second, zone);
  return text;
}

std::string Iso8601Timestamp(std::int64_t secondsSinceEpoch, int offsetSeconds) {
  const Civil c = CivilOf(secondsSinceEpoch + offsetSeconds);
  const int minutes = std::abs(offsetSeconds) / 60;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", c.year, c.month, c.day, c.hour, c.minute,
                c.second, offsetSeconds < 0 ? '-' : '+', minutes / 60 % 100, minutes % 60);
  return text;
}

std::string AttachmentLines(const std::vector<std::string>& names) {
  std::string lines;
  for (std::size_t i = 0; i < names.size(); ++i)
    lines += "Attachment " + std::to_string(i + 1) + ": " + names[i] + "\r\n";
  return lines;
}

}  // namespace tessarin
