/*
 * Reads two 1-based record numbers from edit fields and checks them against the record count given
 * at construction. First and Last then return them in order. Only OnOK changes them, so after a
 * Cancel both stay at their defaults of 1.
 */
#include "records/CDlgSpecifyRecordRange.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>

namespace tessarin {
namespace {

// Anything but a whole number reads as 0, which the range check refuses.
long long RecordNumber(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return 0;
  // from_chars accepts no leading blanks, and a trailing blank would leave the end short of the
  // text, so outer blanks are dropped first.
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A parse error such as overflow, and a partial read such as "12a", both give 0.
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

CDlgSpecifyRecordRange::CDlgSpecifyRecordRange(std::size_t recordCount)
    : host::Dialog(kResourceId, "Select / Unselect Records By Number", 250, 120), recordCount_(recordCount) {
  AddControl(kIdStart, host::ControlKind::Edit, "1").label = "Starting Record Number:";
  AddControl(kIdEnd, host::ControlKind::Edit, "1").label = "Ending Record Number:";
  Item(kIdStart).numberWidth = Item(kIdEnd).numberWidth = 10;
  AddControl(kIdNote, host::ControlKind::Label, "Please note that sorting order changes record numbers.");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

bool CDlgSpecifyRecordRange::OnOK() {
  const long long start = RecordNumber(Text(kIdStart));
  const long long end = RecordNumber(Text(kIdEnd));
  const auto count = static_cast<long long>(recordCount_);
  std::string problem;
  if (start < 1 || end < 1)
    problem = "Record numbers should be greater or equal to 1. Please enter a valid record number.";
  else if (start > count || end > count)
    problem = "Record number is greater that total number of records in the current portfolio (" +
              std::to_string(recordCount_) + ").";
  if (!problem.empty()) {
    if (Site()) Site()->Message(problem);
    return false;
  }
  // The order is normalised: a start of 7 and an end of 3 give First 3 and Last 7.
  first_ = static_cast<std::size_t>(std::min(start, end));
  last_ = static_cast<std::size_t>(std::max(start, end));
  return true;
}

}  // namespace tessarin
