/*
 * Builds the errors dialog and, when it opens, writes the collected errors as numbered lines into
 * a read-only text box, so SetErrors must come before the dialog is shown.
 */
#include "plugin/frame/CDlgShowErrors.h"

namespace tessarin {

CDlgShowErrors::CDlgShowErrors(std::vector<std::string> errors)
    : host::Dialog(kResourceId, "Errors and Warnings", 332, 230), errors_(std::move(errors)) {
  AddControl(kIdHeading, host::ControlKind::Label, "The following problems occured while processing documents:");
  host::Control& box = AddControl(kIdErrors, host::ControlKind::RichText);
  box.multiLine = true;
  box.readOnly = true;
  AddControl(host::kIdOK, host::ControlKind::Button, "OK");
}

void CDlgShowErrors::OnInitDialog() {
  std::string text;
  // For example, {"a","b"} gives "1. a\n2. b\n"; an empty list leaves the box empty.
  for (std::size_t i = 0; i < errors_.size(); ++i) text += std::to_string(i + 1) + ". " + errors_[i] + "\n";
  SetText(kIdErrors, text);
}

}  // namespace tessarin
