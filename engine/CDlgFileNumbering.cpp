/*
 * Builds the numbering dialog's controls, fills them from the numbering record when the dialog
 * opens, and writes them back only when OK passes its checks. A refused OK or a Cancel leaves the
 * record as it was. The digit count is checked here against a fixed range, and the starting number
 * is read through the shared integer reader.
 */
#include "engine/CDlgFileNumbering.h"

#include <string>

#include "engine/JobDialogHelpers.h"
#include "records/HelpTopic.h"

namespace tessarin {

CDlgFileNumbering::CDlgFileNumbering(CBatesNumberingOptions& options)
    : host::Dialog(kResourceId, "File Numbering Options", 260, 150), options_(options) {
  AddControl(kIdNumDigits, host::ControlKind::Edit).label = "Number of digits:";
  Item(kIdNumDigits).numberWidth = 2;
  AddControl(kIdStartingNumber, host::ControlKind::Edit).label = "Starting number:";
  Item(kIdStartingNumber).numberWidth = 10;
  AddControl(kIdPrefix, host::ControlKind::Edit).label = "Prefix:";
  AddControl(kIdSuffix, host::ControlKind::Edit).label = "Suffix:";
  AddControl(kIdHelp, host::ControlKind::Button, "Help...");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgFileNumbering::OnInitDialog() {
  SetText(kIdNumDigits, std::to_string(options_.NumDigits));
  SetText(kIdStartingNumber, std::to_string(options_.StartingNumber));
  SetText(kIdPrefix, options_.Prefix);
  SetText(kIdSuffix, options_.Suffix);
}

void CDlgFileNumbering::OnCommand(int id) {
  if (id == kIdHelp) ShowHelpTopic("FileNumbering.htm");
}

bool CDlgFileNumbering::OnOK() {
  std::int32_t digits = 0;
  // A failed parse and an out-of-range value share one message, so "0", "11" and "abc" are all
  // refused the same way.
  if (!ParseInteger(Text(kIdNumDigits), digits) || digits < 1 || digits > 10) {
    TellUser(*this,
             "Number of digits is outside of the valid range (1...10). Please enter a correct number of digits in the "
             "file label.");
    return false;
  }
  std::int32_t start = 0;
  if (!ReadIntegerEdit(*this, kIdStartingNumber, start)) return false;
  // Every write comes after both checks, so a refused OK has changed nothing in the record.
  options_.NumDigits = digits;
  options_.StartingNumber = start;
  options_.Prefix = Text(kIdPrefix);
  options_.Suffix = Text(kIdSuffix);
  return true;
}

}  // namespace tessarin
