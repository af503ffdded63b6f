/*
 * Handles the Select Date Range dialog: a date column and a pair of local date-times, with each
 * bound that parses written into the shared RecordSelectionState. OnInitDialog shows the
 * remembered range through FormatDateTime. OnOK reads both fields through ParseDateTime, which
 * accepts a date with optional minutes and seconds, rejects out-of-range parts and converts
 * through mktime as local time.
 */
#include "records/CDlgSelectDateRange.h"

#include <cstdio>
#include <utility>

#include "records/HelpTopic.h"

namespace tessarin {
namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

std::string Trimmed(std::string_view text) {
  constexpr std::string_view kBlanks = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
}

}  // namespace

CDlgSelectDateRange::CDlgSelectDateRange(std::vector<std::string> dateFields, RecordSelectionState& remembered)
    : host::Dialog(kResourceId, "Select Date Range", 260, 150),
      dateFields_(std::move(dateFields)),
      remembered_(remembered) {
  AddControl(kIdField, host::ControlKind::ComboBox).label = "Select field:";
  AddControl(kIdStart, host::ControlKind::DateTime).label = "Starting date:";
  AddControl(kIdEnd, host::ControlKind::DateTime).label = "Ending date:";
  AddControl(kIdHelp, host::ControlKind::Button, "Help...");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgSelectDateRange::OnInitDialog() {
  Item(kIdField).items = dateFields_;
  // Preselects the last date column. With an empty list this passes -1.
  Select(kIdField, static_cast<int>(dateFields_.size()) - 1);
  SetText(kIdStart, FormatDateTime(remembered_.rangeStart));
  SetText(kIdEnd, FormatDateTime(remembered_.rangeEnd));
}

void CDlgSelectDateRange::OnCommand(int id) {
  if (id == kIdHelp) ShowHelpTopic("SelectByDate.htm");
}

bool CDlgSelectDateRange::OnOK() {
  std::time_t start = 0;
  std::time_t end = 0;
  const bool startRead = ParseDateTime(Text(kIdStart), start);
  const bool endRead = ParseDateTime(Text(kIdEnd), end);
  // A bound that reads is remembered even when OK is then refused, so reopening the dialog keeps
  // the valid half.
  if (startRead) remembered_.rangeStart = start;
  if (endRead) remembered_.rangeEnd = end;
  std::string problem;
  if (!startRead)
    problem = "Please enter the starting date as YYYY-MM-DD HH:MM:SS.";
  else if (!endRead)
    problem = "Please enter the ending date as YYYY-MM-DD HH:MM:SS.";
  else if (start > end)
    problem = "The starting date is later than the ending date. Please select different dates.";
  else if (FieldIndex() < 0)
    problem = "Please select a date field.";
  if (problem.empty()) return true;
  if (Site()) Site()->Message(problem);
  return false;
}

std::string CDlgSelectDateRange::FormatDateTime(std::time_t time) {
  std::tm local{};
  // localtime_r is the reentrant POSIX form. For four-digit years the format yields 19 characters,
  // which fits the 32-byte buffer with its terminator.
  localtime_r(&time, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool CDlgSelectDateRange::ParseDateTime(std::string_view text, std::time_t& time) {
  const std::string trimmed = Trimmed(text);
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, used = 0;
  // Each %n stores the characters consumed so far, but only when scanning reaches it, and %n does
  // not add to read. "2024-03-05" gives read 3 and used 10. "2024-03-05 14:30" gives read 5 and
  // used 16. Adding ":09" gives read 6 and used 19.
  const int read = std::sscanf(trimmed.c_str(), "%4d-%2d-%2d%n %2d:%2d%n:%2d%n", &year, &month, &day, &used, &hour,
                               &minute, &used, &second, &used);
  // A read of 4 means an hour without minutes. A used shorter than the text means trailing
  // characters, as in "2024-03-05x".
  if (read < 3 || read == 4 || static_cast<std::size_t>(used) != trimmed.size()) return false;
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime decide whether daylight saving applies on that local date.
  local.tm_isdst = -1;
  time = std::mktime(&local);
  return true;
}

}  // namespace tessarin
