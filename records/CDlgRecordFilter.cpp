/*
 * Edits the remembered SearchCriteria through a dialog. OnInitDialog copies the criteria into the
 * controls, and OnCommand keeps the Select/Unselect pair exclusive and opens help. OnOK validates
 * the controls and copies them back. The criteria are held by reference and only OnOK writes them,
 * so a successful OK changes the caller's state directly.
 */
#include "records/CDlgRecordFilter.h"

#include <algorithm>
#include <utility>

#include "records/HelpTopic.h"

namespace tessarin {

CDlgRecordFilter::CDlgRecordFilter(std::vector<std::string> fieldNames, SearchCriteria& remembered)
    : host::Dialog(kResourceId, "Select Records By Search", 330, 200),
      fieldNames_(std::move(fieldNames)),
      remembered_(remembered) {
  // Both boxes share radioGroup 1, and OnCommand also keeps exactly one of them checked.
  AddControl(kIdSelect, host::ControlKind::CheckBox, "Select records (add to current selection)").radioGroup = 1;
  AddControl(kIdUnselect, host::ControlKind::CheckBox, "Unselect records").radioGroup = 1;
  AddControl(kIdText, host::ControlKind::Edit).label = "Records contain the following text:";
  AddControl(kIdMatchCase, host::ControlKind::CheckBox, "Match case");
  AddControl(kIdWholeWords, host::ControlKind::CheckBox, "Match whole words");
  AddControl(kIdRegularExpression, host::ControlKind::CheckBox, "Use regular expressions");
  AddControl(kIdField, host::ControlKind::ComboBox).label = "Search in :";
  AddControl(kIdHelp, host::ControlKind::Button, "Help...");
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgRecordFilter::OnInitDialog() {
  Check(kIdSelect, remembered_.select);
  Check(kIdUnselect, !remembered_.select);
  SetText(kIdText, remembered_.text);
  Check(kIdMatchCase, remembered_.matchCase);
  Check(kIdWholeWords, remembered_.wholeWords);
  Check(kIdRegularExpression, remembered_.regularExpression);
  host::Control& field = Item(kIdField);
  field.items = {"All Fields"};
  field.items.insert(field.items.end(), fieldNames_.begin(), fieldNames_.end());
  // "All Fields" takes item 0, so field n is item n. A remembered field outside
  // 1..fieldNames_.size(), such as 5 with three names, falls back to item 0.
  const bool known = remembered_.field > 0 && static_cast<std::size_t>(remembered_.field) <= fieldNames_.size();
  Select(kIdField, known ? remembered_.field : 0);
}

void CDlgRecordFilter::OnCommand(int id) {
  switch (id) {
    case kIdSelect:
      // Checking one box clears the other and unchecking it checks the other, so exactly one stays
      // checked.
      Check(kIdUnselect, !IsChecked(kIdSelect));
      break;
    case kIdUnselect:
      Check(kIdSelect, !IsChecked(kIdUnselect));
      break;
    case kIdHelp:
      ShowHelpTopic("SelectBySearch.htm");
      break;
    default:
      break;
  }
}

bool CDlgRecordFilter::OnOK() {
  // Nothing is stored when the text is empty, so the earlier criteria survive a refused OK.
  if (Text(kIdText).empty()) {
    if (Site()) Site()->Message("Please type a search text or expression.");
    return false;
  }
  remembered_.text = Text(kIdText);
  remembered_.matchCase = IsChecked(kIdMatchCase);
  remembered_.wholeWords = IsChecked(kIdWholeWords);
  remembered_.regularExpression = IsChecked(kIdRegularExpression);
  // Selection gives -1 when nothing is chosen, and clamping turns that into a search of all fields
  // (0).
  remembered_.field = std::max(Selection(kIdField), 0);
  remembered_.select = IsChecked(kIdSelect);
  return true;
}

}  // namespace tessarin
