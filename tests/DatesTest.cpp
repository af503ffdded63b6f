/*
 * Tests PDF date strings, locale date patterns and slash-separated dates: recognising and parsing
 * them, replacing out-of-range fields, formatting times back, and mapping POSIX date formats to
 * patterns and field orders. The DatesTest fixture pins TZ to one fixed rule with daylight saving
 * before each local-time test and restores the caller's setting afterwards, so the expected
 * wall-clock times hold on any machine. Its Local() renders a time_t as local wall-clock text for
 * comparison, and ThisYear() supplies the year that the replacement of a bad year depends on.
 * Tests that need no local time use plain TEST and skip the fixture.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "util/PdfDates.h"
#include "util/SlashDates.h"

namespace tessarin {
namespace {

// Local-time tests run in a zone with daylight saving and a non-zero offset,
// whatever zone the machine is in.
class DatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The caller's TZ is remembered so TearDown can put it back; when none was set, TZ is unset
    // again rather than set to empty.
    if (const char* tz = getenv("TZ")) saved_ = tz;
    // POSIX rule: one hour ahead of UTC, one more in daylight time from the last Sunday of March
    // to the last Sunday of October at 03:00.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    // tzset makes localtime_r and the code under test see the new TZ.
    tzset();
  }
  void TearDown() override {
    if (saved_)
      setenv("TZ", saved_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  static std::string Local(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return buffer;
  }
  static int ThisYear() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_year + 1900;
  }
  std::optional<std::string> saved_;
};

TEST_F(DatesTest, PdfDateTest) {
  struct Case {
    const char* text;
    bool isDate;
  } cases[] = {
      {"D:20240305140000+01'00'", true},   {"d:20240305140000", true},
      {"Created D:20240305140000Z", true}, {"D:2024", false},
      {"D:2024030514000", false},  // 13 digits
      {"20240305140000", false},           {"", false},
  };
  // The cases expect "D:" in either case, anywhere in the text, followed by the full 14 digits; 13
  // digits or no prefix is not a date.
  for (const Case& c : cases) EXPECT_EQ(IsPdfDate(c.text), c.isDate) << c.text;
}

TEST_F(DatesTest, PdfDateToTimeReadsLocalTimeAndIgnoresZone) {
  // The "+01'00'" suffix is ignored and the fields read as local time: in the pinned zone March is
  // standard time, so 14:00 local is 13:00 UTC, 1709643600. The July case is in daylight time and
  // still reads 14:00 local.
  const std::time_t time = PdfDateToTime("D:20240305140000+01'00'", 42);
  EXPECT_EQ(Local(time), "2024-03-05 14:00:00");
  EXPECT_EQ(time, 1709643600);  // 13:00 UTC
  EXPECT_EQ(Local(PdfDateToTime("D:20240705140000-05'00'", 42)), "2024-07-05 14:00:00");
  // Fields are read after the "D:" wherever it stands.
  EXPECT_EQ(Local(PdfDateToTime("date: D:20240305140000", 42)), "2024-03-05 14:00:00");
  // Text that is not a PDF date returns the fallback passed as the second argument.
  EXPECT_EQ(PdfDateToTime("D:2024", 42), 42);
  EXPECT_EQ(PdfDateToTime("", 7), 7);
}

TEST_F(DatesTest, PdfDateOutOfRangeFieldsAreReplaced) {
  // Month 13 and day 99 become 1, hour 24 and minute 61 and second 99 become 0, giving midnight on
  // the first of January of that year.
  EXPECT_EQ(Local(PdfDateToTime("D:20241399246199", 0)), "2024-01-01 00:00:00");
  const std::string year = std::to_string(ThisYear());
  // A year before 1970, or one far ahead, becomes the current year while the other fields stay;
  // next year is still accepted as given.
  EXPECT_EQ(Local(PdfDateToTime("D:19690305140000", 0)), year + "-03-05 14:00:00");
  EXPECT_EQ(Local(PdfDateToTime("D:99990305140000", 0)), year + "-03-05 14:00:00");
  const std::string nextYear = std::to_string(ThisYear() + 1);
  EXPECT_EQ(Local(PdfDateToTime("D:" + nextYear + "0305140000", 0)), nextYear + "-03-05 14:00:00");
}

TEST_F(DatesTest, TimeToPdfDateRoundTrips) {
  // TimeToPdfDate writes local time with no zone suffix; the second round trip falls in daylight
  // time, so the offset must match both ways.
  EXPECT_EQ(TimeToPdfDate(1709643600), "D:20240305140000");
  EXPECT_EQ(TimeToPdfDate(PdfDateToTime("D:20230730081509", 0)), "D:20230730081509");
}

TEST_F(DatesTest, DisplayText) {
  std::string display = "unchanged";
  // A non-date returns false and leaves the output untouched.
  EXPECT_FALSE(PdfDateToDisplayText("D:2024", display));
  EXPECT_EQ(display, "unchanged");
  // Before 1900, or with a field out of range: the raw fields.
  ASSERT_TRUE(PdfDateToDisplayText("D:18991231235959", display));
  EXPECT_EQ(display, "12/31/1899 23:59:59");
  ASSERT_TRUE(PdfDateToDisplayText("D:20241305070809", display, true));
  EXPECT_EQ(display, "13/5/2024 7:8:9");
  ASSERT_TRUE(PdfDateToDisplayText("D:20240305140000", display));
  // A valid date starts with LocaleShortDate of its year, month, weekday and day followed by a
  // space; the time after it depends on the locale.
  EXPECT_EQ(display.rfind(LocaleShortDate(2024, 3, 3, 5) + ' ', 0), 0u) << display;
}

TEST(PdfDatesTest, WeekdayOfCountsFromSunday) {
  // Sunday counts as 1, so Tuesday is 3 and Thursday 5; the leap day and the 1900 case cover the
  // calendar's edge cases.
  EXPECT_EQ(WeekdayOf(2024, 3, 5), 3);  // Tuesday
  EXPECT_EQ(WeekdayOf(1970, 1, 1), 5);  // Thursday
  EXPECT_EQ(WeekdayOf(2000, 2, 29), 3);
  EXPECT_EQ(WeekdayOf(1900, 1, 1), 2);
  EXPECT_EQ(WeekdayOf(2023, 12, 31), 1);
}

TEST(PdfDatesTest, FormatShortDateWalksPattern) {
  DateNames names;
  // The name arrays are zero-based: month 3 and weekday 3 (Tuesday, counting Sunday as 1) read
  // index 2.
  names.shortMonths[2] = "Mar";
  names.months[2] = "March";
  names.shortWeekdays[2] = "Tue";
  names.weekdays[2] = "Tuesday";
  struct Case {
    const char* pattern;
    int year;
    const char* expected;
  } cases[] = {
      {"M/d/yyyy", 2024, "3/5/2024"},
      {"MM/dd/yy", 2024, "03/05/24"},
      {"MM/dd/yy", 2007, "03/05/07"},
      {"dddd, MMMM d, yyyy", 2024, "Tuesday, March 5, 2024"},
      {"ddd dd.MMM.y", 2024, "Tue 05.Mar.4"},
      {"yyy|yyyy", 987, "|0987"},
      {"%-/.", 2024, "%-/."},
  };
  // Each pattern is formatted for month 3, weekday 3, day 5. The cases expect "y" to give the last
  // year digit, "yy" two digits, "yyy" nothing and "yyyy" four zero-padded digits, with characters
  // other than pattern letters copied as they are.
  for (const Case& c : cases) EXPECT_EQ(FormatShortDate(c.pattern, c.year, 3, 3, 5, names), c.expected) << c.pattern;
  // Month 13 and weekday 9 are out of range, so their names come out empty, leaving only the
  // space.
  EXPECT_EQ(FormatShortDate("MMM dddd", 2024, 13, 9, 5, names), " ");
}

TEST(PdfDatesTest, PosixDateFormatsMapToPatterns) {
  struct Case {
    const char* posix;
    const char* pattern;
  } cases[] = {
      {"%m/%d/%y", "MM/dd/yy"},
      {"%d.%m.%Y", "dd.MM.yyyy"},
      {"%Y-%m-%d", "yyyy-MM-dd"},
      {"%F", "yyyy-MM-dd"},
      {"%D", "MM/dd/yy"},
      {"%-d/%-m/%Y", "d/M/yyyy"},
      {"%e %b %Y", "d MMM yyyy"},
      {"%A %d %B %Y", "dddd dd MMMM yyyy"},
      {"%Oy", "yy"},
      {"%C%y", ""},
      {"%d de %B", ""},
      {"%d/%m/%", ""},
      {"", ""},
  };
  // The cases expect each POSIX field mapped to its pattern letters, %F and %D expanded and the O
  // modifier dropped; a format holding anything without a mapping, such as %C, literal words or a
  // trailing lone %, gives an empty pattern, as does empty input.
  for (const Case& c : cases) EXPECT_EQ(ShortDatePatternFromPosix(c.posix), c.pattern) << c.posix;
}

TEST(SlashDatesTest, DateOrderFromPosixFormats) {
  struct Case {
    const char* posix;
    bool known;
    DateOrder order;
  } cases[] = {
      {"%m/%d/%y", true, DateOrder::MonthDayYear},  {"%d.%m.%Y", true, DateOrder::DayMonthYear},
      {"%Y-%m-%d", true, DateOrder::YearMonthDay},  {"%F", true, DateOrder::YearMonthDay},
      {"%D", true, DateOrder::MonthDayYear},        {"%e %B %Y", true, DateOrder::DayMonthYear},
      {"%y/%d/%m", false, DateOrder::MonthDayYear}, {"%m/%d", false, DateOrder::MonthDayYear},
  };
  for (const Case& c : cases) {
    DateOrder order = DateOrder::MonthDayYear;
    // The order is only compared when the format is recognised; a year-day-month format or one
    // without a year counts as unknown.
    EXPECT_EQ(DateOrderFromPosix(c.posix, order), c.known) << c.posix;
    if (c.known) {
      EXPECT_EQ(order, c.order) << c.posix;
    }
  }
}

// Two-digit years below 50 read as 20xx and the rest as 19xx; leading text is skipped; a first
// field above 12 swaps day and month, in either order setting; a four-digit first field reads as
// year first. Hour 24, minute 60 and second 61 become 0, month 0 and day 32 become 1, and year
// 1969 becomes 2010.
TEST_F(DatesTest, SlashDatesReadInLocaleOrderWithCorrections) {
  struct Case {
    const char* text;
    DateOrder order;
    const char* expected;
  } cases[] = {
      {"12/25/2023 10:00:00", DateOrder::MonthDayYear, "2023-12-25 10:00:00"},
      {"25/12/2023 10:00:00", DateOrder::MonthDayYear, "2023-12-25 10:00:00"},
      {"2023/12/25 10:00:00", DateOrder::MonthDayYear, "2023-12-25 10:00:00"},
      {"1/2/49 10:30:00", DateOrder::MonthDayYear, "2049-01-02 10:30:00"},
      {"1/2/75 10:30:00", DateOrder::MonthDayYear, "1975-01-02 10:30:00"},
      {"Sent: 7/4/2021  9:05:01 PM", DateOrder::MonthDayYear, "2021-07-04 09:05:01"},
      {"1/2/2023 10:30:00", DateOrder::DayMonthYear, "2023-02-01 10:30:00"},
      // A month-first date in a day-first locale swaps back.
      {"12/25/2023 10:00:00", DateOrder::DayMonthYear, "2023-12-25 10:00:00"},
      {"2023/12/25 10:00:00", DateOrder::YearMonthDay, "2023-12-25 10:00:00"},
      // Out-of-range parts: hour 24 and month 0 are replaced, year 1969 too.
      {"1/2/2023 24:30:00", DateOrder::MonthDayYear, "2023-01-02 00:30:00"},
      {"0/2/2023 10:60:61", DateOrder::MonthDayYear, "2023-01-02 10:00:00"},
      {"1/2/1969 10:00:00", DateOrder::MonthDayYear, "2010-01-02 10:00:00"},
      {"1/32/2023 10:00:00", DateOrder::MonthDayYear, "2023-01-01 10:00:00"},
  };
  for (const Case& c : cases) {
    std::time_t time = 0;
    ASSERT_TRUE(SlashDateToTime(c.text, time, c.order)) << c.text;
    EXPECT_EQ(Local(time), c.expected) << c.text;
  }
}

TEST_F(DatesTest, SlashDateNeedsTimePart) {
  std::time_t time = 5;
  // Without a seconds field, with dashes, or with no text at all, the date is refused and `time`
  // is left as it was.
  for (const char* text : {"3/4/2023", "3/4/2023 10:00", "", "3-4-2023 10:00:00"}) {
    EXPECT_FALSE(SlashDateToTime(text, time, DateOrder::MonthDayYear)) << text;
    EXPECT_EQ(time, 5);
  }
}

TEST_F(DatesTest, ReformatSlashDateWithEveryCode) {
  // Codes 1 to 11 index this table: two compact forms, then month-day-year, day-month-year,
  // year-month-day and year-day-month with dashes, each without and with the time, and code 11
  // compact with hours and minutes only.
  const char* expected[] = {
      "20231225 100509",     "20231225",   "12-25-2023",          "12-25-2023 10:05:09", "25-12-2023",
      "25-12-2023 10:05:09", "2023-12-25", "2023-12-25 10:05:09", "2023-25-12",          "2023-25-12 10:05:09",
      "20231225 1005",
  };
  for (int code = 1; code <= 11; ++code) {
    std::string out;
    EXPECT_TRUE(ReformatSlashDate("12/25/2023 10:05:09", code, out, DateOrder::MonthDayYear));
    EXPECT_EQ(out, expected[code - 1]) << code;
  }
  // Codes outside 1 to 11 return false and put the unchanged input into `out`, as does text that
  // is not a slash date.
  for (int code : {0, 12, -1}) {
    std::string out = "x";
    EXPECT_FALSE(ReformatSlashDate("12/25/2023 10:05:09", code, out, DateOrder::MonthDayYear));
    EXPECT_EQ(out, "12/25/2023 10:05:09");
  }
  std::string out;
  EXPECT_FALSE(ReformatSlashDate("no date", 7, out, DateOrder::MonthDayYear));
  EXPECT_EQ(out, "no date");
}

}  // namespace
}  // namespace tessarin
