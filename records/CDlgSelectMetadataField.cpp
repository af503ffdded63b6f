/*
 * Fills the Add Metadata Field list and returns the picked entry through Chosen after OK.
 * OnInitDialog wraps names in angle brackets in placeholder mode, sorts the list
 * case-insensitively and preselects the entry equal to currentText_. OnOK copies the selected
 * item's displayed text.
 */
#include "records/CDlgSelectMetadataField.h"

#include <algorithm>
#include <utility>

#include "util/TextEncoders.h"

namespace tessarin {

CDlgSelectMetadataField::CDlgSelectMetadataField(std::vector<std::string> fieldNames, bool placeholders,
                                                 std::string currentText)
    : host::Dialog(kResourceId, "Add Metadata Field", 220, 200),
      fieldNames_(std::move(fieldNames)),
      placeholders_(placeholders),
      currentText_(std::move(currentText)) {
  AddControl(kIdGroup, host::ControlKind::GroupBox, "Select Metadata Field To Add");
  AddControl(kIdFields, host::ControlKind::List).label = "Select Metadata Field To Add";
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
  AddControl(host::kIdCancel, host::ControlKind::Button, "Cancel");
}

void CDlgSelectMetadataField::OnInitDialog() {
  std::vector<std::string> items;
  for (const std::string& name : fieldNames_) items.push_back(placeholders_ ? "<" + name + ">" : name);
  if (placeholders_) items.push_back("<Sequence ID>");
  // stable_sort keeps entries that differ only in case, such as "Title" and "title", in their
  // given order.
  std::stable_sort(items.begin(), items.end(),
                   [](const std::string& a, const std::string& b) { return ToLowerUtf8(a) < ToLowerUtf8(b); });
  // currentText_ is compared with the displayed text, so in placeholder mode it must include the
  // angle brackets. No match selects -1.
  auto current = std::find(items.begin(), items.end(), currentText_);
  const int selected = current == items.end() ? -1 : static_cast<int>(current - items.begin());
  Item(kIdFields).items = std::move(items);
  Select(kIdFields, selected);
}

bool CDlgSelectMetadataField::OnOK() {
  const int selected = Selection(kIdFields);
  const std::vector<std::string>& items = Item(kIdFields).items;
  if (selected < 0 || static_cast<std::size_t>(selected) >= items.size()) {
    if (Site()) Site()->Message("Please select a field to continue.");
    return false;
  }
  chosen_ = items[selected];
  return true;
}

}  // namespace tessarin
